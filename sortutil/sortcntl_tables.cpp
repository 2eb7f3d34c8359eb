// The SORTCNTL translator's tables: finding, filling and failing an entry.
#include "sortcntl_tables.h"

#include <algorithm>

#include "byte_order.h"

namespace sortutil::sortcntl {

void fail_validation(Pvltrix& p, std::string_view message) {
  if (p.state().has_error()) return;
  p.state().set_error_found(true);
  p.set_message(message);
}

std::span<char> sort_field_entry(SortcntlState& c, uint16_t e) {
  // Entry numbers are unsigned and start at 1, so 0 must be turned away before e - 1 is used as an
  // offset.
  if (e < 1 || e > kSortFieldEntries) return {};
  return std::span<char>(c.sort_field_table).subspan((e - 1) * kSortFieldEntrySize, kSortFieldEntrySize);
}

std::span<char> filling_field_entry(Pvltrix& p) {
  std::span<char> entry = sort_field_entry(p.state().cntl, p.state().cntl.entry);
  if (entry.empty()) fail_validation(p, kTooManyFields);
  return entry;
}

std::span<const char> sum_field_entries(const SortcntlState& c) {
  const std::size_t first = std::min<std::size_t>(c.sort_field_count, kSortFieldEntries);
  // Keeps last from falling below first, as the unsigned difference would wrap. With 3 keys and
  // sum_last_entry 5 the span covers entries 4 and 5; with sum_last_entry 2 it is empty.
  const std::size_t last = std::max<std::size_t>(c.sum_last_entry, first);
  return std::span<const char>(c.sort_field_table)
      .subspan(first * kSortFieldEntrySize, (last - first) * kSortFieldEntrySize);
}

std::span<char> condition_entry(SortcntlState& c, uint16_t i) {
  if (i < 1 || i > kConditionEntries) return {};
  return std::span<char>(c.condition_table).subspan((i - 1) * kConditionEntrySize, kConditionEntrySize);
}

std::span<char> filling_condition_entry(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  // Tested against the room, not the table: condition_entry alone would hand out entry 21, which
  // has to keep its zeros.
  if (c.condition_number > kConditionRoom) {
    fail_validation(p, kTooManyFields);
    return {};
  }
  return condition_entry(c, c.condition_number);
}

uint16_t value_length(std::span<const char> entry) {
  // Reads without a size check, so the entry must not be empty, unlike in set_value_length.
  return common::load_u16_le(reinterpret_cast<const uint8_t*>(entry.data() + kConditionValueLength));
}
void set_value_length(std::span<char> entry, uint16_t length) {
  if (!entry.empty()) common::store_u16_le(reinterpret_cast<uint8_t*>(entry.data() + kConditionValueLength), length);
}

void store(std::span<char> entry, std::size_t offset, std::string_view chars) {
  // The bound is the whole entry, not the field: callers must pass text of the field's width, or
  // it runs into the next field.
  if (entry.size() >= offset + chars.size()) std::copy(chars.begin(), chars.end(), entry.begin() + offset);
}

}  // namespace sortutil::sortcntl
