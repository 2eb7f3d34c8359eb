// The control-language tokenizer and the one matching rule of every word table.
//
// The tokenizer reads the text between `cursor` and `end` only, so a counted
// text is never read beyond its length. The same tokenizer reads the control
// statements (statement delimiters), the output name and the input list (name
// delimiters).
#include <cstring>

#include "engine.h"

namespace engine {

namespace {

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The value of the leading digits of a token, as the C library's text-to-integer
// conversion reads it: optional blanks, an optional sign, then digits; a token
// without digits is 0. The value wraps like the fixed-width integer it becomes.
uint32_t leading_number(const uint8_t* p, uint16_t length) {
  const uint8_t* q = p;
  const uint8_t* stop = p + length;
  while (q < stop && (*q == ' ' || (*q >= '\t' && *q <= '\r'))) ++q;
  bool negative = false;
  if (q < stop && (*q == '+' || *q == '-')) {
    negative = *q == '-';
    ++q;
  }
  uint32_t value = 0;
  while (q < stop && *q >= '0' && *q <= '9') {
    value = value * 10 + static_cast<uint32_t>(*q - '0');
    ++q;
  }
  return negative ? 0u - value : value;
}

}  // namespace

bool Engine::next_token(const char* delimiters) {
  delimiter_set = delimiters;
  token_length = 0;
  token = nullptr;
  token_quoted = 0;
  if (cursor == nullptr || cursor >= end) return fail();
  if (!skip_separators()) return fail();
  if (*cursor == quote_character) {
    if (!scan_quoted_token()) {
      token = nullptr;
      return fail();
    }
    token_quoted = 1;
    return succeed();
  }
  token = cursor;
  scan_plain_token();
  return succeed();
}

bool Engine::skip_separators() {
  for (;;) {
    skipped = 0;
    if (!skip_bracket_group()) return false;
    is_delimiter();
    if (!skipped) return true;
    ++cursor;
    if (cursor >= end) return false;
  }
}

bool Engine::skip_bracket_group() {
  if (*cursor != '[') return true;
  while (*cursor != ']') {
    ++cursor;
    if (cursor >= end) return false;
  }
  skipped = 1;
  return true;
}

bool Engine::is_delimiter() {
  uint8_t c = *cursor;
  if (c == 0 || std::strchr(delimiter_set, c) != nullptr) {
    skipped = 1;
    return true;
  }
  return false;
}

bool Engine::scan_quoted_token() {
  ++cursor;
  if (cursor >= end) return false;
  token = cursor;
  while (*cursor != quote_character) {
    ++token_length;
    ++cursor;
    if (cursor >= end) {
      token_length = 0;
      return false;
    }
  }
  ++cursor;
  return true;
}

bool Engine::scan_plain_token() {
  while (cursor < end) {
    uint8_t c = *cursor;
    if (c == 0 || std::strchr(delimiter_set, c) != nullptr) break;
    ++token_length;
    ++cursor;
  }
  return true;
}

bool Engine::token_is_quoted() const { return token != nullptr && token_quoted; }

uint16_t Engine::token_number16() const {
  return token == nullptr ? 0 : static_cast<uint16_t>(leading_number(token, token_length));
}

uint32_t Engine::token_number32() const { return token == nullptr ? 0 : leading_number(token, token_length); }

bool Engine::lookup_keyword() {
  const uint8_t* t = table->bytes;
  const uint8_t entry_size = t[0];
  const uint8_t width = static_cast<uint8_t>(entry_size - 1);
  // The earlier level cuts a keyword to four characters (as the comparison
  // length below does anyway) but compares every other word whole, so there a
  // word longer than the stored width matches nothing (CHAR is no key type).
  bool whole_token = variant_.earlier() && table != &variant_.tables().keywords;
  if (whole_token && token_length > width) return fail();
  uint16_t n = token_length >= entry_size ? width : token_length;
  const uint8_t* entry = t + 1;
  for (uint16_t k = 0; *entry != 0xFF; ++k, entry += entry_size) {
    uint8_t minimum = entry[0];
    const uint8_t* name = entry + 1;
    if (minimum > n) continue;
    bool match = true;
    for (uint16_t i = 0; i < n && match; ++i) match = upper(token[i]) == name[i];
    if (match) {
      entry_index = k;
      return succeed();
    }
  }
  return fail();
}

bool Engine::lookup_in(const WordTable& word_table) {
  table = &word_table;
  if (token == nullptr) return fail();
  return lookup_keyword();
}

bool Engine::expect_open_paren() {
  while (cursor < end && (*cursor == ' ' || *cursor == ',')) ++cursor;
  if (cursor < end && *cursor == '(') {
    ++cursor;
    return succeed();
  }
  return fail();
}

bool Engine::expect_close_paren() {
  while (cursor < end && (*cursor == ' ' || *cursor == ',')) ++cursor;
  if (cursor < end && *cursor == ')') {
    ++cursor;
    return succeed();
  }
  return fail();
}

// The parse loop: keyword after keyword, each with its handler, until the
// text ends (or a token starts with Ctrl-Z); then the checks across statements.
bool Engine::parse_control_statements() {
  alt_key_used = 0;
  cursor = control_text;
  end = control_text == nullptr ? nullptr : control_text + control_length;
  // next_token fails at the end of the text, on an unclosed quote and inside
  // an unclosed "[" group: all of them end the statements.
  while (next_token(statement_delimiters)) {
    if (token_length > 0 && token[0] == 0x1A) break;  // the rest of the text is ignored
    if (!lookup_in(variant_.tables().keywords)) return fail(STATUS_BAD_KEYWORD);
    if (!run_keyword_handler(entry_index)) return false;
  }
  return validate_statements();
}

}  // namespace engine
