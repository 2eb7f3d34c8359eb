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

}  // namespace

bool Engine::parse_conditions() {
  // The list's own errors carry the INCL status once an INCL statement has
  // been read, also when the failing list belongs to a later OMIT.
  const uint16_t list_status = conflict[FLAG_INCL] ? argument_status(3) : argument_status(6);
  const WordTables& words = variant_.tables();
  const bool earlier = variant_.earlier();

  conditions.clear();
  uint16_t i = 0;  // the record being filled
  int depth = 0;   // open parentheses; may go below 0 on a stray ")"

  // An operator stack that would overflow (a list nested more deeply than the
  // stack holds) is refused as a list with too many entries.
  auto push = [this](uint8_t byte) { return push_condition_stack(byte) || fail(STATUS_TOO_MANY_ENTRIES); };
  auto drop = [this](int n) {
    uint8_t byte = 0;
    while (n-- > 0) pop_condition_stack(&byte);
  };

  for (;;) {
    // Operand start: opening parentheses, then one comparison in record i.
    while (expect_open_paren()) {
      ++depth;
      if (!push(kOpenMarker)) return false;
    }
    Condition& c = conditions.entries[i];
    c = Condition{};
    if (!read_token(*this)) return fail(list_status);
    bool delimited = false;
    if (!take_field_position(*this, &c.position, &delimited)) return false;
    if (delimited) {
      c.length = kLengthDelimited;
    } else {
      if (!read_token(*this)) return fail(STATUS_BAD_LENGTH);
      c.length = token_number16();  // 0: the delimited field numbered by the position
    }
    if (!read_token(*this) || !lookup_in(words.key_types)) return fail(STATUS_BAD_TYPE);
    c.key_type = static_cast<uint8_t>(entry_index);
    if (!read_token(*this) || !lookup_in(words.operators)) return fail(STATUS_BAD_OPERATOR);
    if (entry_index == OP_CO && c.key_type != KEY_CHA && c.key_type != KEY_ALP) return fail(STATUS_BAD_OPERATOR);
    c.op = static_cast<uint8_t>(entry_index);

    if (!read_token(*this)) return fail(STATUS_BAD_CONSTANT);
    // The earlier level has no second field: every value is a constant.
    if (token_is_quoted() || earlier) {
      if (token_length > kMaxValueLength) return fail(STATUS_BAD_CONSTANT);
      switch (take_constant(*this, c.value, &c.value_length)) {
        case ConstantForm::bad_hex: return fail(STATUS_BAD_CONSTANT);
        case ConstantForm::text:
          if (!value_converter(c.key_type)(c.value, c.length)) return fail(STATUS_BAD_CONSTANT);
          break;
        default: break;
      }
    } else {
      // An unquoted value names a second field of the same record.
      if (!take_field_position(*this, &c.second_position, &delimited)) return false;
      if (delimited) {
        c.second_length = kLengthDelimited;
      } else {
        if (!read_token(*this)) return fail(STATUS_BAD_LENGTH);
        c.second_length = token_number16();
      }
    }

    // Operand end, repeated for every group a ")" closes.
    for (;;) {
      if (!push(kOperandMarker)) return false;
      int below = stack_entry_below(*this, 1);
      if (below == CONNECTOR_AND || below == CONNECTOR_OR) {
        if (++i >= kMaxConditions) return fail(STATUS_TOO_MANY_ENTRIES);
        conditions.entries[i] = Condition{};
        conditions.entries[i].kind = static_cast<uint8_t>(below);
        drop(2);  // the operand marker and the connector
      }
      if (!expect_close_paren()) break;
      --depth;
      if (!push(kCloseMarker)) return false;
      if (stack_entry_below(*this, 2) != kOpenMarker) return fail(list_status);
      drop(3);  // ")", the operand marker, "("
      if (depth > 0) continue;  // the group counts as one operand
      if (expect_close_paren()) return fail(list_status);
      conditions.count = static_cast<uint16_t>(i + 1);
      return succeed();
    }

    // A connector, then the next operand in the next record.
    if (!read_token(*this)) return fail(STATUS_TOO_MANY_ENTRIES);
    if (!lookup_in(words.connectors)) return fail(STATUS_BAD_CONNECTOR);
    if (!push(static_cast<uint8_t>(entry_index))) return false;
    if (++i >= kMaxConditions) return fail(STATUS_TOO_MANY_ENTRIES);
  }
}

}  // namespace engine
