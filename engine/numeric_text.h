// Numbers written as characters in a record field: text numbers in ASCII or
// EBCDIC (the NUM key type and the NUM SUM adder), and the sign zone of zoned
// decimal fields (the ZD compare and the ZD SUM adder).
#pragma once

#include <cstdint>

namespace engine {

// The longest number text read from a field.
inline constexpr uint16_t kNumberTextLength = 19;

// A field is taken as EBCDIC when its first byte is an EBCDIC blank, digit,
// point, plus, minus or tab: none of these bytes starts an ASCII number.
inline bool is_ebcdic_number_start(uint8_t c) {
  return c == 0x40 || (c >= 0xF0 && c <= 0xF9) || c == 0x4B || c == 0x4E || c == 0x60 || c == 0x05;
}

// The sign of a zoned decimal field, from the high four bits of its last byte.
enum class ZoneSign { negative, positive, other };
inline ZoneSign zone_sign(uint8_t zone) {
  switch (zone) {
    case 0x2: case 0x4: case 0x7: case 0xB: case 0xD: return ZoneSign::negative;
    case 0x3: case 0xA: case 0xC: case 0xE: case 0xF: return ZoneSign::positive;
    default: return ZoneSign::other;
  }
}

// The value of a field read as the C library's text-to-double conversion
// reads it (leading blanks and sign, digits, fraction, exponent; no digits
// give 0), translated from EBCDIC first when `ebcdic` is set. At most
// kNumberTextLength characters are read; in a longer field the leading blanks
// are passed over first, so that a right-aligned number keeps its digits.
double read_number_text(const uint8_t* field, uint16_t length, bool ebcdic);

}  // namespace engine
