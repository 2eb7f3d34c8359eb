// The INCLUDE/OMIT condition list of the SORTCNTL translation: the condition
// prefix, then the conditions column by column, each as position, length,
// format, operator, quoted value and connector, into the ConditionTable.
#include <algorithm>
#include <optional>

#include "sortcntl_scan.h"
#include "sortcntl_tables.h"

namespace sortutil {
namespace sortcntl {
namespace {

bool is_number_part(ListPart part) { return part == ListPart::position || part == ListPart::length; }

// The part after a condition's position, length, format and operator.
ListPart next_condition_part(ListPart part) {
  switch (part) {
    case ListPart::position:
      return ListPart::length;
    case ListPart::length:
      return ListPart::format;
    case ListPart::format:
      return ListPart::comparison_operator;
    default:
      return ListPart::value;
  }
}

// The word a condition part collected, into the condition's entry. After the
// operator the value begins, neither open nor closed.
void store_condition_word(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  std::span<char> entry = filling_condition_entry(p);
  switch (c.part) {
    case ListPart::position:
      p.normalise_number();
      store_position(p, entry, kConditionPosition);
      break;
    case ListPart::length:
      p.normalise_number();
      store(entry, kConditionLength, token_text(c.token, 5, 3));
      break;
    case ListPart::format:
      store(entry, kConditionFormat, token_text(c.format_token, 0, 2));
      break;
    default:
      store(entry, kConditionOperator, token_text(c.format_token, 0, 2));
      c.value_open = false;
      c.value_closed = false;
      c.value_index = 1;
      break;
  }
}

// Position, length and format of a condition, and its operator, each up to
// its ','; the format only when it begins with one of the format letters.
Scan read_condition_word(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (c.part == ListPart::format && c.token_index == 1 && !is_format_letter(ch)) {
    next_part(c, ListPart::comparison_operator);
    return Scan::go_on;
  }
  if (ch != ',') {
    collect(is_number_part(c.part) ? c.token : c.format_token, c.token_index, ch);
    ++c.scan_position;
    return Scan::go_on;
  }
  store_condition_word(p);
  next_part(c, next_condition_part(c.part));
  ++c.scan_position;
  return Scan::go_on;
}

// After the value's closing quote: a ')' followed by a blank ends the list;
// a ',' ends the value, and a connector or the next condition follows. Any
// other character (such as ')') is no end: it belongs to the value.
std::optional<Scan> end_condition_value(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  std::span<char> entry = filling_condition_entry(p);
  if (ch == ')' && column(c, c.scan_position + 1) == ' ') {
    set_value_length(entry, c.value_index);
    c.conditions_done = true;
    return Scan::step_done;
  }
  if (ch != ',') return std::nullopt;
  set_value_length(entry, c.value_index);
  const char next = column(c, c.scan_position + 1);
  if (next == 'O' || next == 'A' || next == '|' || next == '&') {
    c.part = ListPart::connector;  // the connector begins with this comma
    c.connector_index = 1;
  } else {
    next_part(c, ListPart::position);
    ++c.scan_position;
    ++c.condition_number;
  }
  return Scan::go_on;
}

// A value that has not begun (a blank before it leaves it to the next
// record): a ',' or ')' means a value without quotes, which there is nothing
// to take as, and a prefix letter such as the C of C'ABC' is passed over. The
// opening quote itself is no end (nullopt): it is the value's first
// character.
std::optional<Scan> before_condition_value(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (ch == ',' || ch == ')') {
    fail_validation(p, kSyntaxError);
    c.conditions_done = true;
    return Scan::step_done;
  }
  if (is_quote(ch)) return std::nullopt;
  ++c.scan_position;
  return Scan::go_on;
}

// One character into a condition's value or connector, at its index (from
// 1) in the entry's area of `width` characters; one more than the area holds
// (a value of more than 20 characters, a connector of more than 8) fails the
// validation.
void store_condition_character(Pvltrix& p, std::size_t offset, std::size_t width, uint16_t& index, char ch) {
  if (index > width) {
    fail_validation(p, kSyntaxError);
    return;
  }
  store(filling_condition_entry(p), offset + index - 1, std::string_view(&ch, 1));
  ++index;
}

// One character of the quoted value, apostrophes stored as double quotes;
// the value closes when a quote follows.
Scan append_condition_value(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  c.value_open = true;
  char stored = ch;
  if (ch == '\'') {
    stored = '"';
    c.work_copy[c.scan_position - 1] = '"';
  }
  store_condition_character(p, kConditionValue, kValueWidth, c.value_index, stored);
  ++c.scan_position;
  if (is_quote(column(c, c.scan_position))) c.value_closed = true;
  return Scan::go_on;
}

Scan read_condition_value(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (c.value_closed) {
    // The closing ')' or ',' may come in the next record.
    if (c.scan_position > kColumns) return wait_for_next_record(c);
    if (std::optional<Scan> ended = end_condition_value(p, ch)) return *ended;
  }
  if (c.scan_position > kColumns) {
    // An open value must close on its own record (one that has not begun
    // is left to the next record as a blank is).
    fail_validation(p, kSyntaxError);
    c.conditions_done = true;
    return Scan::step_done;
  }
  if (!c.value_open) {
    if (std::optional<Scan> before = before_condition_value(p, ch)) return *before;
  }
  return append_condition_value(p, ch);
}

// The connector, from the comma after the value up to the next condition's
// first digit (also when that begins a record); a blank leaves the rest of
// it to the next record.
Scan read_connector(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (is_digit(ch)) {
    next_part(c, ListPart::position);
    ++c.condition_number;
    return Scan::go_on;
  }
  store_condition_character(p, kConditionConnector, kConnectorWidth, c.connector_index, ch);
  ++c.scan_position;
  return Scan::go_on;
}

// Every entry '0', then the values, value lengths and connectors of the
// entries conditions are stored in cleared.
void clear_condition_table(SortcntlState& c) {
  c.condition_table.fill('0');
  for (uint16_t i = 1; i <= kConditionRoom; ++i) {
    std::span<char> entry = condition_entry(c, i);
    std::fill_n(entry.begin() + kConditionValue, kValueWidth, ' ');
    set_value_length(entry, 0);
    std::fill_n(entry.begin() + kConditionConnector, kConnectorWidth, ' ');
  }
}

// The condition prefix: "INC(" or "OM(", and everything between the first
// '(' and the first digit (further parentheses open the first condition);
// the scan starts at that digit. Without a digit on this record the list
// goes on in the next one, and the record's trailing blanks are no part of
// the prefix. False when the record has no '(' (COND=ALL, a list begun on
// the next record): there is nothing to translate the list from.
bool take_condition_prefix(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  std::string_view prefix = c.in_include_statement ? "INC(" : "OM(";
  c.condition_prefix.fill(' ');
  std::copy(prefix.begin(), prefix.end(), c.condition_prefix.begin());
  c.condition_prefix_length = static_cast<uint16_t>(prefix.size());

  auto open = std::find(c.work_copy.begin(), c.work_copy.end(), '(');
  if (open == c.work_copy.end()) {
    fail_validation(p, kSyntaxError);
    return false;
  }
  const uint16_t from = static_cast<uint16_t>(open - c.work_copy.begin() + 2);
  uint16_t digit = 0;
  for (uint16_t col = from; col <= kColumns && digit == 0; ++col)
    if (is_digit(column(c, col))) digit = col;
  uint16_t stop = digit;
  if (digit == 0) {
    stop = from;
    for (uint16_t col = from; col <= kColumns; ++col)
      if (column(c, col) != ' ') stop = static_cast<uint16_t>(col + 1);
  }
  for (uint16_t col = from; col < stop; ++col) {
    if (c.condition_prefix_length >= c.condition_prefix.size()) {
      fail_validation(p, kSyntaxError);
      break;
    }
    c.condition_prefix[c.condition_prefix_length++] = column(c, col);
  }
  c.scan_position = digit != 0 ? digit : kColumns + 1;
  return true;
}

// The readers by part; a condition has no order part, so its place holds the
// word reader as the others do. The end of the data set keeps what the
// condition being read has; a token broken by the end of a record goes on
// with the next record's characters.
constexpr PartReader kConditionReaders[] = {
    read_condition_word,   // position
    read_condition_word,   // length
    read_condition_word,   // format
    read_condition_word,   // (order)
    read_condition_word,   // comparison operator
    read_condition_value,  // value
    read_connector,        // connector
};
constexpr ListSyntax kConditionList{kConditionReaders, &SortcntlState::conditions_done, true};

}  // namespace
}  // namespace sortcntl

using namespace sortcntl;

void Pvltrix::start_condition_list() {
  SortcntlState& c = s_.cntl;
  c.condition_number = 1;
  c.conditions_done = false;
  clear_condition_table(c);
  begin_list(*this);
  if (!take_condition_prefix(*this)) {
    c.condition_count = 0;
    c.conditions_done = true;
    return;
  }
  c.need_next_record = false;
  c.token_index = 1;
  while (!c.conditions_done) parse_condition_step();
  c.condition_count = std::min<uint16_t>(c.condition_number, kConditionEntries);
}

void Pvltrix::parse_condition_step() { read_list_step(*this, kConditionList); }

}  // namespace sortutil
