// The input list, the reading of runs and INCLUDE/OMIT evaluation.
// (Not built yet.)
#include <cstring>

#include "engine.h"

namespace engine {

bool Engine::first_input_name() {
  cursor = input_list;
  end = input_list == nullptr ? nullptr : input_list + input_list_length;
  return next_token(kNameDelimiters);
}

bool Engine::next_input_name() {
  cursor = saved_list_cursor;
  end = saved_list_end;
  return next_token(kNameDelimiters);
}

bool Engine::open_input_file() {
  // A name that does not fit the name buffer cannot be opened.
  if (token == nullptr || token_length >= kFileNameSize) return fail();
  std::memcpy(file_name, token, token_length);
  file_name[token_length] = 0;
  // The earlier level has no OPEN statement: its inputs open without a share mode.
  input_handle = services_.open_read(file_name, variant_.earlier() ? 0 : share_mode);
  if (input_handle == kBadHandle) {
    input_handle = kNoHandle;
    return fail();
  }
  return succeed();
}
bool Engine::save_kept_header() { return fail(); }
bool Engine::fill_run() { return fail(); }
bool Engine::split_records(uint8_t*, uint32_t) { return fail(); }
bool Engine::apply_include_omit() { return fail(); }
bool Engine::evaluate_conditions(const RecordDescriptor&) { return false; }
void Engine::compact_descriptors() {}
void Engine::sort_run() {}

}  // namespace engine
