// The scratch directory of a fuzz target and the guard on the calls that
// change the file system (see sandbox.h).
#include "sandbox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "drives.h"

namespace fs = std::filesystem;

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_mkdir(const char* path, mode_t mode);
pid_t __real_fork();
[[noreturn]] void __real_exit(int status);
}

namespace fuzz {

namespace {

// A count and not a flag, so that catchers may nest: exit goes on throwing until the last one is
// gone.
int stop_run_catchers = 0;
int forks_refused = 0;

// A plain read has none of these bits, as O_RDONLY is 0. O_RDWR counts as a change even if nothing
// is written later.
bool changes_files(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

// Whether a call may go ahead: outside an input always; during one only
// inside the scratch directory. A refused call fails with EACCES.
bool allowed(std::string_view call, const char* path) {
  Sandbox& box = Sandbox::get();
  // A null path goes through to the real call, which deals with it, because inside reads the first
  // character.
  if (!box.armed() || path == nullptr || box.inside(path)) return true;
  box.refuse(call, path);
  // Set after refuse, whose allocations could change errno.
  errno = EACCES;
  return false;
}

}  // namespace

StopRunCatcher::StopRunCatcher() { ++stop_run_catchers; }
StopRunCatcher::~StopRunCatcher() { --stop_run_catchers; }

Sandbox& Sandbox::get() {
  static Sandbox box;
  return box;
}

// mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer. The
// path is then made canonical because inside compares it with paths built on the current
// directory, which the system gives with links resolved; a temporary directory reached through a
// link would otherwise never match.
Sandbox::Sandbox() {
  const char* base = std::getenv("KORAX_FUZZ_SCRATCH");
  std::error_code ec;
  started_in_ = fs::current_path(ec);
  fs::path parent = base != nullptr && *base != 0 ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(parent, ec);
  std::string pattern = (parent / "korax-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) report_fault("cannot make the scratch directory under " + parent.string());
  path_ = fs::canonical(pattern);
}

// Leaves the scratch directory before deleting it, so that the process does not stand in a removed
// directory.
Sandbox::~Sandbox() {
  std::error_code ec;
  fs::current_path(started_in_, ec);
  fs::remove_all(path_, ec);
}

// Clears outside_allowed_ and the refusals, so a target has to call allow_outside after this, once
// per input. The guard is armed last, when the directory and the drive table are ready.
void Sandbox::begin_input() {
  std::error_code ec;
  fs::current_path(path_, ec);
  for (const auto& entry : fs::directory_iterator(path_, ec)) {
    // Whatever the last input left goes.
    fs::remove_all(entry.path(), ec);
  }
  rt::reset_drive_table("", path_.string());
  refused_.clear();
  outside_allowed_ = false;
  armed_ = true;
}

// Keeps the recorded refusals, so check_nothing_written_outside still works after this, until the
// next begin_input.
void Sandbox::end_input() {
  armed_ = false;
  std::error_code ec;
  fs::current_path(started_in_, ec);
}

// Works on the text of the path, so the file need not exist yet. With /tmp/s as scratch and
// current directory, "../x" becomes /tmp/x and differs at the last part of the scratch path, so it
// is outside. Whole components are compared, so /tmp/s2/x is outside as well. When the current
// directory cannot be read, a relative path counts as outside.
bool Sandbox::inside(const char* path) const {
  if (*path == 0) return true;  // names no file: the call fails by itself
  fs::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return false;
    p = cwd / p;
  }
  p = p.lexically_normal();
  auto [end, unused] = std::mismatch(path_.begin(), path_.end(), p.begin(), p.end());
  (void)unused;
  return end == path_.end();
}

void Sandbox::refuse(std::string_view call, const char* path) {
  // Ten refusals are enough for a report; a job that retries without end must not grow the list.
  if (refused_.size() < 10) refused_.push_back(std::string(call) + "(" + path + ")");
}

void Sandbox::check_nothing_written_outside() const {
  if (refused_.empty() || outside_allowed_) return;
  std::string what = "a call would have changed a file outside the scratch directory " + path_.string() + ":";
  for (const std::string& r : refused_) what += "\n  " + r;
  report_fault(what);
}

std::vector<std::pair<std::string, std::string>> Sandbox::snapshot() const {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    files.emplace_back(fs::relative(it->path(), path_, ec).string(),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // Directory order is unspecified, so sorting is what makes two snapshots comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// Tries the last 11 and the last 12 characters of each name. For "D:sw012345.00A" the last 11
// start with "w0" and fail, while the last 12 are "sw012345.00A" and match. Directories with such
// a name are listed too.
std::vector<std::string> Sandbox::work_files() const {
  auto is_work_name = [](const std::string& name) {
    // "sw", six digits, ".00", and at most one suffix character, at the end
    // of the name (a WORK directory without a separator, "D:", prefixes it).
    for (std::size_t tail : {11u, 12u}) {
      if (name.size() < tail) continue;
      std::string_view s = std::string_view(name).substr(name.size() - tail);
      if (!s.starts_with("sw") || s.substr(8, 3) != ".00") continue;
      if (std::all_of(s.begin() + 2, s.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) return true;
    }
    return false;
  };
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_work_name(name)) names.push_back(fs::relative(it->path(), path_, ec).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Errs towards true: ".." counts even within a name, as in "a..b". In "=/x" the slash follows '='
// and starts a name, while in "d/x" it follows a letter and does not.
bool names_outside(std::string_view text) {
  if (text.find("..") != std::string_view::npos) return true;
  constexpr std::string_view kBefore = " \t\r\n[],+()=>";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/') continue;
    if (i == 0 || kBefore.find(text[i - 1]) != std::string_view::npos) return true;
  }
  return false;
}

// The strings and pointers are static because argv refers to them after the return. The pointers
// are taken only after the insertion, which may move the strings. The new word goes in at index 1,
// behind the program name, so argc must be at least 1. The prefix ends in "/" because libFuzzer
// puts it directly before the file name.
void use_absolute_artifact_prefix(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  for (int i = 0; i < *argc; ++i) {
    std::string_view word((*argv)[i]);
    if (word.starts_with("-artifact_prefix=") || word.starts_with("-exact_artifact_path=")) return;
  }
  std::error_code ec;
  words.assign(*argv, *argv + *argc);
  words.insert(words.begin() + 1, "-artifact_prefix=" + fs::current_path(ec).string() + "/");
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// The count runs over the whole process and begin_input does not reset it, so a caller interested
// in one input compares the values before and after.
int refused_forks() { return forks_refused; }

bool verbose() {
  static const bool on = std::getenv("KORAX_FUZZ_VERBOSE") != nullptr;
  return on;
}

// Uses abort and not exit, since a live StopRunCatcher would turn exit into an exception. The
// flush comes first because abort need not write out buffered text.
void report_fault(const std::string& what) {
  std::fprintf(stderr, "\n==== fuzz target found a fault: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz

// Every target's start: libFuzzer calls it, when it is there, before it reads
// its command line.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::use_absolute_artifact_prefix(argc, argv);
  return 0;
}

// The wrapped C library calls (-Wl,--wrap=NAME makes our code call
// __wrap_NAME, and __real_NAME the C library's own).
extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // The mode argument exists only with these flags, and reading it otherwise is undefined.
  // O_TMPFILE consists of several bits, one shared with O_DIRECTORY, so all of them must be
  // present.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (fuzz::changes_files(flags) && !fuzz::allowed("open", path)) return -1;
  return __real_open(path, flags, mode);
}

int __wrap_rename(const char* from, const char* to) {
  // Both names are checked, since a rename removes one and creates or replaces the other.
  if (!fuzz::allowed("rename", from) || !fuzz::allowed("rename", to)) return -1;
  return __real_rename(from, to);
}

int __wrap_unlink(const char* path) {
  if (!fuzz::allowed("unlink", path)) return -1;
  return __real_unlink(path);
}

int __wrap_mkdir(const char* path, mode_t mode) {
  if (!fuzz::allowed("mkdir", path)) return -1;
  return __real_mkdir(path, mode);
}

// No input ever starts a program.
pid_t __wrap_fork() {
  if (!fuzz::Sandbox::get().armed()) return __real_fork();
  ++fuzz::forks_refused;
  // EAGAIN is what a real fork gives when no more processes can be made, so the caller sees an
  // ordinary failure.
  errno = EAGAIN;
  return -1;
}

void __wrap_exit(int status) {
  // Unlike a real exit, the throw unwinds the callers, runs their destructors and leaves the
  // process alive for the next input.
  if (fuzz::stop_run_catchers > 0) throw fuzz::StopRun{status};
  __real_exit(status);
}

}  // extern "C"
