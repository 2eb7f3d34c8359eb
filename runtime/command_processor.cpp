// The command processor behind x"91" function 35: parses a DOS-style command
// line, redirects its output, runs XCOPY itself and other programs by fork and
// exec. No shell is involved, so nothing in the line is ever interpreted
// beyond the words and the redirection.
#include "command_processor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console.h"
#include "drives.h"
#include "file_descriptor.h"

namespace rt {

namespace {

// Runs a DOS-style command line in two steps: rt_display_command_line stores it here, and a later
// rt_x91 call runs what is stored. The line stays stored after a run, so a second rt_x91 call
// repeats it. run_command_line splits the line, opens the redirection target and then either
// copies a file itself or finds and starts a program. Messages go through the same Output as the
// command's own output, so they follow the redirection. Command errors are reported as text and
// still return 0; 1 means that no process could be started.
std::string& stored_command_line() {
  static std::string line;
  return line;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// True for a drive letter with a colon or for any backslash. "C:X" and "A\B" qualify, while "/V"
// and "dir/file" do not and are passed on unchanged.
bool looks_like_dos_path(std::string_view word) {
  bool drive = word.size() >= 2 && ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')) &&
               word[1] == ':';
  return drive || word.find('\\') != std::string_view::npos;
}

// Where the command's output and the processor's messages go.
class Output {
 public:
  Output() = default;
  ~Output() {
    // The standard streams are not owned by this object and stay open; only a redirection target
    // is closed.
    if (fd_ > STDERR_FILENO) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool redirect(const std::string& host_name, bool append) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(host_name.c_str(), flags, 0666);
    // fd_ still points to standard output after a failure, so the caller can report the error
    // there.
    if (fd < 0) return false;
    fd_ = fd;
    return true;
  }
  bool redirected() const { return fd_ != STDOUT_FILENO; }
  int fd() const { return fd_; }

  // One message line. In the file it ends with CR LF; without a file it
  // goes to the console, which puts it on a full-screen display while one is
  // active instead of writing it to the terminal behind the display's back.
  void line(std::string_view text) {
    if (!redirected()) {
      rt_display(text);
      flush_console();
      return;
    }
    std::string out(text);
    out += "\r\n";
    // A message that cannot be written is lost; the command goes on.
    common::write_all(fd_, out.data(), out.size());
  }

 private:
  int fd_ = STDOUT_FILENO;
};

struct ParsedLine {
  std::vector<std::string> words;
  std::optional<std::string> target;  // redirection target as written
  bool append = false;
  bool syntax_error = false;
};

// A '>' ends a word even without a blank, and words after the target still belong to the command:
// "DIR A>>OUT.TXT B" gives the words DIR, A and B and appends to OUT.TXT. Quotes have no special
// meaning. When there are several redirections, the last one counts.
ParsedLine parse(std::string_view line) {
  ParsedLine parsed;
  std::size_t i = 0;
  while (i < line.size()) {
    if (is_blank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '>') {
      parsed.append = i + 1 < line.size() && line[i + 1] == '>';
      i += parsed.append ? 2 : 1;
      while (i < line.size() && is_blank(line[i])) ++i;
      std::size_t start = i;
      while (i < line.size() && !is_blank(line[i]) && line[i] != '>') ++i;
      // Nothing stands between the '>' and the end of the line or another '>', as in "DIR >" or
      // "DIR >>> X".
      if (i == start) parsed.syntax_error = true;
      parsed.target = std::string(line.substr(start, i - start));
      continue;
    }
    std::size_t start = i;
    while (i < line.size() && !is_blank(line[i]) && line[i] != '>') ++i;
    parsed.words.emplace_back(line.substr(start, i - start));
  }
  return parsed;
}

bool is_file(const std::string& path, bool executable) {
  struct stat st;
  // The file type is checked too, because directories usually pass the X_OK test as well.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || access(path.c_str(), X_OK) == 0;
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The program a command word names, or "" when there is none.
std::string find_program(const std::string& command) {
  std::size_t last_sep = command.find_last_of("\\/:");
  std::string base = last_sep == std::string::npos ? command : command.substr(last_sep + 1);
  std::vector<std::string> names{""};
  // The search starts at index 1, so a leading dot does not count as an extension. EDIT is tried
  // as written and then with each ending; EDIT.EXE is tried only as written.
  if (base.find('.', 1) == std::string::npos) names = {"", ".COM", ".EXE", ".BAT"};

  // A command with a path is looked for only in that place, never along PATH.
  if (last_sep != std::string::npos) {
    std::string mapped = looks_like_dos_path(command) ? drive_table().host_path(command) : command;
    for (const std::string& ext : names) {
      std::string candidate = match_case(mapped + ext);
      if (is_file(candidate, true)) return candidate;
    }
    return {};
  }

  // The current directory comes before PATH, as in DOS. All endings are tried in one directory
  // before the next, so ./EDIT.BAT wins over an EDIT.COM found through PATH.
  std::vector<std::string> dirs{"."};
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (true) {
      std::size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      // An empty PATH entry stands for the current directory.
      dirs.emplace_back(dir.empty() ? "." : std::string(dir));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string& dir : dirs)
    for (const std::string& ext : names) {
      std::string candidate = match_case(join_path(dir, command + ext));
      if (is_file(candidate, true)) return candidate;
    }
  return {};
}

// Reads up to size bytes, short only at the end of the file; -1 on failure.
ssize_t read_full(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  // A single read may return less than was asked for. same_contents compares chunk lengths, so a
  // short read in the middle of one file would make equal files look different.
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

constexpr std::size_t kCopyChunk = 65536;

// Copies from to to; false on any failure. A target that was opened is
// removed again when the copy fails (a full disk, a failed close), as after a
// failed verify: a file cut short must not pass for the copy. A target that
// could not be opened is left as it is.
bool copy_file(const std::string& from, const std::string& to, mode_t mode) {
  common::FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return false;
  common::FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out.ok()) return false;
  auto copied = [&] {
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
      ssize_t n = read_full(in.get(), buffer.data(), buffer.size());
      if (n < 0) return false;
      if (n == 0) return out.close();
      if (!common::write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) return false;
    }
  };
  if (copied()) return true;
  ::unlink(to.c_str());
  return false;
}

bool same_contents(const std::string& a, const std::string& b) {
  common::FileDescriptor fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  common::FileDescriptor fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fa.ok() || !fb.ok()) return false;
  std::vector<char> ba(kCopyChunk), bb(kCopyChunk);
  for (;;) {
    ssize_t na = read_full(fa.get(), ba.data(), ba.size());
    ssize_t nb = read_full(fb.get(), bb.data(), bb.size());
    // Different counts mean different lengths, and this also catches a failed read of b, since na
    // is not negative here.
    if (na < 0 || na != nb) return false;
    if (na == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + na, bb.begin())) return false;
  }
}

// XCOPY source directory [/V]
void xcopy(const std::vector<std::string>& words, Output& out) {
  std::vector<std::string> paths;
  bool verify = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Only a slash with a single letter is a switch, so a longer host path such as /tmp/x is taken
    // as a path. Switches may stand anywhere after the command.
    if (w.size() == 2 && w[0] == '/' && ((w[1] >= 'A' && w[1] <= 'Z') || (w[1] >= 'a' && w[1] <= 'z'))) {
      if (upper(w[1]) != 'V') {
        out.line("Invalid switch - " + w);
        return;
      }
      verify = true;
    } else {
      paths.push_back(w);
    }
  }
  if (paths.size() != 2) {
    out.line("Invalid number of parameters");
    return;
  }
  // For requests that are well formed but cannot be carried out: the reason, then the zero count.
  auto refuse = [&](const std::string& why) {
    out.line(why);
    out.line("0 File(s) copied");
  };
  std::string source = drive_table().host_path(paths[0]);
  struct stat st;
  if (source.empty() || stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return refuse("File not found - " + paths[0]);
  std::string dir = drive_table().host_path(paths[1]);
  struct stat dst;
  if (dir.empty() || stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode))
    return refuse("Invalid path - " + paths[1]);
  std::size_t slash = source.find_last_of('/');
  std::string target = join_path(dir, slash == std::string::npos ? source : source.substr(slash + 1));
  // Opening the target for writing would empty the source when they are one file.
  struct stat existing;
  // Device and inode identify a file whatever name or link leads to it.
  if (stat(target.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
    return refuse("File cannot be copied onto itself");
  out.line(paths[0]);
  // The copy keeps the source's permissions, so that a copied program runs.
  bool ok = copy_file(source, target, st.st_mode & 0777);
  if (ok && verify && !same_contents(source, target)) {
    ::unlink(target.c_str());
    out.line("Verify error - " + paths[0]);
    ok = false;
  }
  out.line(ok ? "1 File(s) copied" : "0 File(s) copied");
}

// A hangup, an interrupt or a termination that reaches the processor while a
// started program runs is passed on to the program, the same signal (never a
// kill, so that the program can clean up after itself, as PKUNZIP removes its
// temporary file); the processor waits for the program to end and then takes
// the signal as it would have taken it without a program, so the run still
// ends by it. Before, the run ended at once and left the program running on
// as an orphan. A signal the run ignores stays ignored, for both.
constexpr std::array<int, 3> kPassedSignals = {SIGHUP, SIGINT, SIGTERM};
volatile std::sig_atomic_t started_program = 0;  // its process id while it runs
volatile std::sig_atomic_t signal_came = 0;

extern "C" void pass_signal_on(int sig) {
  signal_came = sig;
  if (started_program > 0) kill(static_cast<pid_t>(started_program), sig);
}

class SignalsPassedOn {
 public:
  // Blocks the signals until the handlers are in place: one that came between
  // the start of the program and then would be lost to it.
  SignalsPassedOn() {
    sigemptyset(&passed_);
    for (int sig : kPassedSignals) sigaddset(&passed_, sig);
    sigprocmask(SIG_BLOCK, &passed_, &run_mask_);
  }
  ~SignalsPassedOn() { end(); }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

  // In the started program, before the exec: the signals' default actions
  // (not the run's handlers, which would act on the run's terminal from the
  // wrong process) and the run's mask.
  void in_started_program() {
    for (int sig : kPassedSignals) {
      struct sigaction current;
      if (sigaction(sig, nullptr, &current) == 0 && !ignored(current)) std::signal(sig, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &run_mask_, nullptr);
  }

  void pass_on_to(pid_t pid) {
    started_program = pid;
    signal_came = 0;
    for (std::size_t i = 0; i < kPassedSignals.size(); ++i) {
      if (sigaction(kPassedSignals[i], nullptr, &run_actions_[i]) != 0 || ignored(run_actions_[i])) continue;
      struct sigaction ours {};
      ours.sa_handler = pass_signal_on;
      sigemptyset(&ours.sa_mask);
      installed_[i] = sigaction(kPassedSignals[i], &ours, nullptr) == 0;
    }
    sigprocmask(SIG_SETMASK, &run_mask_, nullptr);
  }

  // After the wait: the run's actions and mask again; a signal that came is
  // taken now.
  void end() {
    if (ended_) return;
    ended_ = true;
    sigprocmask(SIG_BLOCK, &passed_, nullptr);
    started_program = 0;
    for (std::size_t i = 0; i < kPassedSignals.size(); ++i)
      if (installed_[i]) sigaction(kPassedSignals[i], &run_actions_[i], nullptr);
    const int sig = signal_came;
    signal_came = 0;
    if (sig != 0) raise(sig);  // delivered when the run's mask is back
    sigprocmask(SIG_SETMASK, &run_mask_, nullptr);
  }

 private:
  static bool ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
  }

  sigset_t passed_;
  sigset_t run_mask_;
  std::array<struct sigaction, kPassedSignals.size()> run_actions_{};
  std::array<bool, kPassedSignals.size()> installed_{};
  bool ended_ = false;
};

// A host program with its arguments, its standard error where its output
// goes; waits for it. False when no process could be started.
bool run_program(const std::string& program, const std::vector<std::string>& words, Output& out) {
  std::vector<std::string> args;
  args.push_back(words[0]);
  for (std::size_t i = 1; i < words.size(); ++i)
    args.push_back(looks_like_dos_path(words[i]) ? drive_table().host_path(words[i]) : words[i]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A program that cannot be started is reported by the processor, where its
  // messages go: the new process tells its exec's error through this pipe,
  // which a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  common::FileDescriptor report_in(report[0]);
  common::FileDescriptor report_out(report[1]);

  std::fflush(nullptr);
  SignalsPassedOn signals;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    signals.in_started_program();
    if (out.redirected()) dup2(out.fd(), STDOUT_FILENO);
    // Its complaints go where its output goes, into the log rather than over
    // the full-screen display of the program that started it.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    const int error = errno;
    common::write_all(report_out.get(), reinterpret_cast<const char*>(&error), sizeof error);
    _exit(127);
  }
  signals.pass_on_to(pid);
  report_out.close();
  int error = 0;
  const bool not_started = read_full(report_in.get(), reinterpret_cast<char*>(&error), sizeof error) > 0;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  signals.end();
  if (not_started) out.line("Bad command or file name");
  return true;
}

}  // namespace

void rt_display_command_line(std::span<const uint8_t> text) {
  std::string line(text.begin(), text.end());
  // The NUL cut comes first, because blanks in front of the NUL reach the end of the line only
  // then.
  std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  while (!line.empty() && is_blank(line.back())) line.pop_back();
  stored_command_line() = std::move(line);
}

void rt_display_command_line(std::string_view text) {
  rt_display_command_line(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void rt_x91(Item result, Item function, Item parameter) {
  // 2 stays when the function is not the run function or the parameter is not zero; an empty
  // parameter counts as zero.
  uint8_t outcome = 2;
  if (!function.empty() && function[0] == CommandRunFunction && (parameter.empty() || parameter[0] == 0))
    outcome = run_command_line(stored_command_line());
  if (!result.empty()) result[0] = outcome;
}

uint8_t run_command_line(std::string_view line) {
  ParsedLine parsed = parse(line);
  Output out;
  if (parsed.syntax_error) {
    out.line("Syntax error");
    return 0;
  }
  // The target is opened before the command is looked up, so an unknown command still creates or
  // empties it, and its error message lands there.
  if (parsed.target) {
    std::string target = drive_table().host_path(*parsed.target, true);
    if (target.empty() || !out.redirect(target, parsed.append)) {
      out.line("File creation error - " + *parsed.target);
      return 0;
    }
  }
  // A line with only a redirection is valid: ">X" leaves an empty file.
  if (parsed.words.empty()) return 0;
  // Only the bare word matches, in any case; XCOPY.EXE or a path to it is searched for like other
  // programs.
  if (upper_text(parsed.words[0]) == "XCOPY") {
    xcopy(parsed.words, out);
    return 0;
  }
  std::string program = find_program(parsed.words[0]);
  if (program.empty()) {
    out.line("Bad command or file name");
    return 0;
  }
  return run_program(program, parsed.words, out) ? 0 : 1;
}

}  // namespace rt
