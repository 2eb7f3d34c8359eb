// SORTCNTL statement translation: reads the SORTCNTL data set (online the one
// named on the panel, in batch the JCL file itself) record by record, finds
// the mainframe SORT, MERGE, SUM, INCLUDE, OMIT and FORMAT= statements and
// writes them in the engine's control language: the keys and SUM fields into
// the SortFieldText, the conditions into the ConditionText.
//
// Statements are found with ABSEARCH searches; their lists are parsed column
// by column in columns 1-80 by small state machines that may go on in the
// following records. Every parser step moves along the record, reads the
// next record or ends its list, so a list always ends, at the latest with the
// data set.
//
// What the tables and texts have no room for is never stored: the first such
// statement fails the validation with a message of its own (like a condition
// format other than CH does), so that a shortened list never reaches the
// engine as if it were the whole one.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "byte_order.h"
#include "absearch.h"
#include "pvltrix.h"

namespace sortutil {
namespace {

namespace se = panels::search_edit;

constexpr uint16_t kColumns = 80;  // the lists are parsed in columns 1-80

// SortFieldEntry: position 5, length 3, format 2, order 1.
constexpr std::size_t kFieldPosition = 0;
constexpr std::size_t kFieldLength = 5;
constexpr std::size_t kFieldFormat = 8;
constexpr std::size_t kFieldOrder = 10;

// ConditionEntry: position 5, length 3, format 2, operator 2, value 20, value
// length (16-bit native: characters stored + 1), connector 8, 2 unused.
constexpr std::size_t kConditionPosition = 0;
constexpr std::size_t kConditionLength = 5;
constexpr std::size_t kConditionFormat = 8;
constexpr std::size_t kConditionOperator = 10;
constexpr std::size_t kConditionValue = 12;
constexpr std::size_t kConditionValueLength = 32;
constexpr std::size_t kConditionConnector = 34;
constexpr std::size_t kValueWidth = 20;
constexpr std::size_t kConnectorWidth = 8;
// Conditions are stored in entries 1-20; entry 21 keeps its '0' characters,
// so its position "00000" ends the emission of a list that filled the 20.
constexpr uint16_t kConditionRoom = 20;

constexpr std::string_view kSyntaxError = "INCLUDE/OMIT SYNTAX ERROR";
constexpr std::string_view kFormatLine =
    "VELTRIX ONLY SUPPORTS FIELD FORMAT \"CH\" IN IN INCLUDE or OMIT CONDITIONS";
// The engine's own messages for these faults (its statuses 206 and 236).
constexpr std::string_view kTooManyFields = "TOO MANY CONTROL FIELDS  ";
constexpr std::string_view kTextTooLong = "SORTCNTL FILE IS TO LARGE";

// Statements and OPTION options the utility cannot carry out: ignored, they
// would leave a job that ends with success but writes other records than it
// asks for.
constexpr std::string_view kUnsupportedStatements[] = {"INREC", "OUTREC", "OUTFIL", "JOINKEYS", "MODS"};
constexpr std::string_view kUnsupportedOptions[] = {"SKIPREC=", "STOPAFT="};

// The keyword of the first statement in the record that the utility cannot
// carry out; empty when there is none. Comments (a '*' in column 1, or a JCL
// comment card) hold no statement.
std::string_view unsupported_keyword(std::string_view record) {
  if (record.starts_with('*') || record.starts_with("//*")) return {};
  for (std::string_view keyword : kUnsupportedStatements)
    if (area::holds_word(record, keyword)) return keyword;
  // OPTION COPY copies the records unsorted.
  if (area::holds_word(record, "OPTION")) {
    if (area::holds_word(record, "COPY", " ,")) return "COPY";
    for (std::string_view option : kUnsupportedOptions)
      if (record.find(option) != std::string_view::npos) return option.substr(0, option.size() - 1);
  }
  return {};
}

bool is_format_letter(char ch) {
  return ch == 'C' || ch == 'c' || ch == 'B' || ch == 'b' || ch == 'P' || ch == 'p';
}
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_quote(char ch) { return ch == '\'' || ch == '"'; }
bool above_blank(char ch) { return static_cast<unsigned char>(ch) > ' '; }

// The first failing check of a validation sets the message; later ones leave
// it. No field is flagged: the statements stand in no field of the panel.
void fail_validation(Pvltrix& p, std::string_view message) {
  if (p.state().has_error()) return;
  p.state().set_error_found(true);
  p.set_message(message);
}

// The character in a column of the work copy; past column 80 a blank.
char column(const SortcntlState& c, int col) {
  return col >= 1 && col <= kColumns ? c.work_copy[static_cast<std::size_t>(col - 1)] : ' ';
}

// A list parser's READ of the next record. A failed READ ends the list as the
// end of the data set does (the reader's own next READ then ends the reading),
// so that a parser never waits for a record that cannot come.
bool read_continuation(Pvltrix& p) {
  if (!(p.file_operation(rt::FILE_READ_NEXT) == "00")) return false;
  p.refuse_unsupported_statement();  // a record a list takes in may hold one too
  return true;
}

// work_copy := columns 1-80 of the record, with its FORMAT= option taken out.
void take_work_copy(Pvltrix& p) {
  ProgramState& s = p.state();
  std::copy_n(s.file_record.begin(), kColumns, s.cntl.work_copy.begin());
  p.take_format_option();
}

// The first column of the work copy above blank; `otherwise` when none is.
uint16_t first_nonblank(const SortcntlState& c, uint16_t otherwise) {
  for (uint16_t col = 1; col <= kColumns; ++col)
    if (above_blank(column(c, col))) return col;
  return otherwise;
}

// Starts a part of a list entry with an empty token.
void next_part(SortcntlState& c, ListPart part) {
  c.part = part;
  c.token.fill(' ');
  c.format_token.fill(' ');
  c.token_index = 1;
}

// Characters beyond a token's eight are not kept: numbers of more than eight
// digits and formats, operators or orders longer than that are malformed
// anyway, and only the first one or two characters of a word are used.
void collect(std::array<char, 8>& token, uint16_t& index, char ch) {
  if (index >= 1 && index <= token.size()) token[index - 1] = ch;
  if (index <= token.size()) ++index;
}

// Entry e (from 1) of the SortFieldTable; empty outside the table.
std::span<char> sort_field_entry(SortcntlState& c, uint16_t e) {
  if (e < 1 || e > kSortFieldEntries) return {};
  return std::span<char>(c.sort_field_table).subspan((e - 1) * kSortFieldEntrySize, kSortFieldEntrySize);
}

// The entry the field list is filling; a field past the table's room fails
// the validation and is read but not stored.
std::span<char> filling_field_entry(Pvltrix& p) {
  std::span<char> entry = sort_field_entry(p.state().cntl, p.state().cntl.entry);
  if (entry.empty()) fail_validation(p, kTooManyFields);
  return entry;
}

// Entry i (from 1) of the ConditionTable; empty outside the table.
std::span<char> condition_entry(SortcntlState& c, uint16_t i) {
  if (i < 1 || i > kConditionEntries) return {};
  return std::span<char>(c.condition_table).subspan((i - 1) * kConditionEntrySize, kConditionEntrySize);
}

std::span<char> filling_condition_entry(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  if (c.condition_number > kConditionRoom) {
    fail_validation(p, kTooManyFields);
    return {};
  }
  return condition_entry(c, c.condition_number);
}

void store(std::span<char> entry, std::size_t offset, std::string_view chars) {
  if (entry.size() >= offset + chars.size()) std::copy(chars.begin(), chars.end(), entry.begin() + offset);
}

uint16_t value_length(std::span<const char> entry) {
  return common::load_u16_le(reinterpret_cast<const uint8_t*>(entry.data() + kConditionValueLength));
}
void set_value_length(std::span<char> entry, uint16_t length) {
  if (!entry.empty()) common::store_u16_le(reinterpret_cast<uint8_t*>(entry.data() + kConditionValueLength), length);
}

std::string_view token_text(const std::array<char, 8>& token, std::size_t from, std::size_t count) {
  return std::string_view(token.data() + from, count);
}

// A position from the normalised token (its last five characters). With
// RECFM V the record descriptor word the mainframe counts is not part of the
// record, so 4 comes off; a position that is no number, or one inside those
// four bytes, is left as typed for the engine to judge.
void store_position(Pvltrix& p, std::span<char> entry, std::size_t offset) {
  ProgramState& s = p.state();
  std::array<char, 5> position;
  std::copy_n(s.cntl.token.begin() + 3, 5, position.begin());
  if (s.field(recfm)[0] == 'V' && std::all_of(position.begin(), position.end(), is_digit)) {
    int value = 0;
    for (char ch : position) value = value * 10 + (ch - '0');
    if (value > 4) {
      value -= 4;
      for (int k = 4; k >= 0; --k, value /= 10) position[static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    }
  }
  store(entry, offset, std::string_view(position.data(), position.size()));
}

// Appends to a text at the 1-based write pointer. The texts have room for
// every list the tables can hold but for repeated SUM statements and long
// conditions; what would fall past the text is not written and fails the
// validation.
void put(Pvltrix& p, std::span<char> text, uint16_t& pointer, std::string_view chars) {
  for (char ch : chars) {
    if (pointer >= 1 && pointer <= text.size()) {
      text[pointer - 1] = ch;
      ++pointer;
    } else {
      fail_validation(p, kTextTooLong);
      return;
    }
  }
}

// The letter of a format in the engine's key types.
char format_letter(std::string_view format) {
  if (format == "CH" || format == "BI") return 'C';
  if (format == "PD") return 'P';
  return format[0];
}

// A table format; "00" (not given) takes the FORMAT= default. The entry
// itself keeps "00", so that a re-emission takes the default then in force.
std::array<char, 2> effective_format(const SortcntlState& c, std::span<const char> entry, std::size_t offset) {
  std::array<char, 2> format{entry[offset], entry[offset + 1]};
  if (format[0] == '0' && format[1] == '0') format = c.default_format;
  return format;
}

// The ConditionText's length is one more than the position of its last
// character, but never more than the text holds.
uint16_t condition_length(const ProgramState& s, uint16_t pointer) {
  return static_cast<uint16_t>(std::min<std::size_t>(pointer, s.condition_text.size()));
}

// Steps back over the last character written, as the end of a list that
// stopped at an empty condition.
void end_at_empty_condition(ProgramState& s) {
  SortcntlState& c = s.cntl;
  if (c.write_pointer > 1) --c.write_pointer;
  s.condition_text[c.write_pointer - 1] = ' ';
  s.condition_text_length = condition_length(s, c.write_pointer);
  c.condition_emission_ended = true;
}

// The SUM fields of the table: the entries after the n keys, up to the last
// one the SUM list filled.
std::span<const char> sum_field_entries(const SortcntlState& c) {
  const std::size_t first = std::min<std::size_t>(c.sort_field_count, kSortFieldEntries);
  const std::size_t last = std::max<std::size_t>(c.sum_last_entry, first);
  return std::span<const char>(c.sort_field_table)
      .subspan(first * kSortFieldEntrySize, (last - first) * kSortFieldEntrySize);
}

// The SORT/MERGE fields 1..n, from a blank work text; a SUM part is written
// after them.
void emit_sort_fields(Pvltrix& p) {
  ProgramState& s = p.state();
  SortcntlState& c = s.cntl;
  c.work_text.fill(' ');
  c.write_pointer = 1;
  for (uint16_t i = 1; i <= c.sort_field_count; ++i) p.emit_sort_field(i);
  if (c.sort_field_count > 0) c.keys_text_length = s.sort_field_text_length;
}

// The SUM part, written after the keys of the SortFieldText. It starts from
// the SortFieldText itself (the work text holds the same after a SORT/MERGE
// statement), so that a SUM part never drops the key fields before it, and
// it takes the place of an earlier SUM part: the last SUM statement counts.
void emit_sum_part(Pvltrix& p) {
  ProgramState& s = p.state();
  SortcntlState& c = s.cntl;
  c.work_text = s.sort_field_text;
  std::fill(c.work_text.begin() + c.keys_text_length, c.work_text.end(), ' ');
  c.write_pointer = static_cast<uint16_t>(c.keys_text_length + 1);
  put(p, c.work_text, c.write_pointer, " SUM(");
  if (c.sum_part == SumPart::fields_none) {
    put(p, c.work_text, c.write_pointer, ")");
    s.sort_field_text_length = static_cast<uint16_t>(c.write_pointer - 1);
    s.sort_field_text = c.work_text;
    return;
  }
  for (uint16_t i = static_cast<uint16_t>(c.sort_field_count + 1); i <= c.sum_last_entry; ++i) p.emit_sum_field(i);
}

// The ConditionText: the prefix, then conditions 1..m.
void emit_conditions(Pvltrix& p) {
  ProgramState& s = p.state();
  SortcntlState& c = s.cntl;
  s.condition_text.fill(' ');
  std::copy_n(c.condition_prefix.begin(), c.condition_prefix_length, s.condition_text.begin());
  c.write_pointer = static_cast<uint16_t>(c.condition_prefix_length + 1);
  c.condition_emission_ended = false;
  s.condition_text_length = 0;
  for (uint16_t i = 1; i <= c.condition_count && !c.condition_emission_ended; ++i) p.emit_condition(i);
  // A list cut short by the end of the data set ends in a connector, which
  // sets no length: the text then goes as far as it was written.
  if (s.condition_text_length == 0) s.condition_text_length = condition_length(s, c.write_pointer);
}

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

// What every list step does first: reads the next record when the list goes
// on there. False when the data set has ended.
bool continue_on_next_record(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  if (!c.need_next_record) return true;
  if (!read_continuation(p)) return false;
  c.need_next_record = false;
  take_work_copy(p);
  c.scan_position = first_nonblank(c, c.scan_position);
  return true;
}

// Where a list starts: two columns after the first '=' of the work copy, so
// that the character after '=' (normally '(') is skipped whatever it is; 79
// when the record has no '='.
void scan_after_equals(SortcntlState& c) {
  auto eq = std::find(c.work_copy.begin(), c.work_copy.end(), '=');
  c.scan_position = eq == c.work_copy.end() ? 79 : static_cast<uint16_t>(eq - c.work_copy.begin() + 3);
}

// What a part of a list step tells the step: read on along the record, or
// return (the entry is stored, the list has ended, or the next record is
// needed).
enum class Scan : uint8_t { go_on, step_done };

// The part goes on in the next record.
Scan wait_for_next_record(SortcntlState& c) {
  c.need_next_record = true;
  return Scan::step_done;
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
// The token goes on across the end of a record: its index is reset only when
// a part ends.
Scan read_condition_word(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (ch == ' ') return wait_for_next_record(c);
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

// A value that has not begun: a blank leaves it to the next record, a ','
// or ')' means a value without quotes, which there is nothing to take as,
// and a prefix letter such as the C of C'ABC' is passed over. The opening
// quote itself is no end (nullopt): it is the value's first character.
std::optional<Scan> before_condition_value(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (ch == ' ') return wait_for_next_record(c);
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
    if (!c.value_open) return wait_for_next_record(c);  // the value begins in the next record
    // A value must close on its own record.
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
// first digit (also when that begins a record).
Scan read_connector(Pvltrix& p, char ch) {
  SortcntlState& c = p.state().cntl;
  if (ch == ' ') return wait_for_next_record(c);  // the connector goes on in the next record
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

}  // namespace

// ---------------------------------------------------------------- reading

void Pvltrix::read_sortcntl_step() {
  if (s_.opens_on_next_read()) {
    s_.set_first_read(false);
    s_.cntl.keys_text_length = s_.sort_field_text_length;
    s_.cntl.sum_in_data_set = false;
    s_.open_file_name.fill(' ');
    std::span<char> dsn = s_.field(sortcntl_dsn);
    std::copy(dsn.begin(), dsn.end(), s_.open_file_name.begin());
    file_operation(rt::FILE_OPEN_INPUT);  // the data set passed test_dataset just before
    if (file_operation(rt::FILE_READ_NEXT).first() == '1') {
      s_.set_read_done(true);
      s_.set_dataset_missing(true);
      return;
    }
  }
  translate_statement();
  rt::FileStatus status = file_operation(rt::FILE_READ_NEXT);
  if (!(status == "00")) {  // the end of the data set, or a failed READ
    s_.set_read_done(true);
    file_operation(rt::FILE_CLOSE);
  }
}

void Pvltrix::translate_statement() {
  if (s_.file_record[0] == '*') return;  // a comment
  if (refuse_unsupported_statement()) return;
  if (search_text(s_.file_record, " FIELDS=")) {
    const StatementKind kind = classify_statement();
    switch (kind) {
      case StatementKind::sort:
      case StatementKind::merge:
        translate_sort_or_merge(kind);
        return;
      case StatementKind::sum_fields:
        translate_sum_fields();
        return;
      case StatementKind::sum_none:
        s_.cntl.sum_part = SumPart::fields_none;
        s_.cntl.sum_in_data_set = true;
        emit_sum_part(*this);
        return;
      case StatementKind::none:
        break;
    }
  }
  const bool include = search_text(s_.file_record, " INCLUDE ");
  if (include || search_text(s_.file_record, "OMIT ")) translate_include_or_omit(include);
}

// Mended: these statements used to be ignored like any other that is not
// translated, so a job with OUTREC, say, ran and ended with success, its
// records written unreformatted. They now fail the check as "<keyword> NOT
// SUPPORTED", with the cursor on the SORTCNTL field.
bool Pvltrix::refuse_unsupported_statement() {
  const std::string_view keyword = unsupported_keyword(std::string_view(s_.file_record.data(), s_.file_record.size()));
  if (keyword.empty()) return false;
  flag_error(sortcntl_dsn, std::string(keyword) + " NOT SUPPORTED");
  return true;
}

// Mended: a SORT or MERGE statement used to rebuild the SortFieldText without
// a SUM part, so a SUM statement before it (or before a second SORT) was
// dropped and the job ran without summing, ending with success. The last SUM
// statement's part now follows the last keys, whichever came first.
void Pvltrix::translate_sort_or_merge(StatementKind kind) {
  SortcntlState& c = s_.cntl;
  s_.operation_letter = kind == StatementKind::sort ? 'S' : 'M';
  // The SUM fields stand after the keys in the table, which the new list
  // fills from its first entry: they are set aside and put after its keys.
  const bool keeps_sum_fields = c.sum_in_data_set && c.sum_part == SumPart::fields;
  std::array<char, kSortFieldEntries * kSortFieldEntrySize> saved{};
  std::size_t saved_size = 0;
  if (keeps_sum_fields) {
    std::span<const char> fields = sum_field_entries(c);
    saved_size = static_cast<std::size_t>(std::copy(fields.begin(), fields.end(), saved.begin()) - saved.begin());
  }

  c.list_done = false;
  start_field_list();
  c.sort_field_count = static_cast<uint16_t>(c.entry - 1);
  if (!c.sum_in_data_set) c.sum_part = SumPart::absent;  // the SUM part of an earlier data set is gone
  if (keeps_sum_fields) {
    const std::size_t room = (kSortFieldEntries - c.sort_field_count) * kSortFieldEntrySize;
    if (saved_size > room) fail_validation(*this, kTooManyFields);
    const std::size_t kept = std::min(saved_size, room);
    std::copy_n(saved.begin(), kept, c.sort_field_table.begin() + c.sort_field_count * kSortFieldEntrySize);
    c.sum_last_entry = static_cast<uint16_t>(c.sort_field_count + kept / kSortFieldEntrySize);
  }
  emit_sort_fields(*this);
  if (c.sum_part != SumPart::absent) emit_sum_part(*this);
}

void Pvltrix::translate_sum_fields() {
  SortcntlState& c = s_.cntl;
  c.list_done = false;
  start_sum_list();
  c.sum_part = SumPart::fields;
  c.sum_in_data_set = true;
  c.sum_last_entry = static_cast<uint16_t>(c.entry - 1);
  emit_sum_part(*this);
}

// A later INCLUDE or OMIT statement replaces the conditions of an earlier one.
void Pvltrix::translate_include_or_omit(bool include) {
  SortcntlState& c = s_.cntl;
  s_.conditions_present = 1;
  c.in_include_statement = include;
  start_condition_list();
  c.in_include_statement = false;
  emit_conditions(*this);
}

StatementKind Pvltrix::classify_statement() {
  if (search_text(s_.file_record, " SORT ")) return StatementKind::sort;
  if (search_text(s_.file_record, " MERGE ")) return StatementKind::merge;
  if (search_text(s_.file_record, " SUM "))
    return search_text(s_.file_record, " FIELDS=NONE") ? StatementKind::sum_none : StatementKind::sum_fields;
  return StatementKind::none;
}

void Pvltrix::take_format_option() {
  SortcntlState& c = s_.cntl;
  for (std::string_view pattern : {std::string_view(",FORMAT="), std::string_view(" FORMAT=")}) {
    uint16_t position = 0;  // 1-based
    if (!search_text(c.work_copy, pattern, &position)) continue;
    // The option's two letters follow the pattern; they are cut out with it.
    const std::size_t at = position + pattern.size();
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t col = at + k;
      c.default_format[k] = col <= kColumns ? c.work_copy[col - 1] : ' ';
      if (col <= kColumns) c.work_copy[col - 1] = ' ';
    }
    const bool deleted = search_edit("DA", c.work_copy, pattern, {});
    if (deleted) {
      std::string_view result = search_result();
      std::copy_n(result.begin(), kColumns, c.work_copy.begin());
    }
    // A FORMAT= met in an INCLUDE statement comes after the keys were
    // emitted; one met anywhere else may come after the conditions were.
    if (c.in_include_statement)
      c.reemit_sort_fields = true;
    else
      c.reemit_conditions = true;
    s_.search.set_field(se::function_code, "RS");
    rt_call("ABSEARCH", {s_.search.item()});
    if (deleted) return;
  }
}

// ------------------------------------------------- SORT/MERGE field list

void Pvltrix::start_field_list() {
  SortcntlState& c = s_.cntl;
  next_part(c, ListPart::position);
  c.entry = 1;
  c.sort_field_table.fill('0');
  take_work_copy(*this);
  c.need_next_record = false;
  scan_after_equals(c);
  while (!c.list_done) parse_field_list_step();
}

void Pvltrix::parse_field_list_step() {
  SortcntlState& c = s_.cntl;
  if (!continue_on_next_record(*this)) {
    c.list_done = true;  // the entry being read is dropped
    return;
  }
  c.token_index = 1;
  for (;;) {
    const char ch = column(c, c.scan_position);
    // A blank, or past column 80: the part goes on in the next record.
    if (ch == ' ') {
      wait_for_next_record(c);
      return;
    }
    Scan next = Scan::go_on;
    switch (c.part) {
      case ListPart::position:
        next = read_field_position(*this, ch);
        break;
      case ListPart::length:
        next = read_sort_field_length(*this, ch);
        break;
      case ListPart::format:
        next = read_sort_field_format(*this, ch);
        break;
      default:
        next = read_sort_field_order(*this, ch);
        break;
    }
    if (next == Scan::step_done) return;
  }
}

// --------------------------------------------------------- SUM field list

void Pvltrix::start_sum_list() {
  SortcntlState& c = s_.cntl;
  next_part(c, ListPart::position);
  // SUM fields follow the SORT/MERGE fields. Their entries are kept (not
  // cleared), so that a re-emission after a later FORMAT= still has them; a
  // SUM statement before any SORT or MERGE one starts at entry 1, and a
  // second SUM statement takes the place of the first one's fields.
  c.entry = static_cast<uint16_t>(std::min<std::size_t>(c.sort_field_count, kSortFieldEntries) + 1);
  if (c.entry <= kSortFieldEntries)
    std::fill(c.sort_field_table.begin() + (c.entry - 1) * kSortFieldEntrySize, c.sort_field_table.end(), '0');
  take_work_copy(*this);
  c.need_next_record = false;
  scan_after_equals(c);
  while (!c.list_done) parse_sum_list_step();
}

void Pvltrix::parse_sum_list_step() {
  SortcntlState& c = s_.cntl;
  if (!continue_on_next_record(*this)) {
    c.list_done = true;
    return;
  }
  c.token_index = 1;
  for (;;) {
    const char ch = column(c, c.scan_position);
    if (ch == ' ') {
      wait_for_next_record(c);
      return;
    }
    Scan next = Scan::go_on;
    switch (c.part) {
      case ListPart::position:
        next = read_field_position(*this, ch);
        break;
      case ListPart::length:
        next = read_sum_field_length(*this, ch);
        break;
      default:
        next = read_sum_field_format(*this, ch);
        break;
    }
    if (next == Scan::step_done) return;
  }
}

void Pvltrix::check_list_end() { field_list_end(*this); }

// ------------------------------------------------ INCLUDE/OMIT conditions

void Pvltrix::start_condition_list() {
  SortcntlState& c = s_.cntl;
  next_part(c, ListPart::position);
  c.condition_number = 1;
  c.conditions_done = false;
  clear_condition_table(c);
  take_work_copy(*this);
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

void Pvltrix::parse_condition_step() {
  SortcntlState& c = s_.cntl;
  if (!continue_on_next_record(*this)) {
    c.conditions_done = true;  // the condition being read keeps what it has
    return;
  }
  for (;;) {
    const char ch = column(c, c.scan_position);
    Scan next = Scan::go_on;
    switch (c.part) {
      case ListPart::value:
        next = read_condition_value(*this, ch);
        break;
      case ListPart::connector:
        next = read_connector(*this, ch);
        break;
      default:
        next = read_condition_word(*this, ch);
        break;
    }
    if (next == Scan::step_done) return;
  }
}

void Pvltrix::normalise_number() {
  char error_flag = ' ';
  std::array<uint8_t, 4> length{};  // a 32-bit item whose first 16 bits hold the length
  common::store_u16_le(length.data(), 8);
  std::array<uint8_t, 8> work_1{}, work_2{}, work_3{};  // not referenced by IMSNUM2
  // A token IMSNUM2 refuses is left as it is; the error flag is not looked at.
  rt_call("IMSNUM2", {rt::item(error_flag), rt::item(s_.cntl.token), rt::item(length), rt::item(work_1),
                      rt::item(work_2), rt::item(work_3)});
}

// -------------------------------------------------------------- emission

namespace {

// The part that SORT/MERGE and SUM fields share: "position,length,F" with
// the format letter.
void put_field_head(Pvltrix& p, std::span<const char> entry) {
  SortcntlState& c = p.state().cntl;
  std::span<char> text(c.work_text);
  put(p, text, c.write_pointer, std::string_view(entry.data() + kFieldPosition, 5));
  put(p, text, c.write_pointer, ",");
  put(p, text, c.write_pointer, std::string_view(entry.data() + kFieldLength, 3));
  put(p, text, c.write_pointer, ",");
  const std::array<char, 2> format = effective_format(c, entry, kFieldFormat);
  const char letter = format_letter(std::string_view(format.data(), 2));
  put(p, text, c.write_pointer, std::string_view(&letter, 1));
}

// After the last entry: ')' closes the text, which becomes the SortFieldText;
// after any other: ','.
void put_field_end(Pvltrix& p, bool last) {
  ProgramState& s = p.state();
  SortcntlState& c = s.cntl;
  std::span<char> text(c.work_text);
  if (!last) {
    put(p, text, c.write_pointer, ",");
    return;
  }
  put(p, text, c.write_pointer, ")");
  s.sort_field_text_length = static_cast<uint16_t>(c.write_pointer - 1);
  s.sort_field_text = c.work_text;
}

}  // namespace

void Pvltrix::emit_sort_field(uint16_t i) {
  SortcntlState& c = s_.cntl;
  std::span<const char> entry = sort_field_entry(c, i);
  if (entry.empty()) return;
  put_field_head(*this, entry);
  put(*this, std::span<char>(c.work_text), c.write_pointer, ",");
  put(*this, std::span<char>(c.work_text), c.write_pointer, std::string_view(entry.data() + kFieldOrder, 1));
  put_field_end(*this, i == c.sort_field_count);
}

void Pvltrix::emit_sum_field(uint16_t i) {
  SortcntlState& c = s_.cntl;
  std::span<const char> entry = sort_field_entry(c, i);
  if (entry.empty()) return;
  put_field_head(*this, entry);
  put_field_end(*this, i == c.sum_last_entry);
}

void Pvltrix::emit_condition(uint16_t i) {
  SortcntlState& c = s_.cntl;
  std::span<const char> entry = condition_entry(c, i);
  if (entry.empty() || c.condition_emission_ended) return;
  if (std::string_view(entry.data() + kConditionPosition, 5) == "00000") {
    end_at_empty_condition(s_);
    return;
  }
  std::span<char> text(s_.condition_text);
  put(*this, text, c.write_pointer, std::string_view(entry.data() + kConditionPosition, 5));
  put(*this, text, c.write_pointer, ",");
  put(*this, text, c.write_pointer, std::string_view(entry.data() + kConditionLength, 3));
  put(*this, text, c.write_pointer, ",");

  const std::array<char, 2> format = effective_format(c, entry, kConditionFormat);
  const std::string_view format_text(format.data(), 2);
  if (format_text == "CH") {
    put(*this, text, c.write_pointer, "C");
  } else if (format_text == "~~") {
    put(*this, text, c.write_pointer, "&H");
  } else {
    put(*this, text, c.write_pointer, "  ");
    if (!s_.has_error()) {
      display(kFormatLine);  // on the console, online too
      fail_validation(*this, kSyntaxError);
    }
  }
  put(*this, text, c.write_pointer, ",");
  put(*this, text, c.write_pointer, std::string_view(entry.data() + kConditionOperator, 2));
  put(*this, text, c.write_pointer, ",");

  // The value goes out translated to EBCDIC between its quotes when that is
  // the character set; the table keeps the typed value for a re-emission.
  std::array<char, kValueWidth> value;
  std::copy_n(entry.begin() + kConditionValue, kValueWidth, value.begin());
  const std::size_t stored = std::min<std::size_t>(value_length(entry) > 0 ? value_length(entry) - 1 : 0, kValueWidth);
  if (s_.translates_to_ebcdic()) {
    auto first = std::find(value.begin(), value.begin() + stored, '"');
    if (first != value.begin() + stored) {
      auto next = std::find(first + 1, value.begin() + stored, '"');
      std::array<uint8_t, 2> length{};
      common::store_u16_le(length.data(), static_cast<uint16_t>(next - first - 1));
      const std::size_t inner = static_cast<std::size_t>(first - value.begin()) + 1;
      rt_call("IMSAAE", {rt::item(length), rt::item(reinterpret_cast<uint8_t*>(value.data() + inner),
                                                     value.size() - inner)});
    }
  }
  put(*this, text, c.write_pointer, std::string_view(value.data(), stored));

  const std::string_view connector(entry.data() + kConditionConnector, kConnectorWidth);
  if (connector[0] != ' ') {
    put(*this, text, c.write_pointer, connector.substr(0, std::min(connector.find(' '), kConnectorWidth)));
    return;
  }
  if (i == c.condition_count) {
    put(*this, text, c.write_pointer, ")");
    s_.condition_text_length = condition_length(s_, c.write_pointer);
  } else {
    put(*this, text, c.write_pointer, ",");
  }
}

// ------------------------------------------------------------ re-emission

void Pvltrix::reemit_after_read() {
  SortcntlState& c = s_.cntl;
  // The SUM part is rebuilt after the keys, so that it is not lost.
  if (c.reemit_sort_fields && c.sort_field_count > 0) {
    emit_sort_fields(*this);
    if (c.sum_part != SumPart::absent) emit_sum_part(*this);
  }
  // Conditions of an earlier pass do not reach the engine when this data set
  // has none, so they are not tested again either.
  if (c.reemit_conditions && s_.conditions_present != 0) emit_conditions(*this);
}

}  // namespace sortutil
