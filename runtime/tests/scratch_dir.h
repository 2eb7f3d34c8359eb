// A scratch directory per test for the run time: made empty, made current
// and drive C:, and removed with everything in it afterwards; the process's
// current directory, drive table and console streams are put back as they
// were.
#pragma once

#include <filesystem>
#include <string>

#include "console.h"
#include "drives.h"
#include "temp_dir.h"

namespace rt::testing {

class ScratchDir {
 public:
  ScratchDir() : saved_cwd_(std::filesystem::current_path()), current_(dir_.path()) {
    reset_drive_table("", dir_.path().string());
  }
  ~ScratchDir() {
    reset_drive_table("", saved_cwd_.string());
    set_console_streams(nullptr, nullptr);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  std::filesystem::path saved_cwd_;
  common::testing::TempDir dir_{"korax-rt"};
  common::testing::ScopedCurrentDir current_;
};

}  // namespace rt::testing
