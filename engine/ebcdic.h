// The engine's own ASCII/EBCDIC translation, used for "&E" constants and
// literals and for EBCDIC numbers (NUM keys and the NUM SUM adder). It is not
// the table of the IMSAAE module.
#pragma once

#include <cstdint>

namespace engine {

extern const uint8_t EBCDIC_ENCODE_TABLE[256];
extern const uint8_t EBCDIC_DECODE_TABLE[256];

// Translate every byte before the first NUL, in place.
void encode_ebcdic(uint8_t* text);
void decode_ebcdic(uint8_t* text);

// "&Hxx..." in a NUL-terminated buffer: the bytes of the digit pairs after
// "&H" are written from the buffer's start. Fails on a non-hex character or
// an odd number of digits.
bool hex_to_bytes(uint8_t* buffer);

}  // namespace engine
