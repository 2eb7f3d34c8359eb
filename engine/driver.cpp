// The job driver: the entries' work, the reset of the state, the output-is-input
// check and the end-of-job clean-up.
#include <cstring>

#include "engine.h"

namespace engine {

Engine::~Engine() { release_sort_memory(); }

uint16_t Engine::sort_files(const char*, const char*, const char*, uint32_t* count, uint16_t* status_out) {
  if (count) *count = 0;
  if (status_out) *status_out = 0;
  return 0;
}

uint16_t Engine::c_s_2mains(const char*, uint16_t, const char*, uint16_t, const char*, uint16_t, uint32_t* count,
                            uint16_t* status_out) {
  if (count) *count = 0;
  if (status_out) *status_out = 0;
  return 0;
}

bool Engine::run_sort() { return fail(); }

void Engine::reset_engine_state() {
  // Memory still held by a record-level sort that ended without its clean-up
  // is given back before the state forgets it.
  release_sort_memory();

  // Everything but the caller's texts and references starts afresh.
  EngineState keep = *this;
  static_cast<EngineState&>(*this) = EngineState{};
  input_list = keep.input_list;
  input_list_length = keep.input_list_length;
  output_text = keep.output_text;
  output_text_length = keep.output_text_length;
  control_text = keep.control_text;
  control_length = keep.control_length;
  record_area = keep.record_area;
  record_length_ref = keep.record_length_ref;
  step_failed = keep.step_failed;

  condition_stack_size = kConditionStackSize;
  condition_stack_top = kConditionStackSize;
  std::strcpy(statement_delimiters, variant_.earlier() ? kEarlierStatementDelimiters : kStatementDelimiters);

  // The output name is the first token of the output text; quotes mean
  // nothing there, so the quote character is unset while it is read.
  output_name = nullptr;
  output_name_length = 0;
  quote_character = 0;
  cursor = output_text;
  end = output_text == nullptr ? nullptr : output_text + output_text_length;
  uint16_t saved_step = step_failed;
  if (output_text != nullptr && next_token(kNameDelimiters)) {
    output_name = token;
    output_name_length = token_length;
  }
  step_failed = saved_step;
  quote_character = '"';

  // Defaults. The earlier level has no CORE default: without CORE its blocks
  // take the fixed size.
  core_kilobytes = variant_.earlier() ? 0 : 2000;
  format_index = FORMAT_TXT;
  conflict[FLAG_TXT] = 1;
  group_minimum = 1;
  field_delimiter = ',';
  end_byte = 0x1A;
}

bool Engine::check_output_not_input() { return fail(); }

bool Engine::finish_sort() { return fail(); }

}  // namespace engine
