// A temporary directory per test, removed with everything in it at the end,
// and small helpers to write and read whole files as bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of a file in the directory, as a string.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // The directory with a trailing "/", as WORK(...) wants it.
  std::string work_prefix() const { return path_.string() + "/"; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);

}  // namespace engine::testing
