// A POSIX file descriptor that closes when it goes, and a write that puts
// every byte or says it could not; for the POSIX-only code of several layers
// (the command processor's file commands, PKUNZIP).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <utility>

#include "whole_write.h"

namespace common {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when closing failed (a write that did not reach the disk).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// Writes all size bytes (write_whole); false when a write fails or writes
// nothing, with errno saying why.
inline bool write_all(int fd, const char* data, std::size_t size) { return write_whole(fd, data, size).complete(); }

}  // namespace common
