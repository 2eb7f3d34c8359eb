/*
 * Test fixtures that change the file system or the process state in a constructor and undo it in
 * the destructor, with two helpers for whole files in binary mode. The current directory and the
 * environment belong to the whole process, so nested scoped objects must end in reverse order.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace common::testing {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // A test without its directory cannot run at all: stop at once.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the owner's rights away to make a call fail.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The walk yields only what lies below path_, so the top directory gets its rights back
  // separately.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  // Directory iteration has no specified order, hence the sort.
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const fs::path& name, std::string_view bytes) {
  std::error_code ec;
  if (name.has_parent_path()) fs::create_directories(name.parent_path(), ec);
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScopedCurrentDir::ScopedCurrentDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  fs::current_path(saved_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    had_ = true;
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  // A variable that was set but empty comes back empty, not unset.
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace common::testing
