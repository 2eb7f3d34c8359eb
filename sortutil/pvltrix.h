// PVLTRIX, the sort utility's main program (program-table name _PVLTRIX):
// online it shows the parameter panel QXSORT1 again and again and runs one
// engine job per Enter; in batch (a JCL file name on the command line) it
// fills the same panel fields from the JCL, validates them, translates the
// mainframe control statements and runs the engine once, ending with the
// engine's status as exit code.
//
// The program's data is ProgramState; its steps are members, spread over one
// file per concern: pvltrix.cpp (start, options, panel loop, help, end),
// validation.cpp, the SORTCNTL translation in sortcntl_statements.cpp (the
// reader), sortcntl_field_lists.cpp, sortcntl_conditions.cpp and
// sortcntl_emission.cpp over sortcntl_scan.h and sortcntl_tables.h,
// engine_run.cpp (engine texts, results, cancel_modules), jcl_reader.cpp.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "panel_records.h"
#include "program_state.h"
#include "program_table.h"

namespace sortutil {

// Online, the screen belongs to PNXSIO, and a console line written then would
// land over the panel. While held, the console's output is kept aside; when
// released, the terminal is given back (if anything was kept) and the kept
// output is written to the console where it belongs.
class HeldConsole {
 public:
  HeldConsole() = default;
  ~HeldConsole() { release(); }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  void hold();
  void release();
  bool holding() const { return held_ != nullptr; }

 private:
  std::FILE* saved_in_ = nullptr;
  std::FILE* saved_out_ = nullptr;
  std::FILE* held_ = nullptr;
};

class Pvltrix : public rt::Module {
 public:
  // The panels are compiled into the program's data.
  explicit Pvltrix(const UtilityBuild& build);

  int entry(rt::Params params) override;  // run_sort_utility; never returns to a caller
  void second_entry() override;           // close_on_cancel

  ProgramState& state() { return s_; }
  const UtilityBuild& build() const { return build_; }

  // ----- start, options, panel loop, help, end -----
  void run_sort_utility();
  // The command line: batch when it is not blank (then upper-cased), and
  // the options it holds.
  void read_command_line();
  void scan_debug_and_pause_options();
  // Batch: the JCL reader over the whole file, then CLOSE.
  void read_jcl_file();
  void fill_empty_fields_with_tildes();
  void tildes_to_blanks();
  // F3, End, or "=X" / "X" (the rest blank) in a command field.
  static bool ends_panel(uint16_t key, std::span<const char> command);
  // The console output held while the panel was shown goes to the console
  // once the screen is given back.
  void leave_screen();
  void attach_file_areas();
  void scan_ascii_option();
  void run_panel_loop();
  void panel_cycle();
  void show_help();
  void end_program();
  void close_on_cancel();

  // ----- parameter validation -----
  void validate_parameters();
  void test_dataset();

  // ----- SORTCNTL statement translation -----
  void read_sortcntl_step();
  void translate_statement();
  // A statement in file_record that the utility cannot carry out (OUTREC,
  // OPTION COPY, ...) fails the check on the SORTCNTL field; true when the
  // record holds one.
  bool refuse_unsupported_statement();
  StatementKind classify_statement();
  void translate_sort_or_merge(StatementKind kind);
  void translate_sum_fields();
  void translate_include_or_omit(bool include);
  void take_format_option();
  void start_field_list();
  void parse_field_list_step();
  void start_sum_list();
  void parse_sum_list_step();
  void check_list_end();
  void start_condition_list();
  void parse_condition_step();
  void normalise_number();
  void emit_sort_field(uint16_t i);
  void emit_sum_field(uint16_t i);
  void emit_condition(uint16_t i);
  void emit_condition_format(std::span<const char> entry);
  void emit_condition_value(std::span<const char> entry);
  void emit_condition_end(std::span<const char> entry, uint16_t i);
  void reemit_after_read();  // the re-emission once the whole data set was read

  // ----- engine texts, bridge and results -----
  void rewrite_field_types();
  void run_engine();
  void cancel_modules();

  // ----- batch JCL reader -----
  void read_jcl_step();
  void dispatch_jcl_card();
  void take_sortin_parameters();
  void take_sortout_dsn();
  void take_work_volume();
  // The two console lines, the wait of PAUSE (always in PVELTRIX), exit code 12.
  [[noreturn]] void missing_jcl_end(std::string_view text);
  // The value of a keyword that ends at card column `keyword_end` (1-based,
  // its last character), by the JCL value rule, whole.
  std::string jcl_value(uint16_t keyword_end) const;
  // A JCL value into its field, padded with blanks; one longer than the
  // field is cut and noted in jcl_value_cut.
  void put_jcl_value(SortField f, std::string_view value);

  // ----- shared helpers -----
  // A check failed: cursor flag 'C' on the field; the first failure of a pass
  // also sets error_found and the 25-character message.
  void flag_error(SortField f, std::string_view message);
  void set_cursor_flag(SortField f);
  void set_message(std::string_view message);  // padded with blanks to 25
  // ABSEARCH "RS", then end-of-pattern '}' ; "SS" for pattern in text (the
  // text followed by blanks to 256): true when found ("OK"), position from 1.
  // The pattern is given without its '}' (one at its end is taken as it).
  bool search_text(std::span<const char> text, std::string_view pattern, uint16_t* position = nullptr);
  // ABSEARCH "RS", end-of-pattern '}', pad character blank, then `function`
  // ("SA", "DA", "IA", ...) on text (followed by blanks to 256) with pattern
  // and replacement (given without their '}'): true when the status is "OK";
  // the 256-character result is then search_result().
  bool search_edit(std::string_view function, std::span<const char> text, std::string_view pattern,
                   std::string_view replacement);
  std::string_view search_result() const;
  // One file operation on the program's FileControlBlock; last_file_status
  // receives its status.
  rt::FileStatus file_operation(rt::FileOperationCode op);
  // DISPLAY one console line (online it is held until the screen has been
  // given back, see HeldConsole).
  void display(std::string_view line);
  // DISPLAY without a line end, and the console bell.
  void display_no_newline(std::string_view text);
  void sound_bell();
  // ACCEPT one character from the console.
  void accept_character(char* target);

  // The FieldStateEntry of a QXSORT1 field.
  panels::FieldStateEntry field_state(SortField f);
  // The message colour, stored as a 16-bit word over the message field's
  // attribute-override byte and the reserved byte after it.
  void set_message_colour(uint16_t colour);
  // The batch waits: with PAUSE in VELTRIX, always in PVELTRIX.
  bool waits_in_batch() const { return s_.pause_given() || build_.os2; }
  // "HIT ENTER TO CONTINUE  ", the bell, one character into end_of_run.
  void hit_enter_to_continue();
  // STOP RUN with the exit code.
  [[noreturn]] void stop_with(int return_code);

 private:
  // ----- the steps of validate_parameters, in their order -----
  void check_operation_marks();
  // Test-opens every SORTIN data set and packs the names into the input slots.
  void take_sortin_datasets();
  void check_lrecl_and_recfm();
  void test_sortout_dataset();
  void check_work_drive();
  // The SORTCNTL data set when one is named, else the SORT FIELDS lines.
  void translate_sortcntl_dataset();
  void take_field_lines();

  // ----- the steps of run_engine, in their order -----
  void build_output_name();
  void mark_input_slot_joins();
  void close_typed_field_list();
  void place_field_and_condition_texts();
  void join_input_names();
  void end_names_with_slash();
  void set_control_clauses();
  void show_control_text_and_wait();
  void call_bridge();
  void clear_run_texts();
  void report_engine_result();

  const UtilityBuild& build_;
  ProgramState s_;
  int return_code_ = 0;  // RETURN-CODE as the program sets it at its end
  HeldConsole held_console_;
};

// The result message of an engine run (25 characters): "RECORDS SORTED="
// with the count, the message of the status's table row, or "SORT ENDED RC= "
// with the status.
std::string engine_result_message(uint16_t status, uint32_t count);

// The module factories of the two builds.
std::unique_ptr<rt::Module> make_veltrix_main();
std::unique_ptr<rt::Module> make_pveltrix_main();

// The program table of a build: _PVLTRIX first (the program the run enters),
// then __SMFCB, ABSEARCH, PNXSIO, PNXKBD, QXCURSOR, IMSNUM2, IMSAAE.
void add_utility_modules(rt::ProgramTable& programs, const UtilityBuild& build);
// main() of a build: its program table, then the run.
int run_utility(const UtilityBuild& build, int argc, char** argv);

}  // namespace sortutil
