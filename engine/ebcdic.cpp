// The engine's EBCDIC tables and the "&H" hexadecimal constants.
// (Not built yet.)
#include "ebcdic.h"

namespace engine {

const uint8_t EBCDIC_ENCODE_TABLE[256] = {};
const uint8_t EBCDIC_DECODE_TABLE[256] = {};
void encode_ebcdic(uint8_t*) {}
void decode_ebcdic(uint8_t*) {}
bool hex_to_bytes(uint8_t*) { return false; }

}  // namespace engine
