// The SORTCNTL translator's tables: the layout of a SortFieldTable and a
// ConditionTable entry, how the lists find and fill them, and how a fault
// met while translating fails the validation.
//
// What the tables and texts have no room for is never stored: the first such
// statement fails the validation with a message of its own (like a condition
// format other than CH does), so that a shortened list never reaches the
// engine as if it were the whole one. An entry outside a table is an empty
// span, and storing into one writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pvltrix.h"

namespace sortutil::sortcntl {

// SortFieldEntry: position 5, length 3, format 2, order 1; where each begins.
enum SortFieldOffset : std::size_t { kFieldPosition = 0, kFieldLength = 5, kFieldFormat = 8, kFieldOrder = 10 };

// ConditionEntry: position 5, length 3, format 2, operator 2, value 20, value
// length (16-bit native: characters stored + 1), connector 8, 2 unused.
enum ConditionOffset : std::size_t {
  kConditionPosition = 0, kConditionLength = 5, kConditionFormat = 8, kConditionOperator = 10,
  kConditionValue = 12, kConditionValueLength = 32, kConditionConnector = 34,
};
inline constexpr std::size_t kValueWidth = 20;
inline constexpr std::size_t kConnectorWidth = 8;
// Conditions are stored in entries 1-20; entry 21 keeps its '0' characters,
// so its position "00000" ends the emission of a list that filled the 20.
inline constexpr uint16_t kConditionRoom = 20;

inline constexpr std::string_view kSyntaxError = "INCLUDE/OMIT SYNTAX ERROR";
// The engine's own message for this fault (its status 206).
inline constexpr std::string_view kTooManyFields = "TOO MANY CONTROL FIELDS  ";

// The first failing check of a validation sets the message; later ones leave
// it. No field is flagged: the statements stand in no field of the panel.
void fail_validation(Pvltrix& p, std::string_view message);

// Entry e (from 1) of the SortFieldTable; empty outside the table.
std::span<char> sort_field_entry(SortcntlState& c, uint16_t e);
// The entry the field list is filling; a field past the table's room fails
// the validation with kTooManyFields and is read but not stored.
std::span<char> filling_field_entry(Pvltrix& p);
// The SUM fields of the table: the entries after the n keys, up to the last
// one the SUM list filled.
std::span<const char> sum_field_entries(const SortcntlState& c);

// Entry i (from 1) of the ConditionTable; empty outside the table.
std::span<char> condition_entry(SortcntlState& c, uint16_t i);
// The entry of the condition being read; one past the room of 20 fails the
// validation with kTooManyFields.
std::span<char> filling_condition_entry(Pvltrix& p);
uint16_t value_length(std::span<const char> entry);
void set_value_length(std::span<char> entry, uint16_t length);

// The characters into the entry at offset; nothing when the entry is empty.
void store(std::span<char> entry, std::size_t offset, std::string_view chars);

}  // namespace sortutil::sortcntl
