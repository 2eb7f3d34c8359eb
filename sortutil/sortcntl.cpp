// SORTCNTL statement translation into the engine's control language.
// (Not built yet.)
#include "pvltrix.h"

namespace sortutil {

void Pvltrix::read_sortcntl_step() {}
void Pvltrix::translate_statement() {}
void Pvltrix::classify_statement() {}
void Pvltrix::take_format_option() {}
void Pvltrix::start_field_list() {}
void Pvltrix::parse_field_list_step() {}
void Pvltrix::start_sum_list() {}
void Pvltrix::parse_sum_list_step() {}
void Pvltrix::check_list_end() {}
void Pvltrix::start_condition_list() {}
void Pvltrix::parse_condition_step() {}
void Pvltrix::normalise_number() {}
void Pvltrix::reemit_after_read() {}
void Pvltrix::emit_sort_field(uint16_t) {}
void Pvltrix::emit_sum_field(uint16_t) {}
void Pvltrix::emit_condition(uint16_t) {}

}  // namespace sortutil
