// The SORT/MERGE and SUM field lists of the SORTCNTL translation: each list
// is parsed column by column from two columns after its '=' by a small state
// machine over its parts, filling one SortFieldTable entry per field.
#include <algorithm>

#include "sortcntl_scan.h"
#include "sortcntl_tables.h"

namespace sortutil {
namespace sortcntl {
namespace {

// ')' ending an order (field list) or a length or format (SUM list): what
// follows it decides whether the list goes on. The entry is stored unless the
// data set ends where a continuation record was due.
bool field_list_end(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  if (column(c, c.scan_position) != ')') return true;
  if (column(c, c.scan_position + 1) != ',') {
    c.list_done = true;
    return true;
  }
  if (column(c, c.scan_position + 2) == ' ') {
    // The statement goes on in the next record, if only with its FORMAT=.
    if (!read_continuation(p)) {
      c.list_done = true;
      return false;
    }
    c.need_next_record = false;
    take_work_copy(p);
    c.list_done = true;
    return true;
  }
  // Another option follows on this record: the scan goes on after the ')'.
  take_work_copy(p);
  return true;
}

// A field list begins two columns after the first '=' of its record, so
// that the character after '=' (normally '(') is skipped whatever it is; at
// column 79 when the record has no '='.
void begin_list_at_equals(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  begin_list(p);
  c.need_next_record = false;
  auto eq = std::find(c.work_copy.begin(), c.work_copy.end(), '=');
  c.scan_position = eq == c.work_copy.end() ? 79 : static_cast<uint16_t>(eq - c.work_copy.begin() + 3);
}

// A part that ends at its ',': the characters before it are collected into
// `token`; at the ',' `take` stores them and the list goes on with `next`.
template <typename Take>
Scan read_up_to_comma(SortcntlState& c, char ch, std::array<char, 8>& token, ListPart next, Take take) {
  if (ch == ',') {
    take();
    next_part(c, next);
  } else {
    collect(token, c.token_index, ch);
  }
  ++c.scan_position;
  return Scan::go_on;
}

// The position of a SORT/MERGE or SUM field, up to its ','.
Scan read_field_position(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  return read_up_to_comma(c, ch, c.token, ListPart::length, [&] {
    p.normalise_number();
    store_position(p, filling_field_entry(p), kFieldPosition);
  });
}

// The next free SortFieldTable entry; past the table it stays where the
// room ends (the field was read but not stored).
void next_field_entry(SortcntlState& c) {
  if (c.entry <= kSortFieldEntries) ++c.entry;
}

// The length of a SORT/MERGE field, up to its ','.
Scan read_sort_field_length(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  return read_up_to_comma(c, ch, c.token, ListPart::format, [&] {
    p.normalise_number();
    store(filling_field_entry(p), kFieldLength, token_text(c.token, 5, 3));
  });
}

// The format of a SORT/MERGE field, only when it begins with one of the
// format letters; otherwise the same character is read as the order.
Scan read_sort_field_format(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (c.token_index == 1 && !is_format_letter(ch)) {
    next_part(c, ListPart::order);
    return Scan::go_on;
  }
  return read_up_to_comma(c, ch, c.format_token, ListPart::order,
                          [&] { store(filling_field_entry(p), kFieldFormat, token_text(c.format_token, 0, 2)); });
}

// A character of a part that ends at a ',' or ')' goes into `token`; false,
// with nothing collected, at that ',' or ')'.
bool collected_before_end_mark(SortcntlState& c, std::array<char, 8>& token, char ch) {
  if (ch == ',' || ch == ')') return false;
  collect(token, c.token_index, ch);
  ++c.scan_position;
  return true;
}

// The order of a SORT/MERGE field, up to the ',' or ')' after it, which
// stores the entry.
Scan read_sort_field_order(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (collected_before_end_mark(c, c.format_token, ch)) return Scan::go_on;
  const char order = c.format_token[0];
  const uint16_t after = static_cast<uint16_t>(c.scan_position + 1);
  if (!field_list_end(p)) return Scan::step_done;  // the data set ended where the list was to go on
  store(filling_field_entry(p), kFieldOrder, std::string_view(&order, 1));
  next_field_entry(c);
  next_part(c, ListPart::position);
  c.scan_position = after;
  return Scan::step_done;
}

// The length of a SUM field, up to the ',' or ')' after it; a ')' may end
// the list.
Scan read_sum_field_length(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (collected_before_end_mark(c, c.token, ch)) return Scan::go_on;
  p.check_list_end();
  p.normalise_number();
  store(filling_field_entry(p), kFieldLength, token_text(c.token, 5, 3));
  next_part(c, ListPart::format);
  ++c.scan_position;
  if (!c.list_done) return Scan::go_on;
  next_field_entry(c);
  return Scan::step_done;
}

// The format of a SUM field, only when it begins with one of the format
// letters; otherwise the character starts the next field.
Scan read_sum_field_format(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (c.token_index == 1 && !is_format_letter(ch)) {
    next_field_entry(c);
    next_part(c, ListPart::position);
    return Scan::step_done;
  }
  if (collected_before_end_mark(c, c.format_token, ch)) return Scan::go_on;
  const char format[2] = {c.format_token[0], ' '};
  p.check_list_end();
  store(filling_field_entry(p), kFieldFormat, std::string_view(format, 2));
  next_field_entry(c);
  next_part(c, ListPart::position);
  ++c.scan_position;
  return Scan::step_done;
}

// The readers of the two field lists. In both, the end of the data set drops
// the field being read (its entry is not counted), and a token broken by the
// end of a record is collected again from the next record's first column.
constexpr PartReader kFieldReaders[] = {read_field_position, read_sort_field_length, read_sort_field_format,
                                        read_sort_field_order};
constexpr ListSyntax kFieldList{kFieldReaders, &SortcntlState::list_done, false};
constexpr PartReader kSumReaders[] = {read_field_position, read_sum_field_length, read_sum_field_format};
constexpr ListSyntax kSumList{kSumReaders, &SortcntlState::list_done, false};

}  // namespace
}  // namespace sortcntl

using namespace sortcntl;

void Pvltrix::check_list_end() { field_list_end(*this); }

// ------------------------------------------------- SORT/MERGE field list

void Pvltrix::start_field_list() {
  SortcntlState& c = s_.cntl;
  c.entry = 1;
  c.sort_field_table.fill('0');
  begin_list_at_equals(*this);
  while (!c.list_done) parse_field_list_step();
}

void Pvltrix::parse_field_list_step() { read_list_step(*this, kFieldList); }

// --------------------------------------------------------- SUM field list

void Pvltrix::start_sum_list() {
  SortcntlState& c = s_.cntl;
  // SUM fields follow the SORT/MERGE fields. Their entries are kept (not
  // cleared), so that a re-emission after a later FORMAT= still has them; a
  // SUM statement before any SORT or MERGE one starts at entry 1, and a
  // second SUM statement takes the place of the first one's fields.
  c.entry = static_cast<uint16_t>(std::min<std::size_t>(c.sort_field_count, kSortFieldEntries) + 1);
  if (c.entry <= kSortFieldEntries)
    std::fill(c.sort_field_table.begin() + (c.entry - 1) * kSortFieldEntrySize, c.sort_field_table.end(), '0');
  begin_list_at_equals(*this);
  while (!c.list_done) parse_sum_list_step();
}

void Pvltrix::parse_sum_list_step() { read_list_step(*this, kSumList); }

}  // namespace sortutil
