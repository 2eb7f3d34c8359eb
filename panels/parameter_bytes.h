// Byte helpers for the fields of the modules' parameter blocks: 16-bit
// numbers in machine order (least significant byte first, the order of the
// PC the blocks were laid out for, kept on every host so that a block means
// the same everywhere) or most significant byte first, and fixed-width texts
// padded with spaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "byte_order.h"

namespace panels {

// The blocks' two byte orders, by the names the block layouts use.
inline uint16_t load_u16_machine(const uint8_t* p) { return common::load_u16_le(p); }
inline void store_u16_machine(uint8_t* p, uint16_t v) { common::store_u16_le(p, v); }
inline uint16_t load_u16_msb_first(const uint8_t* p) { return common::load_u16_be(p); }
inline void store_u16_msb_first(uint8_t* p, uint16_t v) { common::store_u16_be(p, v); }

// A text into a fixed-width field: cut at the width, padded with spaces.
inline void store_padded_text(std::span<uint8_t> field, std::string_view text) {
  std::size_t n = std::min(field.size(), text.size());
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), uint8_t{' '});
}

}  // namespace panels
