// The host file operations under the line-sequential file service: a narrow
// interface, so that the service can run on another host and so that tests
// can make any one operation fail (a file that may not be written, a failed
// close, a full disk) and check the file status the service reports, also
// where the host would not fail it (permissions do not bind the super-user).
//
// Every operation returns a result >= 0 on success and, on failure, the
// negated errno value that says why (-ENOENT, -EACCES, -ENOSPC, ...).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rt {

class FileServices {
 public:
  enum class OpenMode : uint8_t {
    read,        // an existing file, read only
    create,      // created, or an existing one emptied, for writing
    read_write,  // an existing file for reading and writing; never created
  };

  virtual ~FileServices() = default;

  // Opens a host path: a descriptor, or -errno. A directory is no file:
  // -EISDIR in every mode; a file that opens but cannot be looked at gives
  // the errno of that look (-EIO).
  virtual int open(const std::string& path, OpenMode mode) = 0;
  // Reads at most buffer.size() bytes: the count (0 at the end of the file),
  // or -errno.
  virtual int64_t read(int fd, std::span<uint8_t> buffer) = 0;
  // Writes all of the bytes: their count, or -errno when any of them could
  // not be written (-ENOSPC: the disk is full, or a write took nothing).
  virtual int64_t write(int fd, std::span<const uint8_t> bytes) = 0;
  // 0, or -errno; the descriptor is gone either way.
  virtual int close(int fd) = 0;
};

// The host's own file services (POSIX), shared by the whole process.
FileServices& host_file_services();

}  // namespace rt
