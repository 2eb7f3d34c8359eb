// The input list, the reading of runs and INCLUDE/OMIT evaluation.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::first_input_name() { return fail(); }
bool Engine::next_input_name() { return fail(); }
bool Engine::open_input_file() { return fail(); }
bool Engine::save_kept_header() { return fail(); }
bool Engine::fill_run() { return fail(); }
bool Engine::split_records(uint8_t*, uint32_t) { return fail(); }
bool Engine::apply_include_omit() { return fail(); }
bool Engine::evaluate_conditions(const RecordDescriptor&) { return false; }
void Engine::compact_descriptors() {}
void Engine::sort_run() {}

}  // namespace engine
