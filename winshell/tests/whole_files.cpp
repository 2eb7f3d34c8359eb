/*
 * Moves whole files between disk and a std::string in binary mode, so CR LF pairs and zero bytes
 * pass through unchanged.
 */
#include "whole_files.h"

#include <cstdio>

namespace whole_files {

bool write_file(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; flushing buffered
  // bytes can still fail here.
  return std::fclose(f) == 0 && ok;
}

std::string read_file(const std::string& name) {
  std::string bytes;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

}  // namespace whole_files
