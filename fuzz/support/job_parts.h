// Pieces the job targets build their jobs from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fuzz {

// A CORE statement for an option, or none. CORE k with k = (handles + 10) * m
// gives blocks of m KiB (the engine's block size is CORE / (handles + 10)
// KiB): small enough that a few kilobytes of data make several runs, work
// files and merges. Also CORE(0), the fixed block size, and CORE(1), too
// little memory.
inline std::string core_statement(uint8_t option, int handles) {
  const int unit = handles + 10;
  switch (option % 16) {
    case 1:
    case 2:
    case 3:
      return "CORE(" + std::to_string(unit) + ") ";
    case 4:
    case 5:
      return "CORE(" + std::to_string(2 * unit) + ") ";
    case 6:
      return "CORE(" + std::to_string(4 * unit) + ") ";
    case 7:
      return "CORE(0) ";
    case 8:
      return "CORE(1) ";
    default:
      return "";
  }
}

// The data repeated 2^(option % 8) times, but to no more than `most` bytes:
// long inputs from short fuzz inputs.
inline std::string repeated(std::string_view data, uint8_t option, std::size_t most = 256 << 10) {
  std::string out(data);
  const std::size_t times = std::size_t{1} << (option % 8);
  for (std::size_t r = 1; r < times && out.size() + data.size() <= most; ++r) out += data;
  return out;
}

// The text in an allocation of exactly its size, so that the sanitizer sees
// a read past its end.
inline std::unique_ptr<char[]> exact_copy(std::string_view text) {
  auto copy = std::make_unique<char[]>(text.size());
  std::memcpy(copy.get(), text.data(), text.size());
  return copy;
}

}  // namespace fuzz
