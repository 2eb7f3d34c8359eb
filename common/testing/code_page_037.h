// The reference for the lower halves of the system's EBCDIC tables (the
// engine's and IMSAAE's): code page 037 as the C library converts it, which
// owes nothing to either table.
#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <optional>

namespace common::testing {

using HalfTable = std::array<uint8_t, 128>;

// The IBM037 codes of the byte values 0x00-0x7F read as ISO 8859-1 (glibc's
// gconv module IBM037, which libc6 installs); nothing when the library has
// no such conversion.
inline std::optional<HalfTable> code_page_037_low_half() {
  iconv_t cd = iconv_open("IBM037", "ISO-8859-1");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<char, 128> in;
  for (std::size_t v = 0; v < in.size(); ++v) in[v] = static_cast<char>(v);
  HalfTable out{};
  char* from = in.data();
  char* to = reinterpret_cast<char*>(out.data());
  std::size_t from_left = in.size(), to_left = out.size();
  const bool whole = iconv(cd, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) && to_left == 0;
  iconv_close(cd);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace common::testing
