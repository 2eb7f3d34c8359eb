// PVLTRIX, the sort utility's main program (program-table name _PVLTRIX):
// online it shows the parameter panel QXSORT1 again and again and runs one
// engine job per Enter; in batch (a JCL file name on the command line) it
// fills the same panel fields from the JCL, validates them, translates the
// mainframe control statements and runs the engine once, ending with the
// engine's status as exit code.
//
// The program's data is ProgramState; its steps are members, spread over one
// file per concern: pvltrix.cpp (start, options, panel loop, help, end),
// validation.cpp, sortcntl.cpp (SORTCNTL translation), engine_run.cpp
// (engine texts, results, cancel_modules), jcl_reader.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "program_state.h"
#include "program_table.h"

namespace sortutil {

class Pvltrix : public rt::Module {
 public:
  explicit Pvltrix(const UtilityBuild& build) : build_(build) {}

  int entry(rt::Params params) override;  // run_sort_utility; never returns to a caller
  void second_entry() override;           // close_on_cancel

  ProgramState& state() { return s_; }
  const UtilityBuild& build() const { return build_; }

  // ----- start, options, panel loop, help, end -----
  void run_sort_utility();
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
  void classify_statement();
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

  // ----- shared helpers -----
  // A check failed: cursor flag 'C' on the field; the first failure of a pass
  // also sets error_found and the 25-character message.
  void flag_error(SortField f, std::string_view message);
  void set_cursor_flag(SortField f);
  void set_message(std::string_view message);  // padded with blanks to 25
  // ABSEARCH "RS", then end-of-pattern '}' ; "SS" for pattern in text (the
  // text followed by blanks to 256): true when found ("OK"), position from 1.
  bool search_text(std::span<const char> text, std::string_view pattern, uint16_t* position = nullptr);
  rt::FileStatus file_operation(rt::FileOperationCode op);
  void display(std::string_view line);
  void accept_character(char* target);

 private:
  const UtilityBuild& build_;
  ProgramState s_;
};

// The module factories of the two builds.
std::unique_ptr<rt::Module> make_veltrix_main();
std::unique_ptr<rt::Module> make_pveltrix_main();

}  // namespace sortutil
