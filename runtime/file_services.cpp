// The line-sequential file service's host operations on POSIX files.
#include "file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "whole_write.h"

namespace rt {

namespace {

class PosixFileServices : public FileServices {
 public:
  int open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::read: flags |= O_RDONLY; break;
      case OpenMode::create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
      case OpenMode::read_write: flags |= O_RDWR; break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // A directory opens for reading on POSIX, but it holds no lines. A file
    // that cannot be looked at gives the reason (EIO: status 30); it was
    // taken for a directory (37, "may not be opened so").
    struct stat st;
    const int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error != 0) {
      ::close(fd);
      return -error;
    }
    return fd;
  }

  int64_t read(int fd, std::span<uint8_t> buffer) override {
    ssize_t n;
    do {
      n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }

  int64_t write(int fd, std::span<const uint8_t> bytes) override {
    // A write that takes nothing ends the line as a full disk would (-ENOSPC,
    // status 34); it was made again and again, without end.
    const common::WholeWrite result = common::write_whole(fd, bytes.data(), bytes.size());
    return result.complete() ? static_cast<int64_t>(result.written) : -result.error;
  }

  // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
  // a file opened since.
  int close(int fd) override { return ::close(fd) == 0 ? 0 : -errno; }
};

}  // namespace

FileServices& host_file_services() {
  static PosixFileServices services;
  return services;
}

}  // namespace rt
