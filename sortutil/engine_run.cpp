// The engine run: the three texts of the counted entry (input list, output
// name, control text laid out by position), the call through the bridge
// __SMFCB, and the result: the message line, the console lines of a batch
// run, the exit code; also the format-code rewrite of typed field lines and
// the cancelling of the modules after a batch run.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "byte_order.h"
#include "pvltrix.h"

namespace sortutil {

namespace {

constexpr std::size_t kOutputNameWidth = 44;
constexpr std::size_t kSearchTextWidth = 256;

// Where the parts of the control text stand (0-based).
constexpr std::size_t kFieldArea = 2;        // positions 3-1026
constexpr std::size_t kFieldAreaEnd = 1026;  // one past position 1026
constexpr std::size_t kFormatClause = 1026;  // positions 1027-1033
constexpr std::size_t kWorkClause = 1033;    // positions 1034-1039
constexpr std::size_t kRecordClause = 1039;  // positions 1040-1048
constexpr std::size_t kSlash = 1048;         // position 1049

struct StatusMessage {
  uint16_t status;
  std::string_view message;  // 25 characters
};
constexpr std::array<StatusMessage, 22> kEngineMessageTable = {{
    {201, "SYNTAX ERROR IN SORTCNTL "},   {202, "INVALID POSITION FIELD   "}, {203, "INVALID LENGTH FIELD     "},
    {204, "FORMAT TYPE NOT=BI,PD,CH "},   {205, "INVALID OPERATOR-INCLUDE "}, {206, "TOO MANY CONTROL FIELDS  "},
    {208, "INVALID CONNECTOR-INCLUDE"},   {209, "INVALID ORDER MUST BE A/D"}, {210, "INVALID DRIVE VOL=SER=D: "},
    {211, "IN/OUT SAME DSN - INCLUDE"},   {214, "OPEN ERROR - LOCKED      "}, {216, "READ ERROR               "},
    {220, "CLOSE ERROR              "},   {223, "FATAL ERROR CALL QUENDRIX"}, {225, "INSUFFICIENT MEMORY ERROR"},
    {228, "REQUIRES DOS 2.0 OR LATER"},   {229, "FILES MUST BE IN SAME DIR"}, {236, "SORTCNTL FILE IS TO LARGE"},
    {240, "INSUFFICIENT DISK SPACE  "},   {245, "EOF NOT FOUND IN INPUT   "}, {246, "EOF NOT FOUND SORTWORK   "},
    {10306, "INCLUDE & OMIT CONFLICT  "},
}};

void put(std::span<char> area, std::size_t at, std::string_view text) {
  std::copy_n(text.begin(), std::min(text.size(), area.size() - std::min(at, area.size())), area.begin() + at);
}

// The count in 7 positions, leading zeros as blanks (0 gives 7 blanks).
std::string count_text(uint32_t count) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%07u", static_cast<unsigned>(count % 10000000u));
  std::string text(digits);
  for (char& c : text) {
    if (c != '0') break;
    c = ' ';
  }
  return text;
}

std::string status_text(uint16_t status) {
  char digits[6];
  std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(status));
  return digits;
}

}  // namespace

std::string engine_result_message(uint16_t status, uint32_t count) {
  if (status == 0) return "RECORDS SORTED=" + count_text(count) + "   ";
  for (const StatusMessage& row : kEngineMessageTable)
    if (row.status == status) return std::string(row.message);
  return "SORT ENDED RC= " + status_text(status) + "     ";
}

void Pvltrix::rewrite_field_types() {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPasses = {{
      {",CH", ",C"},
      {",BI", ",C"},
      {",PD", ",P"},
  }};
  for (const auto& [pattern, replacement] : kPasses) {
    if (!search_edit("SA", std::span<const char>(s_.sort_field_text).first(kSearchTextWidth), pattern, replacement))
      continue;
    // Only the first 256 characters come back; the rest of the text is dropped.
    std::fill(s_.sort_field_text.begin(), s_.sort_field_text.end(), ' ');
    put(s_.sort_field_text, 0, search_result());
  }
}

// The texts are built anew for every run, handed to the engine through the
// bridge, and the result is reported.
void Pvltrix::run_engine() {
  build_output_name();
  mark_input_slot_joins();
  if (!s_.batch()) close_typed_field_list();
  place_field_and_condition_texts();
  join_input_names();
  end_names_with_slash();
  set_control_clauses();
  s_.record_count = 0;
  if (s_.debug_given()) show_control_text_and_wait();
  // NUL bytes (a FORMAT= default never set) reach the engine as blanks.
  std::replace(s_.control_text.begin(), s_.control_text.end(), '\0', ' ');
  call_bridge();
  clear_run_texts();
  report_engine_result();
}

void Pvltrix::build_output_name() {
  std::fill(s_.output_name.begin(), s_.output_name.end(), ' ');
  std::copy_n(s_.field(sortout_dsn).begin(), kOutputNameWidth, s_.output_name.begin());
}

// Every input slot but the last ends in "+ ", so that the names stand joined
// by '+' once the blanks are gone.
void Pvltrix::mark_input_slot_joins() {
  for (uint16_t slot = 0; slot + 1 < s_.input_slot_count && slot < 5; ++slot)
    put(s_.input_list, kInputSlotWidth * slot + kInputSlotWidth - 2, "+ ");
}

// Typed field lines have no closing parenthesis: it goes into the first
// blank of the field text.
void Pvltrix::close_typed_field_list() {
  auto blank = std::find(s_.sort_field_text.begin(), s_.sort_field_text.end(), ' ');
  if (blank != s_.sort_field_text.end()) *blank = ')';
}

// The field text, and the conditions one blank after it. Online runs take the
// conditions of their SORTCNTL data set too: left out, its INCLUDE or OMIT
// would be checked and then silently not applied. (Only a SORTCNTL data set
// sets conditions_present; the panel has no condition lines.)
void Pvltrix::place_field_and_condition_texts() {
  std::span<char> control(s_.control_text);
  std::fill(control.begin() + kFieldArea, control.begin() + kFieldAreaEnd, ' ');
  std::copy(s_.sort_field_text.begin(), s_.sort_field_text.end(), control.begin() + kFieldArea);
  if (s_.conditions_present == 0) return;
  const std::size_t at = kFieldArea + std::min<std::size_t>(s_.sort_field_text_length, s_.sort_field_text.size()) + 1;
  const std::size_t length = std::min<std::size_t>(s_.condition_text_length, s_.condition_text.size());
  std::copy_n(s_.condition_text.begin(), std::min(length, kFieldAreaEnd - at), control.begin() + at);
}

// Every blank of the input list goes, so the names stand joined by '+'.
void Pvltrix::join_input_names() {
  std::string list(s_.input_list.begin(), s_.input_list.end());
  list.resize(kSearchTextWidth, ' ');
  if (search_edit("DA", list, " ", {})) put(s_.input_list, 0, search_result());
}

// The bridge measures each text up to its '/': one and a NUL go after the
// last name and after the output name.
void Pvltrix::end_names_with_slash() {
  constexpr std::string_view kEnd("/\0", 2);
  if (search_edit("IA", s_.input_list, {}, kEnd)) put(s_.input_list, 0, search_result());
  if (search_edit("IA", std::span<const char>(s_.output_name).first(kOutputNameWidth), {}, kEnd))
    put(s_.output_name, 0, search_result());
}

// The operation, and the clauses at their fixed places: the record format
// (RECFM V and A), the work drive, the record length (RECFM F), the '/'.
void Pvltrix::set_control_clauses() {
  std::span<char> control(s_.control_text);
  const char format = s_.field(recfm)[0];
  std::string record_clause(9, ' ');
  std::string format_clause(7, ' ');
  if (format == 'F') record_clause = "R(" + std::string(s_.field(lrecl).data(), 5) + ") ";
  if (format == 'V') format_clause = "F(CVS) ";
  if (format == 'A') format_clause = "F(TXT) ";
  const char drive = s_.field(work_drive)[0];
  std::string work_clause(6, ' ');
  if (static_cast<unsigned char>(drive) > ' ') work_clause = std::string("W(") + drive + ":) ";
  s_.control_text[0] = s_.operation_letter;
  s_.control_text[1] = '(';
  put(control, kFormatClause, format_clause);
  put(control, kWorkClause, work_clause);
  put(control, kRecordClause, record_clause);
  s_.control_text[kSlash] = '/';
  s_.control_text[kSlash + 1] = ' ';
}

void Pvltrix::show_control_text_and_wait() {
  display(std::string_view(s_.control_text.data(), s_.control_text.size()));
  accept_character(&s_.end_of_run);
}

// The count and the status come back least significant byte first.
void Pvltrix::call_bridge() {
  std::array<uint8_t, 4> count_bytes{};
  std::array<uint8_t, 2> status_bytes{};
  rt_call("__SMFCB", {rt::item(s_.input_list), rt::item(s_.output_name), rt::item(s_.control_text),
                      rt::item(count_bytes), rt::item(status_bytes)});
  s_.record_count = common::load_u32_le(count_bytes.data());
  s_.engine_status = common::load_u16_le(status_bytes.data());
}

// error_found stays set after every run, so that the result stays in the
// message line in the error colour.
void Pvltrix::clear_run_texts() {
  s_.set_error_found(true);
  set_cursor_flag(sort_mark);
  std::fill(s_.input_list.begin(), s_.input_list.end(), ' ');
  std::fill(s_.output_name.begin(), s_.output_name.end(), ' ');
}

// Online the result stays on the panel (a successful run empties the fields
// for the next job); in batch it goes to the console, and a failure ends the
// process with the status.
void Pvltrix::report_engine_result() {
  const bool batch = s_.batch();
  const std::string message = engine_result_message(s_.engine_status, s_.record_count);
  if (s_.engine_status == 0 && !batch) std::fill(s_.fields().begin(), s_.fields().end(), ' ');
  set_message(message);
  if (!batch) return;
  if (s_.engine_status == 0) {
    display(message);
    cancel_modules();
    s_.set_end_of_run(true);
    return;
  }
  display("VELTRIX ABEND - EXECUTION TERMINATED");
  display(message);
  if (waits_in_batch()) hit_enter_to_continue();
  stop_with(s_.engine_status);
}

void Pvltrix::cancel_modules() {
  for (std::string_view name : {"__SMFCB", "ABSEARCH", "PNXSIO", "IMSNUM2", "IMSAAE"}) rt_cancel(name);
}

}  // namespace sortutil
