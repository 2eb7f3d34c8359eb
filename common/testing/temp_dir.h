// What the tests of every layer share: a temporary directory per test,
// removed with everything in it at the end; whole files written and read as
// bytes; the current directory and an environment variable changed for one
// test and put back afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common::testing {

class TempDir {
 public:
  // The directory is made under the system's temporary directory, its name
  // starting with `prefix`; path() is canonical, so that it compares equal
  // with what the programs under test see as their current directory.
  explicit TempDir(std::string_view prefix = "korax-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of a file in the directory, as a string.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // The directory with a trailing "/", as the engine's WORK(...) wants it.
  std::string work_prefix() const { return path_.string() + "/"; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// Writes the bytes as the whole file, making its parent directories.
void write_file(const std::filesystem::path& name, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& name);

// Makes a directory current for the lifetime of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path saved_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace common::testing
