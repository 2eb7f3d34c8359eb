// Failures that a real file system gives but a test cannot provoke (an fstat
// that fails with EIO, a write that takes nothing): a piece of code runs in a
// child process in which the kernel answers chosen system calls itself, with
// a chosen error or with 0, without doing them (a seccomp filter).
//
// The child runs nothing but the piece and ends with _exit, so that nothing
// of the test (its output, its leak check) runs under the filter.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace common::testing {

// What run_with_calls_answered reports when the child ended without giving
// its result (killed by a signal, crashed).
inline constexpr int64_t kChildGaveNoResult = INT64_MIN;

// Runs `piece` in a child process in which each of the system calls numbered
// in `calls` returns -error at once (error 0: returns 0, as a read at the end
// of a file or a write that took no byte). The result is what `piece`
// returned, or kChildGaveNoResult; nullopt when this host does not let a
// process filter its own calls, where the test cannot run.
std::optional<int64_t> run_with_calls_answered(std::initializer_list<long> calls, int error,
                                               const std::function<int64_t()>& piece);

}  // namespace common::testing
