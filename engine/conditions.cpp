// INCL and OMIT condition lists and their constants.
//
// A list such as (1,2,CHA,EQ,'NY',AND,(10,4,BIN,GT,'1000',OR,#3,CHA,EQ,#5))
// is parsed into Condition records in postfix order (AND and OR of equal
// precedence, left to right, parentheses grouping) with the operator stack;
// each constant is converted by its key type's value converter.
#include <bit>
#include <cstdlib>

#include "byte_order.h"
#include "arguments.h"
#include "constants.h"
#include "engine.h"

namespace engine {

using common::store_u16_le;
using common::store_u32_le;

using namespace args;

// ----- value converters -----

namespace {

// The decimal value of a text, as the C library's text-to-integer conversion
// reads it (leading blanks, sign, digits), wrapped to the width it is stored in.
int64_t decimal_value(const uint8_t* value) {
  return std::strtoll(reinterpret_cast<const char*>(value), nullptr, 10);
}

}  // namespace

bool accept_text_constant(uint8_t*, uint16_t) { return true; }

bool refuse_text_constant(uint8_t*, uint16_t) { return false; }

bool leave_constant(uint8_t*, uint16_t) { return true; }

bool convert_little_endian_constant(uint8_t* value, uint16_t field_length) {
  if (field_length == 2) {
    store_u16_le(value, static_cast<uint16_t>(decimal_value(value)));
    return true;
  }
  if (field_length == 4) {
    store_u32_le(value, static_cast<uint32_t>(decimal_value(value)));
    return true;
  }
  return false;
}

bool convert_big_endian_constant(uint8_t* value, uint16_t field_length) {
  if (!convert_little_endian_constant(value, field_length)) return false;
  reverse_bytes(value, field_length);
  return true;
}

bool convert_float_constant(uint8_t* value, uint16_t field_length) {
  if (field_length != 4 && field_length != 8) return true;  // the text stays
  double number = std::strtod(reinterpret_cast<const char*>(value), nullptr);
  if (field_length == 4) {
    store_u32_le(value, std::bit_cast<uint32_t>(static_cast<float>(number)));
  } else {
    uint64_t bits = std::bit_cast<uint64_t>(number);
    store_u32_le(value, static_cast<uint32_t>(bits));
    store_u32_le(value + 4, static_cast<uint32_t>(bits >> 32));
  }
  return true;
}

void reverse_bytes(uint8_t* buffer, uint16_t count) {
  for (uint16_t i = 0, j = count; i + 1 < j; ++i) {
    --j;
    uint8_t t = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = t;
  }
}

ValueConverter value_converter(uint8_t key_type) {
  switch (key_type) {
    case KEY_CHA:
    case KEY_ALP:
    case KEY_NUM:
      return accept_text_constant;
    case KEY_INT:
    case KEY_W:
      return convert_little_endian_constant;
    case KEY_BIN:
    case KEY_FI:
      return convert_big_endian_constant;
    case KEY_E:
    case KEY_FL:
      return convert_float_constant;
    case KEY_SP:
    case KEY_DP:
      return leave_constant;
    default:  // SU, SLI, STI, STS, ZD, T, PD, ALT
      return refuse_text_constant;
  }
}

// ----- the operator stack -----

// The stack fills from the top down: condition_stack_top == condition_stack_size
// is empty, 0 is full. Push and pop fail (without a status of their own) when
// the stack is full or empty; the caller chooses the status.
bool Engine::push_condition_stack(uint8_t byte) {
  if (condition_stack_top == 0) return fail();
  condition_stack[--condition_stack_top] = byte;
  return succeed();
}

bool Engine::pop_condition_stack(uint8_t* byte) {
  if (condition_stack_top >= condition_stack_size) return fail();
  *byte = condition_stack[condition_stack_top++];
  return succeed();
}

// ----- the condition list -----

namespace {

constexpr uint8_t kOpenMarker = '(';
constexpr uint8_t kCloseMarker = ')';
constexpr uint8_t kOperandMarker = 'c';

constexpr uint16_t kMaxValueLength = 50;

// The entry `depth` places below the top of the stack, or -1 when the stack
// holds no such entry.
int stack_entry_below(const Engine& e, int depth) {
  int at = e.condition_stack_top + depth;
  return at < e.condition_stack_size ? e.condition_stack[at] : -1;
}

// An operator stack that would overflow (a list nested more deeply than the
// stack holds) is refused as a list with too many entries.
bool push(Engine& e, uint8_t byte) { return e.push_condition_stack(byte) || e.fail(STATUS_TOO_MANY_ENTRIES); }

void drop(Engine& e, int n) {
  uint8_t byte = 0;
  while (n-- > 0) e.pop_condition_stack(&byte);
}

// Where the parse of one list stands, besides the operator stack.
struct ListParse {
  // The list's own errors carry the INCL status once an INCL statement has
  // been read, also when the failing list belongs to a later OMIT.
  uint16_t list_status;
  uint16_t record = 0;  // the record being filled
  int depth = 0;        // open parentheses; may go below 0 on a stray ")"
};

// What follows an operand that is complete.
enum class OperandEnd : uint8_t { connector, list_complete, failed };

// Operand start: the opening parentheses in front of a comparison.
bool open_groups(Engine& e, ListParse& list) {
  while (e.expect_open_paren()) {
    ++list.depth;
    if (!push(e, kOpenMarker)) return false;
  }
  return true;
}

// A field of the record: "#n", or a position and a length (a length of 0
// makes it the delimited field numbered by the position).
bool read_field(Engine& e, uint16_t* position, uint16_t* length) {
  bool delimited = false;
  if (!take_field_position(e, position, &delimited)) return false;
  if (delimited) {
    *length = kLengthDelimited;
    return true;
  }
  if (!read_token(e)) return e.fail(STATUS_BAD_LENGTH);
  *length = e.token_number16();
  return true;
}

// The comparand: a constant, converted for the key type, or, unquoted, a
// second field of the same record. The earlier level has no second field:
// every value is a constant.
bool read_comparand(Engine& e, Condition& c) {
  if (!read_token(e)) return e.fail(STATUS_BAD_CONSTANT);
  if (!e.token_is_quoted() && !e.variant().earlier()) return read_field(e, &c.second_position, &c.second_length);
  if (e.token_length > kMaxValueLength) return e.fail(STATUS_BAD_CONSTANT);
  switch (take_constant(e, c.value, &c.value_length)) {
    case ConstantForm::bad_hex: return e.fail(STATUS_BAD_CONSTANT);
    case ConstantForm::text: return value_converter(c.key_type)(c.value, c.length) || e.fail(STATUS_BAD_CONSTANT);
    default: return true;
  }
}

// One comparison into the record being filled: the field, the key type, the
// operator and the comparand.
bool read_comparison(Engine& e, const ListParse& list) {
  const WordTables& words = e.variant().tables();
  Condition& c = e.conditions.entries[list.record];
  c = Condition{};
  if (!read_token(e)) return e.fail(list.list_status);
  if (!read_field(e, &c.position, &c.length)) return false;
  if (!read_token(e) || !e.lookup_in(words.key_types)) return e.fail(STATUS_BAD_TYPE);
  c.key_type = static_cast<uint8_t>(e.entry_index);
  if (!read_token(e) || !e.lookup_in(words.operators)) return e.fail(STATUS_BAD_OPERATOR);
  if (e.entry_index == OP_CO && c.key_type != KEY_CHA && c.key_type != KEY_ALP) return e.fail(STATUS_BAD_OPERATOR);
  c.op = static_cast<uint8_t>(e.entry_index);
  return read_comparand(e, c);
}

// A connector waiting below the operand just completed becomes the next
// record, and leaves the stack with the operand's marker.
bool take_waiting_connector(Engine& e, ListParse& list) {
  const int below = stack_entry_below(e, 1);
  if (below != CONNECTOR_AND && below != CONNECTOR_OR) return true;
  if (++list.record >= kMaxConditions) return e.fail(STATUS_TOO_MANY_ENTRIES);
  Condition& connector = e.conditions.entries[list.record];
  connector = Condition{};
  connector.kind = static_cast<uint8_t>(below);
  drop(e, 2);  // the operand marker and the connector
  return true;
}

// A ")", which must close a group that a "(" opened.
bool close_group(Engine& e, ListParse& list) {
  --list.depth;
  if (!push(e, kCloseMarker)) return false;
  if (stack_entry_below(e, 2) != kOpenMarker) return e.fail(list.list_status);
  drop(e, 3);  // ")", the operand marker, "("
  return true;
}

// Operand end, repeated for every group a ")" closes, since a group counts
// as one operand. At depth 0 the list is complete, and no ")" may follow.
OperandEnd end_operand(Engine& e, ListParse& list) {
  for (;;) {
    if (!push(e, kOperandMarker) || !take_waiting_connector(e, list)) return OperandEnd::failed;
    if (!e.expect_close_paren()) return OperandEnd::connector;
    if (!close_group(e, list)) return OperandEnd::failed;
    if (list.depth > 0) continue;
    if (e.expect_close_paren()) {
      e.fail(list.list_status);
      return OperandEnd::failed;
    }
    return OperandEnd::list_complete;
  }
}

// A connector, pushed; the next operand goes into the next record.
bool read_connector(Engine& e, ListParse& list) {
  if (!read_token(e)) return e.fail(STATUS_TOO_MANY_ENTRIES);
  if (!e.lookup_in(e.variant().tables().connectors)) return e.fail(STATUS_BAD_CONNECTOR);
  if (!push(e, static_cast<uint8_t>(e.entry_index))) return false;
  if (++list.record >= kMaxConditions) return e.fail(STATUS_TOO_MANY_ENTRIES);
  return true;
}

}  // namespace

bool Engine::parse_conditions() {
  ListParse list{conflict[FLAG_INCL] ? argument_status(3) : argument_status(6)};
  conditions.clear();
  for (;;) {
    if (!open_groups(*this, list) || !read_comparison(*this, list)) return false;
    switch (end_operand(*this, list)) {
      case OperandEnd::failed: return false;
      case OperandEnd::list_complete:
        conditions.count = static_cast<uint16_t>(list.record + 1);
        return succeed();
      case OperandEnd::connector: break;
    }
    if (!read_connector(*this, list)) return false;
  }
}

}  // namespace engine
