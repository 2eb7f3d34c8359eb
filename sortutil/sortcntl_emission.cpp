// The emission of the SORTCNTL translation: table entries into the engine's
// control language, and the re-emission once the data set was read.
#include "sortcntl_emission.h"

#include <algorithm>
#include <array>

#include "byte_order.h"
#include "sortcntl_tables.h"

namespace sortutil {
namespace sortcntl {
namespace {

constexpr std::string_view kFormatLine =
    "VELTRIX ONLY SUPPORTS FIELD FORMAT \"CH\" IN IN INCLUDE or OMIT CONDITIONS";
// The engine's own message for this fault (its status 236).
constexpr std::string_view kTextTooLong = "SORTCNTL FILE IS TO LARGE";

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
    put_field_end(p, true);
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

}  // namespace sortcntl

using namespace sortcntl;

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
  emit_condition_format(entry);
  put(*this, text, c.write_pointer, ",");
  put(*this, text, c.write_pointer, std::string_view(entry.data() + kConditionOperator, 2));
  put(*this, text, c.write_pointer, ",");
  emit_condition_value(entry);
  emit_condition_end(entry, i);
}

// CH goes out as C and the hexadecimal mark as &H; any other format fails
// the check, once.
void Pvltrix::emit_condition_format(std::span<const char> entry) {
  SortcntlState& c = s_.cntl;
  std::span<char> text(s_.condition_text);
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
}

// The value goes out translated to EBCDIC between its quotes when that is
// the character set; the table keeps the typed value for a re-emission.
void Pvltrix::emit_condition_value(std::span<const char> entry) {
  SortcntlState& c = s_.cntl;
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
  put(*this, std::span<char>(s_.condition_text), c.write_pointer, std::string_view(value.data(), stored));
}

// The connector to the next condition, or after the last one the list's end,
// which gives the text its length.
void Pvltrix::emit_condition_end(std::span<const char> entry, uint16_t i) {
  SortcntlState& c = s_.cntl;
  std::span<char> text(s_.condition_text);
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
