// Small readers of keyword arguments, shared by the statement handlers and
// the condition parser: the next statement token, its first letter, the
// number after a "#" or "B", and the "&H" / "&E" forms of quoted constants.
#pragma once

#include <cstdint>
#include <cstring>

#include "ebcdic.h"
#include "engine.h"

namespace engine::args {

inline bool read_token(Engine& e) { return e.next_token(e.statement_delimiters); }

inline uint8_t upper_letter(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The first character of the current token, upper-cased (0 for an empty token).
inline uint8_t first_upper(const Engine& e) { return e.token_length == 0 ? 0 : upper_letter(e.token[0]); }

// The number after the first character of the current token ("#n", "Bn").
inline uint16_t number_after_first(Engine& e) {
  const uint8_t* whole = e.token;
  uint16_t whole_length = e.token_length;
  e.token = whole + 1;
  e.token_length = static_cast<uint16_t>(whole_length - 1);
  uint16_t n = e.token_number16();
  e.token = whole;
  e.token_length = whole_length;
  return n;
}

// The position of a field in the current token: "#n" (the n-th delimited
// field, *delimited set) or a byte position. A position of 0 fails with 202.
inline bool take_field_position(Engine& e, uint16_t* position, bool* delimited) {
  *delimited = first_upper(e) == '#';
  *position = *delimited ? number_after_first(e) : e.token_number16();
  return *position != 0 || e.fail(STATUS_BAD_POSITION);
}

enum class ConstantForm : uint8_t { text, hex, ebcdic, bad_hex };

// Copies the current token into buffer (which must hold token_length + 1
// bytes) followed by a NUL, and applies its form: "&H" digit pairs become
// their bytes, "&E" text (not at the earlier level) its EBCDIC codes. *length
// is the number of bytes the constant stands for.
inline ConstantForm take_constant(Engine& e, uint8_t* buffer, uint16_t* length) {
  const uint16_t n = e.token_length;
  std::memcpy(buffer, e.token, n);
  buffer[n] = 0;
  *length = n;
  uint8_t second = n >= 2 && e.token[0] == '&' ? upper_letter(e.token[1]) : 0;
  if (second == 'H') {
    if (!hex_to_bytes(buffer)) return ConstantForm::bad_hex;
    *length = static_cast<uint16_t>((n - 2) / 2);
    buffer[*length] = 0;
    return ConstantForm::hex;
  }
  if (second == 'E' && !e.variant().earlier()) {
    *length = static_cast<uint16_t>(n - 2);
    std::memmove(buffer, buffer + 2, *length);
    buffer[*length] = 0;
    encode_ebcdic(buffer);
    return ConstantForm::ebcdic;
  }
  return ConstantForm::text;
}

}  // namespace engine::args
