// The place where a fuzz target's jobs run, and the guard around it.
//
// Every target works in one scratch directory, made once per process, and
// emptied and made current (and drive C:) for each input, so that runs are
// fast (no fork, no new directory per input) and independent of one another.
// Between inputs the directory where the fuzzer started is current again, so
// that its relative corpus paths work; its crash reports go to an absolute
// place (use_absolute_artifact_prefix).
//
// The guard sits on the C library calls that change the file system (open for
// writing or creating, rename, unlink, mkdir) and on fork: the fuzz build links
// our code with -Wl,--wrap for those symbols (fuzz/CMakeLists.txt). While a
// target runs one input, every such call that would change something outside
// the scratch directory is refused (it fails with EACCES, so nothing outside
// is ever touched, also when the fuzzer runs as root) and recorded; fork always
// fails, so no command line of an input ever starts a program. An input that
// itself names a place outside (an absolute path, "..") may be refused there;
// any other refused call is a fault of the code under test, which the target
// reports (check_nothing_written_outside).
//
// exit is wrapped too: the run time's STOP RUN ends the process with exit(),
// which a fuzz target cannot allow. While a StopRunCatcher is alive, exit
// throws StopRun instead, which the target catches where it entered the
// program; otherwise exit ends the process as usual (libFuzzer uses it too).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct StopRun {
  int exit_code;
};

class StopRunCatcher {
 public:
  StopRunCatcher();
  ~StopRunCatcher();
  StopRunCatcher(const StopRunCatcher&) = delete;
  StopRunCatcher& operator=(const StopRunCatcher&) = delete;
};

class Sandbox {
 public:
  // The process's scratch directory: made on first use under
  // $KORAX_FUZZ_SCRATCH (or the system's temporary directory), made current
  // and drive C:, removed when the process ends normally.
  static Sandbox& get();

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Starts one input: the directory emptied and current again, the drive
  // table reset to it, the guard armed with no refusal recorded.
  void begin_input();
  // Ends it: the guard disarmed, the fuzzer's directory current again.
  void end_input();

  // Whether the input may name places outside the directory: then a refused
  // call is the input's doing, not a fault.
  void allow_outside(bool allowed) { outside_allowed_ = allowed; }
  // Aborts with the calls refused when any was refused and the input did not
  // ask for it.
  void check_nothing_written_outside() const;

  // Every file under the directory (relative names, sorted) with its bytes.
  std::vector<std::pair<std::string, std::string>> snapshot() const;
  // Names of work files (sw + six digits + ".00", a suffix or none) anywhere
  // under the directory.
  std::vector<std::string> work_files() const;

  // For the guard (sandbox.cpp).
  bool armed() const { return armed_; }
  bool inside(const char* path) const;
  void refuse(std::string_view call, const char* path);

 private:
  Sandbox();
  ~Sandbox();

  std::filesystem::path path_;
  std::filesystem::path started_in_;
  bool armed_ = false;
  bool outside_allowed_ = false;
  std::vector<std::string> refused_;
};

// True when a text may name a place outside the current directory: "..", or
// a '/' that starts a name (at the start, or after a blank, a separator, a
// parenthesis, '=' or '>'). A '\' does not: DOS paths stay on their drive, and
// drive C: is the scratch directory. Such inputs may be refused by the guard.
bool names_outside(std::string_view text);

// For LLVMFuzzerInitialize (sandbox.cpp defines it for every target): unless
// the command line gives -artifact_prefix, adds one naming the current
// directory, so that an input that fails while the scratch directory is
// current is still saved where the fuzzer started.
void use_absolute_artifact_prefix(int* argc, char*** argv);

// How many forks the guard has refused so far (each one a program that a
// command line would have started).
int refused_forks();

// Whether KORAX_FUZZ_VERBOSE is set: the targets then tell on standard error
// what each input did (its statuses), which helps when replaying one.
bool verbose();

// Ends the process with a report on standard error: a fault was found.
[[noreturn]] void report_fault(const std::string& what);

}  // namespace fuzz
