// IEEE 754 floating-point fields as the records hold them: little-endian
// single (4 bytes) and double (8 bytes) precision, read and written through
// the explicit byte-order helpers rather than by casting the record bytes.
#pragma once

#include <bit>
#include <cstdint>

#include "byte_order.h"

namespace engine {

inline float load_float_le(const uint8_t* p) { return std::bit_cast<float>(common::load_u32_le(p)); }
inline void store_float_le(uint8_t* p, float v) { common::store_u32_le(p, std::bit_cast<uint32_t>(v)); }

inline double load_double_le(const uint8_t* p) {
  uint64_t bits = static_cast<uint64_t>(common::load_u32_le(p)) | (static_cast<uint64_t>(common::load_u32_le(p + 4)) << 32);
  return std::bit_cast<double>(bits);
}
inline void store_double_le(uint8_t* p, double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  common::store_u32_le(p, static_cast<uint32_t>(bits));
  common::store_u32_le(p + 4, static_cast<uint32_t>(bits >> 32));
}

}  // namespace engine
