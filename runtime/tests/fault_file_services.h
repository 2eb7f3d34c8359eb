// A test double of the line-sequential file service's host operations: the
// host's own files underneath, but any one operation can be made to fail
// with the error the host would give, so that every error path of the
// service runs, also under the super-user whom permissions do not bind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_services.h"

namespace rt::testing {

enum class FileOp { open, read, write, close };

class FaultFileServices : public FileServices {
 public:
  // The nth call (from 1, counted from now) of op fails with -error; for
  // open, only opens in `mode` count when one is given.
  void fail(FileOp op, int error, int nth = 1, std::optional<OpenMode> mode = std::nullopt) {
    faults_.push_back({op, error, nth - 1, mode});
  }
  int open_descriptors() const { return open_; }

  int open(const std::string& path, OpenMode mode) override {
    if (int error = failing(FileOp::open, mode)) return -error;
    int fd = host_file_services().open(path, mode);
    if (fd >= 0) ++open_;
    return fd;
  }
  int64_t read(int fd, std::span<uint8_t> buffer) override {
    if (int error = failing(FileOp::read)) return -error;
    return host_file_services().read(fd, buffer);
  }
  int64_t write(int fd, std::span<const uint8_t> bytes) override {
    if (int error = failing(FileOp::write)) return -error;
    return host_file_services().write(fd, bytes);
  }
  int close(int fd) override {
    // The descriptor goes also when the close reports a failure.
    --open_;
    int result = host_file_services().close(fd);
    if (int error = failing(FileOp::close)) return -error;
    return result;
  }

 private:
  struct Fault {
    FileOp op;
    int error;
    int remaining;
    std::optional<OpenMode> mode;
  };
  // The error of a call that is to fail, else 0.
  int failing(FileOp op, std::optional<OpenMode> mode = std::nullopt) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->op != op || (it->mode && it->mode != mode)) continue;
      if (it->remaining-- > 0) continue;
      int error = it->error;
      faults_.erase(it);
      return error;
    }
    return 0;
  }

  std::vector<Fault> faults_;
  int open_ = 0;
};

}  // namespace rt::testing
