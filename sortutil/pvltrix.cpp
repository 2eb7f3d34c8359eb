// The main program: start, options, the panel loop, help and the end.
// (Not built yet.)
#include "pvltrix.h"

namespace sortutil {

int Pvltrix::entry(rt::Params) { return 0; }
void Pvltrix::second_entry() {}
void Pvltrix::run_sort_utility() {}
void Pvltrix::attach_file_areas() {}
void Pvltrix::scan_ascii_option() {}
void Pvltrix::run_panel_loop() {}
void Pvltrix::panel_cycle() {}
void Pvltrix::show_help() {}
void Pvltrix::end_program() {}
void Pvltrix::close_on_cancel() {}
void Pvltrix::flag_error(SortField, std::string_view) {}
void Pvltrix::set_cursor_flag(SortField) {}
void Pvltrix::set_message(std::string_view) {}
bool Pvltrix::search_text(std::span<const char>, std::string_view, uint16_t*) { return false; }
rt::FileStatus Pvltrix::file_operation(rt::FileOperationCode) { return {}; }
void Pvltrix::display(std::string_view) {}
void Pvltrix::accept_character(char*) {}
std::unique_ptr<rt::Module> make_veltrix_main() { return std::make_unique<Pvltrix>(kVeltrix); }
std::unique_ptr<rt::Module> make_pveltrix_main() { return std::make_unique<Pvltrix>(kPveltrix); }

}  // namespace sortutil
