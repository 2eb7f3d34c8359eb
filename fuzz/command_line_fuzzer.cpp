// Fuzz target: the command processor's line (DISPLAY UPON COMMAND-LINE, then
// x"91" function 35) in a directory with a few files: A.TXT, b.txt, SUB/C.DAT
// and the program BIN/PROG.EXE on the PATH. No program is ever started: the
// scratch directory's guard makes fork fail.
//
// Input: one option byte (bit 0-1: the function and parameter of x"91": 35
// with an empty parameter mostly, sometimes another function or a parameter
// whose length byte is not 0), then the command line.
//
// Checked: the result byte is 0, or 1 exactly when a program was to be
// started, and 2 (with nothing changed) for another function or parameter; a
// file whose name the line does not mention is unchanged; every file, new or
// old, holds only CR LF line ends (the fixture's files do, and the processor
// writes its lines with CR LF), unless the line itself holds a CR or LF that a
// message repeats; no file descriptor is left open; nothing is written outside
// the scratch directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "command_processor.h"
#include "fuzz_input.h"
#include "sandbox.h"
#include "temp_dir.h"

namespace {

using fuzz::report_fault;
using fuzz::Sandbox;

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Once per process: the processor's messages go to standard output, which
// is kept quiet, and programs are looked up in BIN only.
void set_up_process() {
  static bool done = false;
  if (done) return;
  done = true;
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  if (null > STDOUT_FILENO) close(null);
  setenv("PATH", Sandbox::get().file("BIN").c_str(), 1);
}

void make_fixture() {
  Sandbox& box = Sandbox::get();
  common::testing::write_file(box.file("A.TXT"), "alpha\r\nbeta\r\n");
  common::testing::write_file(box.file("b.txt"), "lower case\r\n");
  common::testing::write_file(box.file("SUB/C.DAT"), "in a directory\r\n");
  common::testing::write_file(box.file("BIN/PROG.EXE"), "#!/bin/sh\r\nexit 0\r\n");
  chmod(box.file("BIN/PROG.EXE").c_str(), 0755);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t option = in.byte();
  const std::string_view line = in.rest();

  set_up_process();
  Sandbox& box = Sandbox::get();
  box.begin_input();
  box.allow_outside(fuzz::names_outside(line));
  make_fixture();
  const auto before = box.snapshot();
  const int descriptors = open_descriptors();
  const int forks = fuzz::refused_forks();

  uint8_t result = 0xFF;
  uint8_t function = option % 4 == 1 ? static_cast<uint8_t>(option >> 2) : rt::CommandRunFunction;
  uint8_t parameter = option % 4 == 2 ? static_cast<uint8_t>(1 + (option >> 2)) : 0;
  const bool runs = function == rt::CommandRunFunction && parameter == 0;
  rt::rt_display_command_line(line);
  rt::rt_x91(rt::Item(&result, 1), rt::Item(&function, 1), rt::Item(&parameter, option % 4 == 3 ? 0 : 1));

  const bool started = fuzz::refused_forks() != forks;
  if (!runs && result != 2) report_fault("x\"91\" with another function or parameter gave " + std::to_string(result));
  if (runs && result != (started ? 1 : 0))
    report_fault("result " + std::to_string(result) + (started ? " for a program" : " without a program"));
  const auto after = box.snapshot();
  if (!runs && after != before) report_fault("x\"91\" changed files without running the line");
  const std::string mentioned = lower(line);
  for (const auto& file : before) {
    const std::string base = lower(file.first.substr(file.first.find_last_of('/') + 1));
    if (mentioned.find(base) != std::string::npos) continue;
    if (std::find(after.begin(), after.end(), file) == after.end())
      report_fault(file.first + " changed, though the line does not name it");
  }
  // Every line written ends in CR LF, unless the line run holds a line end: a
  // message may repeat a word of the line, and that line end with it.
  if (line.find_first_of("\r\n") == std::string_view::npos) {
    for (const auto& [name, bytes] : after) {
      for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        if (at == 0 || bytes[at - 1] != '\r') report_fault(name + " holds a line without CR LF");
    }
  }
  if (open_descriptors() != descriptors) report_fault("a file descriptor was left open");
  box.check_nothing_written_outside();
  box.end_input();
  return 0;
}
