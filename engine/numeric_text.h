// Numbers written as text in a record field (the NUM key type and the NUM
// SUM adder), in ASCII or in EBCDIC.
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

// The value of a field read as the C library's text-to-double conversion
// reads it (leading blanks and sign, digits, fraction, exponent; no digits
// give 0), translated from EBCDIC first when `ebcdic` is set. At most
// kNumberTextLength characters are read; in a longer field the leading blanks
// are passed over first, so that a right-aligned number keeps its digits.
double read_number_text(const uint8_t* field, uint16_t length, bool ebcdic);

}  // namespace engine
