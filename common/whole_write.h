// The one whole write of the POSIX code of every layer: all of the bytes go
// to the file, again after an interrupted write (EINTR) or a short one, and
// no further than the first write that fails or writes nothing. Each caller
// turns the result into its own report (a flag, a count, a file status).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace common {

struct WholeWrite {
  // The bytes the file took, from the start of the data.
  std::size_t written = 0;
  // 0 when every byte was written; else why the rest was not: the errno of
  // the write that failed (ENOSPC, EIO, EFBIG, EPIPE, ...), or ENOSPC for a
  // write that took nothing, which has no errno of its own and is what a
  // file that takes no more bytes means.
  int error = 0;

  bool complete() const { return error == 0; }
};

// The system's write(2), or a stand-in for it in a test.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes size bytes of data to fd. On failure errno holds the result's error
// as well, so that a caller that reports errno reports the true reason.
inline WholeWrite write_whole(int fd, const void* data, std::size_t size, WriteCall write_call = ::write) {
  const auto* bytes = static_cast<const char*>(data);
  WholeWrite result;
  while (result.written < size) {
    const ssize_t n = write_call(fd, bytes + result.written, size - result.written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      result.error = errno;
      return result;
    }
    result.written += static_cast<std::size_t>(n);
  }
  return result;
}

}  // namespace common
