// The value converters of condition constants: each key type turns the text
// of a condition's value into the form its compare reads (numbers into binary
// or floating point), or refuses a plain text value.
//
// A converter works in place on the condition's value buffer, which holds the
// value's characters followed by a NUL and has room for at least 8 bytes; the
// field length is the length of the condition's record field.
#pragma once

#include <cstdint>

namespace engine {

using ValueConverter = bool (*)(uint8_t* value, uint16_t field_length);

// CHA, ALP, NUM: the characters are kept as written.
bool accept_text_constant(uint8_t* value, uint16_t field_length);
// SU, SLI, STI, STS, ZD, T, PD, ALT: a plain text value is refused; such
// values are written as "&H" or "&E" constants.
bool refuse_text_constant(uint8_t* value, uint16_t field_length);
// INT, W: the decimal value as a 16-bit (field length 2) or 32-bit (4)
// little-endian integer; other lengths are refused.
bool convert_little_endian_constant(uint8_t* value, uint16_t field_length);
// BIN, FI: as the little-endian converter, most significant byte first.
bool convert_big_endian_constant(uint8_t* value, uint16_t field_length);
// E, FL: single (4) or double (8) precision, little-endian IEEE 754; for
// other lengths the text is kept.
bool convert_float_constant(uint8_t* value, uint16_t field_length);
// SP, DP: nothing is done.
bool leave_constant(uint8_t* value, uint16_t field_length);

// Reverses count bytes in place.
void reverse_bytes(uint8_t* buffer, uint16_t count);

// The converter of a key type (its index in the key-type table).
ValueConverter value_converter(uint8_t key_type);

}  // namespace engine
