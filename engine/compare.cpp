// Key types, field location and record comparison: how a key or condition
// field is found in a record, how two fields compare under each of the 19 key
// types, the record comparator of the run sort and the merge, and the
// condition operators.
//
// Every compare reads only the bytes of the two fields it is given. A field
// never reaches outside its record: a fixed-position field that runs past the
// record's end is cut there, and one that starts beyond it is empty.
#include <cmath>
#include <cstring>

#include "engine.h"
#include "ieee_fields.h"
#include "numeric_text.h"

namespace engine {

namespace {

CompareResult result_of(int difference) {
  return difference > 0 ? COMPARE_FIRST_GREATER : (difference < 0 ? COMPARE_FIRST_LESS : COMPARE_EQUAL);
}

CompareResult inverted(CompareResult r) {
  return r == COMPARE_FIRST_GREATER ? COMPARE_FIRST_LESS : (r == COMPARE_FIRST_LESS ? COMPARE_FIRST_GREATER : r);
}

int compare_bytes(const uint8_t* first, const uint8_t* second, uint16_t count) {
  return count == 0 ? 0 : std::memcmp(first, second, count);
}

int compare_bytes_from_end(const uint8_t* first, const uint8_t* second, uint16_t count) {
  for (uint16_t i = count; i > 0; --i) {
    if (first[i - 1] != second[i - 1]) return first[i - 1] - second[i - 1];
  }
  return 0;
}

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// ----- character types: the two field lengths -----

CompareResult compare_character(const CompareOperands& o) {
  uint16_t n = o.first_length < o.second_length ? o.first_length : o.second_length;
  int c = compare_bytes(o.first, o.second, n);
  if (c != 0) return result_of(c);
  return result_of(static_cast<int>(o.first_length) - static_cast<int>(o.second_length));
}

CompareResult compare_alphabetic(const CompareOperands& o) {
  uint16_t n = o.first_length < o.second_length ? o.first_length : o.second_length;
  for (uint16_t i = 0; i < n; ++i) {
    uint8_t a = upper(o.first[i]);
    uint8_t b = upper(o.second[i]);
    if (a != b) return result_of(a - b);
  }
  return result_of(static_cast<int>(o.first_length) - static_cast<int>(o.second_length));
}

CompareResult compare_alternate(const CompareOperands& o, const uint8_t* weights) {
  uint16_t i = 0;
  uint16_t j = 0;
  for (;;) {
    while (i < o.first_length && weights[o.first[i]] == 0) ++i;
    while (j < o.second_length && weights[o.second[j]] == 0) ++j;
    if (i == o.first_length || j == o.second_length) break;
    uint8_t a = weights[o.first[i]];
    uint8_t b = weights[o.second[j]];
    if (a != b) return result_of(a - b);
    ++i;
    ++j;
  }
  // The weight-0 characters at the ends are already passed over on both sides.
  if (i < o.first_length) return COMPARE_FIRST_GREATER;
  if (j < o.second_length) return COMPARE_FIRST_LESS;
  return COMPARE_EQUAL;
}

// Floating-point values compare as numbers; a NaN sorts after every number
// (and equals another NaN), so that the order stays consistent.
template <class T>
CompareResult compare_values(T a, T b) {
  bool a_nan = std::isnan(a);
  bool b_nan = std::isnan(b);
  if (a_nan || b_nan) return a_nan == b_nan ? COMPARE_EQUAL : (a_nan ? COMPARE_FIRST_GREATER : COMPARE_FIRST_LESS);
  return a < b ? COMPARE_FIRST_LESS : (a > b ? COMPARE_FIRST_GREATER : COMPARE_EQUAL);
}

CompareResult compare_numeric_text(const CompareOperands& o, bool ebcdic_allowed) {
  bool ebcdic = ebcdic_allowed && (o.first_length == 0 || is_ebcdic_number_start(o.first[0]));
  return compare_values(read_number_text(o.first, o.first_length, ebcdic),
                        read_number_text(o.second, o.second_length, ebcdic));
}

// ----- numeric types: L bytes of each field -----

// The sign rule shared by PD, SLI, T and STS: a negative field is less than a
// non-negative one, two negative fields compare inverted.
CompareResult by_sign(bool first_negative, bool second_negative, int byte_difference) {
  if (first_negative != second_negative) return first_negative ? COMPARE_FIRST_LESS : COMPARE_FIRST_GREATER;
  CompareResult r = result_of(byte_difference);
  return first_negative ? inverted(r) : r;
}

// BIN (and SP, DP, which have no rule of their own: their bytes compare unsigned).
CompareResult compare_unsigned_big_endian(const uint8_t* a, const uint8_t* b, uint16_t n) {
  return result_of(compare_bytes(a, b, n));
}

// W: the last byte is the most significant.
CompareResult compare_unsigned_little_endian(const uint8_t* a, const uint8_t* b, uint16_t n) {
  return result_of(compare_bytes_from_end(a, b, n));
}

// FI: two's complement, most significant byte first.
CompareResult compare_signed_big_endian(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  if ((a[0] ^ b[0]) & 0x80) return (a[0] & 0x80) ? COMPARE_FIRST_LESS : COMPARE_FIRST_GREATER;
  return result_of(compare_bytes(a, b, n));
}

// INT: two's complement, least significant byte first.
CompareResult compare_signed_little_endian(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  if ((a[n - 1] ^ b[n - 1]) & 0x80) return (a[n - 1] & 0x80) ? COMPARE_FIRST_LESS : COMPARE_FIRST_GREATER;
  return result_of(compare_bytes_from_end(a, b, n));
}

// PD: the low four bits of the last byte are the sign, 0xD negative.
CompareResult compare_packed(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  return by_sign((a[n - 1] & 0x0F) == 0xD, (b[n - 1] & 0x0F) == 0xD, compare_bytes(a, b, n));
}

// SLI: the high four bits of the first byte are the sign, 4 or 7 negative.
CompareResult compare_leading_sign(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  auto negative = [](uint8_t c) { return (c >> 4) == 0x4 || (c >> 4) == 0x7; };
  return by_sign(negative(a[0]), negative(b[0]), compare_bytes(a, b, n));
}

// T, STS: a last byte "-" is the sign, and is not compared.
CompareResult compare_trailing_sign(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  return by_sign(a[n - 1] == '-', b[n - 1] == '-', compare_bytes(a, b, static_cast<uint16_t>(n - 1)));
}

// ZD, STI: the high four bits of the last byte, in three sign classes.
CompareResult compare_zoned(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 0) return COMPARE_EQUAL;
  CompareResult bytes = result_of(compare_bytes(a, b, n));
  ZoneSign first = zone_sign(a[n - 1] >> 4);
  ZoneSign second = zone_sign(b[n - 1] >> 4);
  if (first == ZoneSign::negative) return second == ZoneSign::negative ? inverted(bytes) : COMPARE_FIRST_LESS;
  if (first == ZoneSign::positive) return second == ZoneSign::positive ? bytes : COMPARE_FIRST_GREATER;
  return inverted(bytes);
}

// E, FL: single precision in 4 bytes, double in 8; any other length is
// always first greater.
CompareResult compare_float(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (n == 4) return compare_values(load_float_le(a), load_float_le(b));
  if (n == 8) return compare_values(load_double_le(a), load_double_le(b));
  return COMPARE_FIRST_GREATER;
}

CompareResult compare_numeric(uint8_t key_type, const uint8_t* a, const uint8_t* b, uint16_t n) {
  switch (key_type) {
    case KEY_W: return compare_unsigned_little_endian(a, b, n);
    case KEY_FI: return compare_signed_big_endian(a, b, n);
    case KEY_INT: return compare_signed_little_endian(a, b, n);
    case KEY_PD: return compare_packed(a, b, n);
    case KEY_SLI: return compare_leading_sign(a, b, n);
    case KEY_T:
    case KEY_STS: return compare_trailing_sign(a, b, n);
    case KEY_ZD:
    case KEY_STI: return compare_zoned(a, b, n);
    case KEY_E:
    case KEY_FL: return compare_float(a, b, n);
    default: return compare_unsigned_big_endian(a, b, n);  // BIN, SP, DP
  }
}

// The types that compare a work length of bytes rather than two field lengths.
bool uses_work_length(uint8_t key_type) {
  return key_type != KEY_CHA && key_type != KEY_SU && key_type != KEY_ALP && key_type != KEY_ALT &&
         key_type != KEY_NUM && key_type < 19;
}

// "#n" fields: the split area is cut at the delimiter; a field that opens
// with a double quote runs to the closing one.

// Steps past one field and the delimiter after it; null when the area ends
// before the delimiter.
const uint8_t* skip_delimited_field(const uint8_t* p, const uint8_t* end, uint8_t delimiter) {
  if (p < end && *p == '"') {
    const void* close = std::memchr(p + 1, '"', static_cast<size_t>(end - (p + 1)));
    p = close != nullptr ? static_cast<const uint8_t*>(close) + 1 : end;
  }
  while (p < end && *p != delimiter) ++p;
  return p < end ? p + 1 : nullptr;
}

// The bytes from p up to the terminator, or up to the end of the area.
uint16_t measure_field(const uint8_t* p, const uint8_t* end, uint8_t terminator) {
  const void* found = p < end ? std::memchr(p, terminator, static_cast<size_t>(end - p)) : nullptr;
  const uint8_t* q = found != nullptr ? static_cast<const uint8_t*>(found) : end;
  return static_cast<uint16_t>(q - p);
}

// The n-th field of the record without its last `tail` bytes. False when the
// area ends before field n begins (the field is then empty).
bool locate_delimited(const uint8_t* record, uint16_t record_length, uint16_t n, uint8_t delimiter,
                      uint16_t tail, FieldRef* field) {
  const uint8_t* p = record;
  const uint8_t* end = record + (record_length > tail ? record_length - tail : 0);
  for (uint16_t k = 1; k < n; ++k) {
    p = skip_delimited_field(p, end, delimiter);
    if (p == nullptr) {
      *field = {end, 0};
      return false;
    }
  }
  uint8_t stop = delimiter;
  if (p < end && *p == '"') {
    ++p;
    stop = '"';
  }
  *field = {p, measure_field(p, end, stop)};
  return true;
}

// A field of `length` bytes at `offset` in the record, cut at its end.
inline FieldRef fixed_field(const uint8_t* record, uint16_t record_length, int32_t offset, uint32_t length) {
  if (offset < 0) offset = 0;  // position 0 never comes from the statements; it reads from the first byte
  if (offset >= record_length) return {record + record_length, 0};
  uint32_t room = static_cast<uint32_t>(record_length - offset);
  return {record + offset, static_cast<uint16_t>(length < room ? length : room)};
}

}  // namespace

bool Engine::locate_field(const uint8_t* record, uint16_t record_length, uint16_t position, uint16_t length_code,
                          FieldRef* field) const {
  if (length_code == kLengthDelimited) {
    // A text record's CR LF is not split; the earlier level leaves out only
    // the last byte.
    return locate_delimited(record, record_length, position, field_delimiter, variant_.earlier() ? 1 : 2, field);
  }
  int32_t offset = static_cast<int32_t>(position) - 1 +
                   (format_index == FORMAT_VS ? 2 : static_cast<int32_t>(record_prefix_size));
  if (length_code == kLengthToNul && !variant_.earlier()) {
    *field = fixed_field(record, record_length, offset, record_length);
    const void* nul = field->length == 0 ? nullptr : std::memchr(field->start, 0, field->length);
    if (nul != nullptr) field->length = static_cast<uint16_t>(static_cast<const uint8_t*>(nul) - field->start);
    return true;
  }
  *field = fixed_field(record, record_length, offset, length_code);
  return true;
}

CompareResult Engine::compare_key_type(uint8_t key_type, const CompareOperands& o) const {
  switch (key_type) {
    case KEY_CHA:
    case KEY_SU:
      return compare_character(o);
    case KEY_ALP:
      return compare_alphabetic(o);
    case KEY_ALT:
      return compare_alternate(o, alt_weights);
    case KEY_NUM:
      return compare_numeric_text(o, !variant_.earlier());
    default:
      break;
  }
  if (key_type >= 19) return compare_character(o);
  // A field with fewer bytes than the work length cannot be read as a number
  // of that length: the field with fewer bytes is the lesser one, and two
  // fields of the same shortfall compare over the bytes they have.
  uint16_t n1 = o.first_length < o.work_length ? o.first_length : o.work_length;
  uint16_t n2 = o.second_length < o.work_length ? o.second_length : o.work_length;
  if (n1 != n2) return n1 < n2 ? COMPARE_FIRST_LESS : COMPARE_FIRST_GREATER;
  return compare_numeric(key_type, o.first, o.second, n1);
}

int Engine::compare_records(const RecordDescriptor& a, const RecordDescriptor& b) const {
  const int32_t prefix = format_index == FORMAT_VS ? 2 : static_cast<int32_t>(record_prefix_size);
  const bool z_length = !variant_.earlier();
  for (uint16_t k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.entries[k];
    FieldRef fa;
    FieldRef fb;
    if (key.length != kLengthDelimited && !(z_length && key.length == kLengthToNul)) {
      int32_t offset = static_cast<int32_t>(key.position) - 1 + prefix;
      fa = fixed_field(a.record, a.length, offset, key.length);
      fb = fixed_field(b.record, b.length, offset, key.length);
    } else {
      locate_field(a.record, a.length, key.position, key.length, &fa);
      locate_field(b.record, b.length, key.position, key.length, &fb);
    }
    CompareResult r;
    if (fa.length != fb.length && uses_work_length(key.key_type)) {
      // Keys of unequal length under a type that reads a work length (a key
      // cut by a short record, delimited fields): the shorter first, whichever
      // record comes first in the call, so that the order is the same both
      // ways round.
      r = fa.length < fb.length ? COMPARE_FIRST_LESS : COMPARE_FIRST_GREATER;
    } else {
      r = compare_key_type(key.key_type, {fa.start, fa.length, fb.start, fb.length, fb.length});
    }
    if (r == COMPARE_EQUAL) continue;
    return ((r == COMPARE_FIRST_GREATER) != (key.order != 0)) ? 1 : -1;
  }
  // Equal keys keep the input order.
  return sequence_order(a.sequence, b.sequence);
}

namespace {

// CO for CHA: the value's bytes against the field's, as a bounded string
// compare reads them (a NUL met on both sides at once ends it as equal).
bool bounded_string_equal(const uint8_t* value, const uint8_t* field, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (value[i] != field[i]) return false;
    if (value[i] == 0) return true;
  }
  return true;
}

// "*" in the value matches any character; letters match in either case.
int compare_with_wildcards(const uint8_t* value, const uint8_t* field, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (value[i] == '*' || value[i] == field[i]) continue;
    if (upper(value[i]) >= 'A' && upper(value[i]) <= 'Z' && upper(value[i]) == upper(field[i])) continue;
    return value[i] - field[i];
  }
  return 0;
}

bool operator_contains(uint8_t key_type, const CompareOperands& o) {
  if (key_type != KEY_CHA && key_type != KEY_ALP) return false;
  if (o.second_length < o.first_length) return false;
  uint16_t d = static_cast<uint16_t>(o.second_length - o.first_length);
  for (uint32_t k = 0; k <= d; ++k) {
    bool match = key_type == KEY_CHA ? bounded_string_equal(o.first, o.second + k, o.first_length)
                                     : compare_with_wildcards(o.first, o.second + k, o.first_length) == 0;
    if (match) return true;
  }
  return false;
}

// The other predicates read the type compare of the comparand (first) with
// the record field (second): GT is true when the field is greater, so when
// the comparand is the lesser.
bool operator_equal(CompareResult r) { return r == COMPARE_EQUAL; }
bool operator_not_equal(CompareResult r) { return r != COMPARE_EQUAL; }
bool operator_greater(CompareResult r) { return r == COMPARE_FIRST_LESS; }
bool operator_greater_equal(CompareResult r) { return r != COMPARE_FIRST_GREATER; }
bool operator_less(CompareResult r) { return r == COMPARE_FIRST_GREATER; }
bool operator_less_equal(CompareResult r) { return r != COMPARE_FIRST_LESS; }

}  // namespace

bool Engine::evaluate_operator(uint8_t op, uint8_t key_type, const CompareOperands& operands) const {
  if (op == OP_CO) return operator_contains(key_type, operands);
  CompareResult r = compare_key_type(key_type, operands);
  switch (op) {
    case OP_EQ: return operator_equal(r);
    case OP_NE: return operator_not_equal(r);
    case OP_GT: return operator_greater(r);
    case OP_GE: return operator_greater_equal(r);
    case OP_LT: return operator_less(r);
    case OP_LE: return operator_less_equal(r);
    default: return false;
  }
}

uint16_t Engine::work_length_of(uint16_t length_code, const FieldRef& field) {
  return length_code == kLengthDelimited || length_code == kLengthToNul ? field.length : length_code;
}

CompareOperands Engine::constant_operands(const Condition& c, const FieldRef& field) {
  // The character types and NUM compare the value as long as it was written.
  // The others read the field's length of bytes from the value buffer, where
  // a converted number (written with fewer characters than it has bytes)
  // stands; the buffer's size bounds that read. The work length is the
  // field's length as the condition gives it, so that a field cut short by
  // the record's end compares as the lesser.
  bool by_value_length = !uses_work_length(c.key_type);
  uint16_t value_bytes = by_value_length ? c.value_length : static_cast<uint16_t>(sizeof(c.value));
  return {c.value, value_bytes, field.start, field.length, work_length_of(c.length, field)};
}

}  // namespace engine
