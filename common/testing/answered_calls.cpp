#include "answered_calls.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

namespace common::testing {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArchitecture = 0;  // no filter is written for others
#endif

// What the child leaves for the parent, in memory they share: the child
// makes no system call to report, as it may have answered write itself.
struct Report {
  enum State : int { nothing, refused, done } state;
  int64_t value;
};

// Answers the calls with -error; lets every other call through, and every
// call of another architecture's numbering (a 32-bit call), which the
// numbers given do not name.
bool answer_calls(std::initializer_list<long> calls, int error) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (long call : calls) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

std::optional<int64_t> run_with_calls_answered(std::initializer_list<long> calls, int error,
                                               const std::function<int64_t()>& piece) {
  if (kArchitecture == 0) return std::nullopt;
  void* shared = ::mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return std::nullopt;
  auto* report = new (shared) Report{Report::nothing, 0};

  const pid_t child = ::fork();
  if (child == 0) {
    // A piece that never ends (a write made again and again) goes with the
    // test that gave up waiting for it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!answer_calls(calls, error)) {
      report->state = Report::refused;
      ::_exit(0);
    }
    report->value = piece();
    report->state = Report::done;
    ::_exit(0);
  }
  int wait_status = 0;
  bool waited = child > 0;
  while (waited && ::waitpid(child, &wait_status, 0) < 0) waited = errno == EINTR;
  const Report seen = *report;
  ::munmap(shared, sizeof(Report));
  if (seen.state == Report::refused) return std::nullopt;
  return waited && seen.state == Report::done ? seen.value : kChildGaveNoResult;
}

}  // namespace common::testing
