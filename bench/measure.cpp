// Runs one command and reports what it cost, on one line:
//
//   bench_measure [-o FILE] COMMAND ARGS...
//
// prints "wall user sys maxrss_kb rchar wchar" (seconds, KB, bytes) to FILE
// or to stderr and exits with the command's exit code. The byte counts are
// the command's own read and write traffic from /proc/PID/io, taken while it
// is a zombie (after it ended, before it is reaped). The peak resident size
// is the one the kernel reports at reaping, as /usr/bin/time reports it; the
// tool itself is small, so that the command inherits no large high-water
// mark across exec.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The named counter of /proc/PID/io, or -1.
long long io_counter(const std::string& text, const char* name) {
  std::string key = std::string(name) + ": ";
  size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + key.size()));
}

std::string read_proc_io(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/io";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return {};
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* report_name = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
    report_name = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [-o FILE] COMMAND ARGS...\n", argv[0]);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    std::perror("waitid");
    return 2;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string io = read_proc_io(pid);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 2;
  }
  FILE* report = report_name != nullptr ? std::fopen(report_name, "w") : stderr;
  if (report == nullptr) {
    std::perror(report_name);
    return 2;
  }
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  std::fprintf(report, "%.3f %.3f %.3f %ld %lld %lld\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
               usage.ru_maxrss, io_counter(io, "rchar"), io_counter(io, "wchar"));
  if (report != stderr) std::fclose(report);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
