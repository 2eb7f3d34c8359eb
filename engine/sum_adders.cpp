// The SUM adders of the duplicate filter.
#include "sum_adders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ebcdic.h"
#include "ieee_fields.h"
#include "numeric_text.h"
#include "word_tables.h"

namespace engine {

void add_binary_big_endian(uint8_t* held, const uint8_t* added, uint16_t length) {
  unsigned carry = 0;
  for (uint16_t i = length; i > 0; --i) {
    unsigned sum = held[i - 1] + added[i - 1] + carry;
    held[i - 1] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
}

void add_binary_little_endian(uint8_t* held, const uint8_t* added, uint16_t length) {
  unsigned carry = 0;
  for (uint16_t i = 0; i < length; ++i) {
    unsigned sum = held[i] + added[i] + carry;
    held[i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
}

void add_float(uint8_t* held, const uint8_t* added, uint16_t length) {
  if (length == 4) store_float_le(held, load_float_le(held) + load_float_le(added));
  if (length == 8) store_double_le(held, load_double_le(held) + load_double_le(added));
}

namespace {

// Decimal rows: position 0 the sign digit (0 positive, 9 negative), then the
// digits, every position of a negative value as 9 - digit.
constexpr int kMaxRow = 2 * kLongestPackedField;

// Adds row b into row a with decimal carries; a carry out of the sign
// position is added in again at the lowest position (nine's complement). That
// second pass cannot carry out again: it would need a sum of 2 * 10^n - 1.
void add_rows(uint8_t* a, const uint8_t* b, int n) {
  unsigned carry = 0;
  for (int i = n - 1; i >= 0; --i) {
    unsigned sum = a[i] + b[i] + carry;
    carry = sum >= 10;
    a[i] = static_cast<uint8_t>(carry ? sum - 10 : sum);
  }
  for (int i = n - 1; i >= 0 && carry; --i) {
    unsigned sum = a[i] + carry;
    carry = sum >= 10;
    a[i] = static_cast<uint8_t>(carry ? sum - 10 : sum);
  }
}

uint8_t nibble(const uint8_t* field, int index) {
  uint8_t byte = field[index / 2];
  return (index % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0F);
}

void set_nibble(uint8_t* field, int index, uint8_t value) {
  uint8_t& byte = field[index / 2];
  byte = (index % 2 == 0) ? static_cast<uint8_t>((byte & 0x0F) | (value << 4))
                          : static_cast<uint8_t>((byte & 0xF0) | value);
}

// A packed field as a row of 2L positions. A field whose sign nibble is a
// digit, or whose digit nibbles are not all digits, is no packed number.
bool packed_row(const uint8_t* field, uint16_t length, uint8_t* row) {
  uint8_t sign = field[length - 1] & 0x0F;
  if (sign < 0xA) return false;
  bool negative = sign == 0xB || sign == 0xD;
  row[0] = negative ? 9 : 0;
  for (int k = 1; k < 2 * length; ++k) {
    uint8_t digit = nibble(field, k - 1);
    if (digit > 9) return false;
    row[k] = negative ? static_cast<uint8_t>(9 - digit) : digit;
  }
  return true;
}

// A zoned field as a row of L + 1 positions; as for packed fields, a field
// with an unsigned zone or a low nibble that is no digit is no zoned number.
bool zoned_row(const uint8_t* field, uint16_t length, uint8_t* row) {
  ZoneSign sign = zone_sign(field[length - 1] >> 4);
  if (sign == ZoneSign::other) return false;
  bool negative = sign == ZoneSign::negative;
  row[0] = negative ? 9 : 0;
  for (int k = 1; k <= length; ++k) {
    uint8_t digit = field[k - 1] & 0x0F;
    if (digit > 9) return false;
    row[k] = negative ? static_cast<uint8_t>(9 - digit) : digit;
  }
  return true;
}

}  // namespace

// Fields that are no valid number (left to us: their sum would be undefined)
// leave the held field as it is.
void add_packed(uint8_t* held, const uint8_t* added, uint16_t length) {
  if (length == 0 || length > kLongestPackedField) return;
  uint8_t a[kMaxRow];
  uint8_t b[kMaxRow];
  if (!packed_row(held, length, a) || !packed_row(added, length, b)) return;
  int n = 2 * length;
  add_rows(a, b, n);
  bool negative = a[0] >= 8;  // 0 or 1 positive, 8 or 9 negative (1 and 8 after an overflow)
  for (int k = 1; k < n; ++k) set_nibble(held, k - 1, negative ? static_cast<uint8_t>(9 - a[k]) : a[k]);
  set_nibble(held, n - 1, negative ? 0xD : 0xC);
}

void add_zoned(uint8_t* held, const uint8_t* added, uint16_t length) {
  if (length == 0 || length > kLongestZonedField) return;
  uint8_t a[kLongestZonedField + 1];
  uint8_t b[kLongestZonedField + 1];
  if (!zoned_row(held, length, a) || !zoned_row(added, length, b)) return;
  uint8_t held_zone = held[length - 1] >> 4;
  uint8_t added_zone = added[length - 1] >> 4;
  bool held_negative = a[0] == 9;
  add_rows(a, b, length + 1);
  bool negative = a[0] >= 8;
  uint8_t digit_zone = static_cast<uint8_t>(added[0] & 0xF0);
  for (int k = 1; k <= length; ++k) {
    held[k - 1] = static_cast<uint8_t>(digit_zone | (negative ? 9 - a[k] : a[k]));
  }
  uint8_t sign_zone = negative == held_negative ? held_zone : added_zone;
  held[length - 1] = static_cast<uint8_t>((sign_zone << 4) | (held[length - 1] & 0x0F));
}

void add_number_text(uint8_t* held, const uint8_t* added, uint16_t length) {
  if (length == 0 || length > kLongestNumberTextField) return;
  bool ebcdic = is_ebcdic_number_start(held[0]);
  uint8_t overflow = ebcdic ? 0x5C : '*';
  uint8_t point = ebcdic ? 0x4B : '.';
  // An overflow stays for the rest of the group.
  if (held[0] == '*' || held[0] == 0x5C) return;
  const void* first_point = std::memchr(held, point, length);
  int decimals = first_point == nullptr ? 0 : static_cast<int>(held + length - static_cast<const uint8_t*>(first_point) - 1);

  double sum = read_number_text(held, length, ebcdic) + read_number_text(added, length, ebcdic);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%*.*f", static_cast<int>(length), decimals, sum);
  if (n < 0) return;
  // Leading zeros may go ("0.25" in three places is ".25"); any other
  // character that does not fit is an overflow. A text too long for the
  // buffer is a number far too large for the field.
  int start = 0;
  while (n - start > length && start < static_cast<int>(sizeof text) - 1 && text[start] == '0') ++start;
  if (n - start > length) {
    std::memset(held, overflow, length);
    return;
  }
  uint8_t field[kLongestNumberTextField + 1];
  std::memcpy(field, text + start, length);
  field[length] = 0;
  if (ebcdic) encode_ebcdic(field);
  std::memcpy(held, field, length);
}

void add_sum_field(uint8_t sum_type, uint8_t* held, const uint8_t* added, uint16_t length) {
  switch (sum_type) {
    case SUM_BIN:
    case SUM_FIX:
      if (length <= kLongestBinaryField) add_binary_big_endian(held, added, length);
      break;
    case SUM_INT:
    case SUM_WOR:
      if (length <= kLongestBinaryField) add_binary_little_endian(held, added, length);
      break;
    case SUM_EEE:
    case SUM_FL:
      add_float(held, added, length);
      break;
    case SUM_PD:
      add_packed(held, added, length);
      break;
    case SUM_ZD:
      add_zoned(held, added, length);
      break;
    case SUM_NUM:
      add_number_text(held, added, length);
      break;
    default:
      break;
  }
}

}  // namespace engine
