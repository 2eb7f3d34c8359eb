// Reading numbers written as text in record fields.
#include "numeric_text.h"

#include <cstdlib>
#include <cstring>

#include "ebcdic.h"

namespace engine {

namespace {

bool is_c_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

double read_number_text(const uint8_t* field, uint16_t length, bool ebcdic) {
  // The conversion skips leading white space anyway, so skipping it here
  // changes nothing for a short field and lets a long one fit the text.
  uint16_t start = 0;
  if (length > kNumberTextLength) {
    while (start < length && is_c_space(ebcdic ? EBCDIC_DECODE_TABLE[field[start]] : field[start])) ++start;
  }
  uint16_t n = static_cast<uint16_t>(length - start);
  if (n > kNumberTextLength) n = kNumberTextLength;
  char text[kNumberTextLength + 1];
  if (n > 0) std::memcpy(text, field + start, n);
  text[n] = 0;
  if (ebcdic) decode_ebcdic(reinterpret_cast<uint8_t*>(text));
  return std::strtod(text, nullptr);
}

}  // namespace engine
