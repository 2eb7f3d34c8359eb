// The sort utility's program data: everything the main program PVLTRIX and its
// steps (validation, SORTCNTL translation, engine run, JCL reader) read and
// write. It is the working storage of the PVLTRIX module, so it starts as
// zero bytes except where a value is given, and it lives for the whole run.
//
// Texts are fixed-width character areas padded with blanks, as the program's
// messages, the engine texts and the console lines are laid out by position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "absearch.h"
#include "line_files.h"

namespace sortutil {

// The comparisons and moves of the program's fixed-width character areas.
namespace area {
// A character is above blank when it is above the blank in code order.
inline bool above_blank(char c) { return static_cast<unsigned char>(c) > ' '; }
// A text compares above blanks when its first character that is not a blank
// is above the blank.
inline bool above_blanks(std::span<const char> text) {
  for (char c : text)
    if (c != ' ') return above_blank(c);
  return false;
}
// A word stands in a text when one of the separators is before it (so never
// at the text's start) and a separator, or the end of the text, after it.
inline bool holds_word(std::string_view text, std::string_view word, std::string_view separators = " ") {
  auto separates = [&](char c) { return separators.find(c) != std::string_view::npos; };
  for (std::size_t at = text.find(word, 1); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const std::size_t after = at + word.size();
    if (separates(text[at - 1]) && (after >= text.size() || separates(text[after]))) return true;
  }
  return false;
}
// The text into the area: cut at its width, padded with blanks.
inline void put_padded(std::span<char> to, std::span<const char> text) {
  const std::size_t n = text.size() < to.size() ? text.size() : to.size();
  for (std::size_t i = 0; i < to.size(); ++i) to[i] = i < n ? text[i] : ' ';
}
}  // namespace area

// The two builds of the utility: one source, the difference as a value.
struct UtilityBuild {
  std::string_view version;  // shown in the banner "- VELTRIX Ver 1.1.01 --- "
  bool os2;                  // PVELTRIX: no PAUSE option, the waits always happen
  // The banner of the message line, exactly 25 characters.
  std::string banner() const { return "- VELTRIX Ver " + std::string(version) + " --- "; }
};
inline constexpr UtilityBuild kVeltrix{"1.1.01", false};
inline constexpr UtilityBuild kPveltrix{"1.1.00", true};

// The fields of the parameter panel QXSORT1, in field-table order.
enum SortField : uint8_t {
  message_line,
  command_field,
  sort_mark,
  merge_mark,
  sortin_dsn_1,
  lrecl,
  recfm,
  sortin_dsn_2,
  sortin_dsn_3,
  sortin_dsn_4,
  sortin_dsn_5,
  sortout_dsn,
  work_drive,
  sortcntl_dsn,
  field_line_1,
  field_line_2,
  field_line_3,
  kSortFieldCount,
};

// The five SORTIN fields in the order their names are taken.
inline constexpr std::array<SortField, 5> kSortinFields = {sortin_dsn_1, sortin_dsn_2, sortin_dsn_3, sortin_dsn_4,
                                                           sortin_dsn_5};

// Where a field's text stands in SortPanelFields (0-based) and its width.
struct FieldPlace {
  std::size_t offset;
  std::size_t width;
};
inline constexpr std::array<FieldPlace, kSortFieldCount> kSortFieldPlaces{{
    {0, 25},    // message_line
    {25, 44},   // command_field
    {69, 1},    // sort_mark
    {70, 1},    // merge_mark
    {71, 35},   // sortin_dsn_1
    {106, 5},   // lrecl
    {111, 1},   // recfm
    {112, 44},  // sortin_dsn_2
    {156, 44},  // sortin_dsn_3
    {200, 44},  // sortin_dsn_4
    {244, 44},  // sortin_dsn_5
    {288, 44},  // sortout_dsn
    {332, 1},   // work_drive
    {333, 44},  // sortcntl_dsn
    {377, 67},  // field_line_1
    {444, 67},  // field_line_2
    {511, 67},  // field_line_3
}};
inline constexpr std::size_t kSortPanelFieldsSize = 578;

// One panel as PNXSIO takes it: control block, text definition, field table.
struct PanelSet {
  std::vector<uint8_t> control_block;
  std::vector<uint8_t> text_definition;
  std::vector<uint8_t> field_table;
};

// The SORTCNTL translator's tables and parser state.
inline constexpr std::size_t kSortFieldEntries = 21;
inline constexpr std::size_t kSortFieldEntrySize = 11;  // position 5, length 3, format 2, order 1
inline constexpr std::size_t kConditionEntries = 21;
inline constexpr std::size_t kConditionEntrySize = 44;

// The parts of a list entry, in the order a list reads them: SORT/MERGE
// fields are position, length, format, order; SUM fields position, length,
// format; conditions position, length, format, operator, value, connector.
enum class ListPart : uint8_t { position, length, format, order, comparison_operator, value, connector };

// What classify_statement found in a record holding " FIELDS=".
enum class StatementKind : uint8_t { none, sort, merge, sum_fields, sum_none };

// The SUM part of the SortFieldText, so that a re-emission rebuilds it after
// the SORT/MERGE fields.
enum class SumPart : uint8_t { absent, fields, fields_none };

struct SortcntlState {
  std::array<char, 80> work_copy{};
  // List parser state.
  uint16_t scan_position = 0;  // column 1-80
  ListPart part = ListPart::position;
  std::array<char, 8> token{};
  std::array<char, 8> format_token{};
  uint16_t token_index = 0;
  bool need_next_record = false;
  bool list_done = false;
  bool conditions_done = false;
  bool in_include_statement = false;
  uint16_t entry = 0;             // the next free SortFieldTable entry (from 1)
  uint16_t sort_field_count = 0;  // n: the SORT/MERGE fields, for the SUM statement
  uint16_t condition_number = 0;  // current condition (from 1)
  uint16_t condition_count = 0;   // m
  uint16_t value_index = 0;
  bool value_open = false;
  bool value_closed = false;
  uint16_t connector_index = 0;
  SumPart sum_part = SumPart::absent;
  uint16_t sum_last_entry = 0;            // SUM fields are the entries n+1..sum_last_entry
  // The SUM part follows the keys whether the SUM statement came before or
  // after the SORT/MERGE statement: the length of the SortFieldText before
  // its SUM part (at the start of a data set, the text as it stands), and
  // whether a SUM statement of the data set being read was translated.
  uint16_t keys_text_length = 0;
  bool sum_in_data_set = false;
  bool condition_emission_ended = false;  // an empty condition entry ended the emission
  // Tables, kept until the next list of their kind (for re-emission).
  std::array<char, kSortFieldEntries * kSortFieldEntrySize> sort_field_table{};
  std::array<char, kConditionEntries * kConditionEntrySize> condition_table{};
  std::array<char, 20> condition_prefix{};
  uint16_t condition_prefix_length = 0;
  std::array<char, 2> default_format{};  // zero bytes until a FORMAT= is read
  // Set by a FORMAT= option, read once the data set was read: emits the
  // SORT/MERGE fields or the conditions again with the new default format.
  bool reemit_sort_fields = false;
  bool reemit_conditions = false;
  std::array<char, 501> work_text{};
  uint16_t write_pointer = 0;
};

// One InputSlot of ProgramState::input_list: a SORTIN name of 44 characters,
// then room for the "+ " that joins it to the next.
inline constexpr std::size_t kInputSlotWidth = 46;

struct ProgramState {
  // --- the main program (start, options, panel loop) ---
  std::array<char, 122> command_line{};
  char batch_mode = 0;
  char character_set = 0;  // 'E' translate quoted condition values to EBCDIC, 'A' keep them
  char debug_option = 0;
  char pause_option = 0;
  char end_of_run = 0;
  char error_found = 0;
  char help_done = 0;
  uint16_t engine_status = 0;
  uint32_t record_count = 0;

  // --- the program's one file ---
  std::array<char, 79> open_file_name{};
  std::array<char, 256> file_record{};
  rt::FileStatus last_file_status;
  rt::FileControlBlock file;
  char files_attached = 0;  // the guard byte of attach_file_areas
  char dataset_missing = 0;
  char read_done = 0;
  char first_read = 0;

  // --- the panels: QXSORT1's control block holds SortPanelFields ---
  PanelSet qxsort1;
  PanelSet qxsort2;
  PanelSet qxsort4;

  // --- the one SearchEditBlock of every ABSEARCH call ---
  panels::SearchEditBlock search;

  // --- validation and engine texts ---
  // Five InputSlots, then the EngineInputList.
  std::array<char, kSortinFields.size() * kInputSlotWidth> input_list{};
  uint16_t input_slot_count = 0;
  // The EngineOutputName: the 44 characters of the SORTOUT name, then room
  // for its '/' and NUL, so that a name of 44 characters reaches the engine
  // whole.
  std::array<char, 46> output_name{};
  char operation_letter = 0;  // 'S' or 'M'
  std::array<char, 501> sort_field_text{};
  uint16_t sort_field_text_length = 0;  // the position of its final ')'
  std::array<char, 401> condition_text{};
  uint16_t condition_text_length = 0;
  uint16_t conditions_present = 0;
  std::array<char, 1050> control_text{};  // the EngineControlText, '/' at position 1049

  // --- the SORTCNTL translator ---
  SortcntlState cntl;

  // --- the JCL reader ---
  char jcl_context = 0;  // ' ', 'I', 'O', 'W'
  uint16_t sortin_dsn_count = 0;
  // The fields whose JCL value was longer than the field: the field keeps the
  // value's first characters, and the validation refuses it, since the cut
  // value names another file or another record length.
  std::array<bool, kSortFieldCount> jcl_value_cut{};

  // The one-character flags by name: '1' is on, anything else off.
  bool batch() const { return batch_mode == '1'; }
  bool debug_given() const { return debug_option == '1'; }
  bool pause_given() const { return pause_option == '1'; }
  bool run_ends() const { return end_of_run == '1'; }
  bool has_error() const { return error_found == '1'; }
  bool help_finished() const { return help_done == '1'; }
  bool files_are_attached() const { return files_attached == '1'; }
  bool dataset_is_missing() const { return dataset_missing == '1'; }
  bool reading_done() const { return read_done == '1'; }
  bool opens_on_next_read() const { return first_read == '1'; }  // the next read step opens the file first
  void set_batch_mode(bool on) { batch_mode = flag_byte(on); }
  void set_debug_option(bool on) { debug_option = flag_byte(on); }
  void set_pause_option(bool on) { pause_option = flag_byte(on); }
  void set_end_of_run(bool on) { end_of_run = flag_byte(on); }
  void set_error_found(bool on) { error_found = flag_byte(on); }
  void set_help_done(bool on) { help_done = flag_byte(on); }
  void set_files_attached(bool on) { files_attached = flag_byte(on); }
  void set_dataset_missing(bool on) { dataset_missing = flag_byte(on); }
  void set_read_done(bool on) { read_done = flag_byte(on); }
  void set_first_read(bool on) { first_read = flag_byte(on); }
  // Quoted condition values go to the engine in EBCDIC (no ASCII option).
  bool translates_to_ebcdic() const { return character_set == 'E'; }

  // The text of a QXSORT1 field, inside the control block.
  std::span<char> field(SortField f) { return fields().subspan(kSortFieldPlaces[f].offset, kSortFieldPlaces[f].width); }
  // All 578 characters of SortPanelFields (empty until the panels exist).
  std::span<char> fields() {
    if (qxsort1.control_block.size() < kSortPanelFieldsSize) return {};
    auto* end = reinterpret_cast<char*>(qxsort1.control_block.data() + qxsort1.control_block.size());
    return std::span<char>(end - kSortPanelFieldsSize, kSortPanelFieldsSize);
  }

 private:
  static char flag_byte(bool on) { return on ? '1' : '0'; }
};

}  // namespace sortutil
