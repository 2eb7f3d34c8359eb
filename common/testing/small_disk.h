// A small disk for one test, to make a write fail as on a full disk: a tmpfs
// of the given size mounted on a temporary directory of its own and unmounted
// at the end. Where mounting is refused (no super-user, no tmpfs), a limit on
// the size of the files this process writes stands in while the object
// lives, with SIGXFSZ ignored, so that a write past it fails with EFBIG: one
// file larger than the size cannot be written there, though many smaller ones
// can, and the limit holds for every file, so the test makes the files it
// needs elsewhere before it makes the disk.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace common::testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // Whether the disk is a tmpfs (a write past its size fails with ENOSPC)
  // or the file-size limit (EFBIG).
  bool mounted() const { return mounted_; }

 private:
  TempDir dir_{"korax-small-disk"};
  bool mounted_ = false;
  rlimit saved_limit_{};
  struct sigaction saved_xfsz_{};
};

}  // namespace common::testing
