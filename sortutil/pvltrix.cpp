// The main program: start, options, the panel loop with its keys, the help
// panels, the end with the exit code, and the helpers the other steps share.
#include "pvltrix.h"

#include <algorithm>
#include <string>

#include "absearch.h"
#include "console.h"
#include "imsaae.h"
#include "imsnum2.h"
#include "pnxkbd.h"
#include "pnxsio.h"
#include "qxcursor.h"
#include "qxsort_panels.h"
#include "screen.h"
#include "smfcb.h"
#include "start_run.h"

namespace sortutil {

namespace {

constexpr uint16_t kNormalColour = 0x000F;
constexpr uint16_t kErrorColour = 0x000C;
constexpr std::size_t kMessageWidth = 25;
constexpr std::size_t kHelpCommandWidth = 8;
constexpr std::string_view kValidationAbend = "VELTRIX ABEND - EXECUTION TERMINATED HIT ENTER TO END VELTRIX";

using area::above_blank;
using area::above_blanks;

// An empty span is left alone, so callers may pass s_.fields() or a help field without testing
// whether it exists.
void fill(std::span<char> area, char c) { std::fill(area.begin(), area.end(), c); }

// The help pages' two fields: the message (25) and the command field (8),
// the last 33 bytes of their control blocks.
std::span<char> help_field(PanelSet& panel, bool command) {
  panels::PanelControlBlock block{std::span<uint8_t>(panel.control_block)};
  // The message takes bytes 0 to 24 of the texts and the command field bytes 25 to 32. If the
  // block is too short for that, the result is an empty span, which fill() ignores and
  // ends_panel() reads as no command.
  std::size_t offset = block.texts_offset() + (command ? kMessageWidth : 0);
  std::size_t width = command ? kHelpCommandWidth : kMessageWidth;
  if (!block.holds(offset, width)) return {};
  return std::span<char>(reinterpret_cast<char*>(panel.control_block.data() + offset), width);
}

uint16_t key_code_of(PanelSet& panel) {
  return panels::PanelControlBlock{std::span<uint8_t>(panel.control_block)}.key_code();
}

}  // namespace

// ----- the module -----

Pvltrix::Pvltrix(const UtilityBuild& build) : build_(build) {
  // The panels must exist before the run starts: fields() yields an empty span until the control
  // block of QXSORT1 holds 578 bytes.
  s_.qxsort1 = make_qxsort1();
  s_.qxsort2 = make_qxsort2();
  s_.qxsort4 = make_qxsort4();
}

int Pvltrix::entry(rt::Params) {
  run_sort_utility();
  return return_code_;
}

void Pvltrix::second_entry() { close_on_cancel(); }

void Pvltrix::close_on_cancel() {
  // The test keeps a cancel from closing a file that was never opened or was already closed.
  if (s_.file.is_open()) file_operation(rt::FILE_CLOSE);
}

// ----- start -----

void Pvltrix::run_sort_utility() {
  // Comes first because each later step that reads a file works through s_.file, which has no name
  // or record area until then.
  attach_file_areas();

  return_code_ = 0;
  fill(s_.input_list, ' ');
  fill(s_.output_name, ' ');
  // The fields are blanked before the JCL is read, since in batch the JCL reader puts its values
  // into these same fields.
  fill(s_.fields(), ' ');
  s_.set_end_of_run(false);
  for (PanelSet* panel : {&s_.qxsort1, &s_.qxsort2, &s_.qxsort4})
    panels::PanelControlBlock{std::span<uint8_t>(panel->control_block)}.set_alarm(0);

  read_command_line();

  if (s_.batch()) read_jcl_file();

  // Set again after the JCL reader, which shares this flag and the one file block, so that the
  // next read step opens its own file.
  s_.set_first_read(true);
  run_panel_loop();
  end_program();
}

void Pvltrix::read_command_line() {
  fill(s_.command_line, ' ');
  rt::rt_accept_command_line(rt::item(s_.command_line));
  // A NUL is below the blank, so above_blanks() would call a line that starts with one empty, and
  // holds_word() would not accept it as the end of a word.
  std::replace(s_.command_line.begin(), s_.command_line.end(), '\0', ' ');

  if (above_blanks(s_.command_line)) {
    // Upper-casing comes before the option scans, which look for capitals: "my.jcl debug/" is
    // found as " DEBUG/".
    for (char& c : s_.command_line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    s_.set_batch_mode(true);
  } else {
    s_.set_batch_mode(false);
  }

  // The default has to be set before the scan, which only ever changes it to 'A'.
  s_.character_set = 'E';
  scan_ascii_option();
  scan_debug_and_pause_options();
}

void Pvltrix::read_jcl_file() {
  s_.set_dataset_missing(false);
  s_.set_read_done(false);
  s_.set_first_read(true);
  s_.cntl.reemit_sort_fields = false;
  s_.cntl.reemit_conditions = false;
  s_.jcl_context = ' ';
  while (!s_.reading_done()) read_jcl_step();
  file_operation(rt::FILE_CLOSE);
}

void Pvltrix::attach_file_areas() {
  if (s_.files_are_attached()) return;
  // The file block refers to the arrays inside s_ and holds no text of its own, so the program
  // state must stay at its address while the file is in use.
  s_.file.file_name = rt::item(s_.open_file_name);
  s_.file.record_area = rt::item(s_.file_record);
  s_.set_files_attached(true);
}

void Pvltrix::scan_ascii_option() {
  // ASCII as a word: a blank before it (so not in position 1) and a blank, or
  // the end of the line, after it.
  if (area::holds_word(std::string_view(s_.command_line.data(), s_.command_line.size()), "ASCII"))
    s_.character_set = 'A';
}

void Pvltrix::scan_debug_and_pause_options() {
  s_.set_debug_option(search_text(s_.command_line, " DEBUG/"));
  // PVELTRIX has no PAUSE option: it always waits.
  s_.set_pause_option(!build_.os2 && search_text(s_.command_line, " PAUSE"));
  // Resets the shared search block, so that nothing of the option searches is left in it for the
  // next ABSEARCH call.
  s_.search.set_field(panels::search_edit::function_code, "RS");
  rt_call("ABSEARCH", {s_.search.item()});
}

// ----- the panel loop -----

void Pvltrix::run_panel_loop() {
  // Only a run with panels holds its output back; in batch the lines go straight to the console.
  if (!s_.batch()) held_console_.hold();
  s_.set_error_found(false);
  while (!s_.run_ends()) panel_cycle();
}

void Pvltrix::fill_empty_fields_with_tildes() {
  // Starts at command_field, so the message line, which comes before it in the enum, never gets
  // tildes. A field counts as empty when its first character other than a blank is not above the
  // blank.
  for (uint8_t f = command_field; f < kSortFieldCount; ++f) {
    std::span<char> text = s_.field(static_cast<SortField>(f));
    if (!above_blanks(text)) fill(text, '~');
  }
}

// Works on all 578 characters, so a '~' typed inside a value becomes a blank as well.
void Pvltrix::tildes_to_blanks() { std::replace(s_.fields().begin(), s_.fields().end(), '~', ' '); }

// The command must fill the field from its first character: "=X" followed by blanks ends the
// panel, while " =X" and "=XY" do not.
bool Pvltrix::ends_panel(uint16_t key, std::span<const char> command) {
  if (key == panels::KEY_F3 || key == panels::KEY_END) return true;
  auto is = [&](std::string_view word) {
    if (command.size() < word.size() || !std::equal(word.begin(), word.end(), command.begin())) return false;
    return std::all_of(command.begin() + static_cast<std::ptrdiff_t>(word.size()), command.end(),
                       [](char c) { return c == ' '; });
  };
  return is("=X") || is("X");
}

void Pvltrix::panel_cycle() {
  fill(s_.input_list, ' ');
  fill(s_.output_name, ' ');
  fill(s_.condition_text, ' ');
  s_.conditions_present = 0;

  // error_found still tells how the previous cycle ended. After an error the message and the
  // cursor flag of that cycle are kept and only the colour changes; otherwise the banner replaces
  // the old message.
  if (!s_.has_error()) {
    set_cursor_flag(sort_mark);
    set_message_colour(kNormalColour);
    set_message(build_.banner());
  } else {
    set_message_colour(kErrorColour);
  }

  fill_empty_fields_with_tildes();

  if (s_.batch()) {
    tildes_to_blanks();
  } else {
    rt_call("PNXSIO", {rt::Item(s_.qxsort1.control_block), rt::Item(s_.qxsort1.text_definition),
                       rt::Item(s_.qxsort1.field_table)});
    // Must come before ends_panel(), which wants blanks after the command: "=X" followed by tildes
    // would not match.
    tildes_to_blanks();

    const uint16_t key = key_code_of(s_.qxsort1);
    if (ends_panel(key, s_.field(command_field))) {
      s_.set_end_of_run(true);
      rt::rt_clear_screen();
      return;
    }
    // Help leaves error_found untouched, so an error message shown before F1 is still there
    // afterwards.
    if (key == panels::KEY_F1) {
      show_help();
      return;
    }
    if (key != panels::KEY_ENTER) {
      set_cursor_flag(command_field);
      s_.set_error_found(true);
      set_message("INVALID PFKEY");
      return;
    }
  }

  // Cleared just before the checks because flag_error() stores a message only while no error is
  // set; a leftover flag would hide the new one.
  s_.set_error_found(false);
  validate_parameters();
  if (s_.has_error()) {
    // Online the loop shows the panel again with the message. Batch has nobody to correct the
    // fields, so it prints the message and ends with exit code 12, never reaching run_engine().
    if (!s_.batch()) return;
    display(std::string_view(s_.field(message_line).data(), kMessageWidth));
    display(kValidationAbend);
    if (waits_in_batch()) accept_character(&s_.end_of_run);
    s_.set_end_of_run(true);
    stop_with(12);
  }
  if (!s_.batch()) rewrite_field_types();
  run_engine();
}

// ----- help -----

void Pvltrix::show_help() {
  for (PanelSet* page : {&s_.qxsort2, &s_.qxsort4}) {
    fill(help_field(*page, false), ' ');
    // A command left from an earlier visit, such as "=X", would otherwise still stand in the field
    // when help opens again.
    fill(help_field(*page, true), ' ');
    fill(help_field(*page, false), '-');
  }
  s_.set_help_done(false);
  auto show = [&](PanelSet& page) {
    rt_call("PNXSIO", {rt::Item(page.control_block), rt::Item(page.text_definition), rt::Item(page.field_table)});
  };
  auto flag_command_field = [](PanelSet& page) {
    // Field states count from 0: the message is 0 and the command field 1.
    panels::PanelControlBlock{std::span<uint8_t>(page.control_block)}.state(1).set_flag(panels::FIELD_FLAG_CURSOR);
  };
  while (!s_.help_finished()) {
    flag_command_field(s_.qxsort2);
    flag_command_field(s_.qxsort4);
    show(s_.qxsort2);
    const uint16_t key = key_code_of(s_.qxsort2);
    if (ends_panel(key, help_field(s_.qxsort2, true))) {
      s_.set_help_done(true);
    } else if (key == panels::KEY_F8) {
      show(s_.qxsort4);
      // The F8 was already copied into key; resetting it keeps the old key from standing in the
      // first page's block when that page is shown again. From the second page, F3, End or "=X"
      // leaves help altogether, and other keys lead back to the first page.
      panels::PanelControlBlock{std::span<uint8_t>(s_.qxsort2.control_block)}.set_key_code(panels::KEY_ENTER);
      if (ends_panel(key_code_of(s_.qxsort4), help_field(s_.qxsort4, true))) s_.set_help_done(true);
    }
  }
}

// ----- the end -----

void Pvltrix::end_program() {
  // The exit code is the status of the last engine run, or 0 when the panel was left before any
  // run set one.
  return_code_ = s_.engine_status;
  leave_screen();
  return_code_ = rt_exit_program(return_code_);
}

void Pvltrix::leave_screen() { held_console_.release(); }

void HeldConsole::hold() {
  // A second hold() must not save the temporary file as the console's own output, or release()
  // could not restore the real one.
  if (held_ != nullptr) return;
  held_ = std::tmpfile();
  if (held_ == nullptr) return;  // without a place to keep it, the output goes out as it comes
  saved_in_ = rt::console_in_stream();
  saved_out_ = rt::console_out_stream();
  rt::set_console_streams(saved_in_, held_);
}

void HeldConsole::release() {
  if (held_ == nullptr) return;
  std::fflush(held_);
  // The file has only been written to, so its position is the number of bytes kept. It is 0 when
  // the user leaves without any job output, and the screen is then not ended here.
  const long kept = std::ftell(held_);
  // The real streams are put back before the held text is copied, so later console lines no longer
  // go to the file that is about to be closed.
  rt::set_console_streams(saved_in_, saved_out_);
  if (kept > 0) {
    rt::end_screen();
    // Besides going back to the start, this is the repositioning that C requires between writing a
    // stream and reading it.
    std::rewind(held_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, held_)) > 0;) std::fwrite(buffer, 1, n, saved_out_);
    std::fflush(saved_out_);
  }
  std::fclose(held_);
  // Makes the destructor's release() do nothing after an explicit one.
  held_ = nullptr;
}

void Pvltrix::stop_with(int return_code) {
  return_code_ = return_code;
  rt_stop_run(return_code);
}

// ----- shared helpers -----

panels::FieldStateEntry Pvltrix::field_state(SortField f) {
  // The enum value is used directly as the index, so the order of SortField must stay that of the
  // panel's field table.
  return panels::PanelControlBlock{std::span<uint8_t>(s_.qxsort1.control_block)}.state(f);
}

void Pvltrix::set_cursor_flag(SortField f) { field_state(f).set_flag(panels::FIELD_FLAG_CURSOR); }

void Pvltrix::set_message_colour(uint16_t colour) {
  panels::FieldStateEntry state = field_state(message_line);
  state.set_u16(1, colour);
}

void Pvltrix::set_message(std::string_view message) { area::put_padded(s_.field(message_line), message); }

void Pvltrix::flag_error(SortField f, std::string_view message) {
  set_cursor_flag(f);
  if (!s_.has_error()) {
    s_.set_error_found(true);
    set_message(message);
  }
}

bool Pvltrix::search_edit(std::string_view function, std::span<const char> text, std::string_view pattern,
                          std::string_view replacement) {
  namespace se = panels::search_edit;
  // Adds the end mark only where it is absent: "ABC" and "ABC}" both give "ABC}".
  auto closed = [](std::string_view part) {
    std::string s(part);
    if (s.empty() || s.back() != '}') s.push_back('}');
    return s;
  };
  // The reset is a call of its own and runs before the fields are set. The real function code goes
  // in last, because it replaces the "RS" in the same field.
  s_.search.set_field(se::function_code, "RS");
  rt_call("ABSEARCH", {s_.search.item()});
  s_.search.set_field(se::delimiter, "}");
  s_.search.set_field(se::pad_character, " ");
  s_.search.set_field(se::pattern, closed(pattern));
  // An empty replacement is passed without an end mark, as search_text() does for a plain search.
  s_.search.set_field(se::replacement, replacement.empty() ? std::string() : closed(replacement));
  s_.search.set_field(se::text, std::string_view(text.data(), std::min(text.size(), se::kTextWidth)));
  s_.search.set_field(se::function_code, function);
  rt_call("ABSEARCH", {s_.search.item()});
  return s_.search.field(se::status) == "OK";
}

// This is a view into the one shared block, so the next search changes it; copy the text if it is
// needed longer.
std::string_view Pvltrix::search_result() const { return s_.search.field(panels::search_edit::result); }

bool Pvltrix::search_text(std::span<const char> text, std::string_view pattern, uint16_t* position) {
  bool found = search_edit("SS", text, pattern, {});
  // Position 0 means not found, as matches count from 1: " DEBUG/" in "A.JCL DEBUG/" is at 6.
  if (position != nullptr) *position = found ? s_.search.number(panels::search_edit::match_position) : 0;
  return found;
}

rt::FileStatus Pvltrix::file_operation(rt::FileOperationCode op) {
  s_.last_file_status = rt::rt_file_operation(op, s_.file);
  return s_.last_file_status;
}

void Pvltrix::display(std::string_view line) { rt::rt_display(line); }

void Pvltrix::display_no_newline(std::string_view text) { rt::rt_display_no_newline(text); }

// In batch no panel is shown: the bell is the console's.
void Pvltrix::sound_bell() { rt::rt_display_no_newline("\a"); }

void Pvltrix::accept_character(char* target) { rt::rt_accept_console(rt::Item(reinterpret_cast<uint8_t*>(target), 1)); }

void Pvltrix::hit_enter_to_continue() {
  display("HIT ENTER TO CONTINUE  ");
  sound_bell();
  accept_character(&s_.end_of_run);
}

// ----- the two programs -----

std::unique_ptr<rt::Module> make_veltrix_main() { return std::make_unique<Pvltrix>(kVeltrix); }
// Pvltrix keeps only a reference to its build, which is sound because kPveltrix and kVeltrix are
// constants that live for the whole run.
std::unique_ptr<rt::Module> make_pveltrix_main() { return std::make_unique<Pvltrix>(kPveltrix); }

void add_utility_modules(rt::ProgramTable& programs, const UtilityBuild& build) {
  // The same program name is registered in both builds; only the factory behind it differs, and
  // likewise for __SMFCB.
  programs.add("_PVLTRIX", build.os2 ? make_pveltrix_main : make_veltrix_main);
  programs.add("__SMFCB", build.os2 ? make_smfcb_os2 : make_smfcb);
  programs.add("ABSEARCH", panels::make_absearch);
  programs.add("PNXSIO", panels::make_pnxsio);
  programs.add("PNXKBD", panels::make_pnxkbd);
  programs.add("QXCURSOR", panels::make_qxcursor);
  programs.add("IMSNUM2", panels::make_imsnum2);
  programs.add("IMSAAE", panels::make_imsaae);
}

int run_utility(const UtilityBuild& build, int argc, char** argv) {
  rt::ProgramTable programs;
  add_utility_modules(programs, build);
  return rt::start_run(programs, argc, argv);
}

}  // namespace sortutil
