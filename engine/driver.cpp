// The job driver: the entries' work, the reset of the state, the output-is-input check and the end-of-job clean-up.
// (Not built yet.)
#include "engine.h"

namespace engine {

Engine::~Engine() { release_sort_memory(); }
uint16_t Engine::sort_files(const char*, const char*, const char*, uint32_t* count, uint16_t* status_out) { if (count) *count = 0; if (status_out) *status_out = 0; return 0; }
uint16_t Engine::c_s_2mains(const char*, uint16_t, const char*, uint16_t, const char*, uint16_t, uint32_t* count, uint16_t* status_out) { if (count) *count = 0; if (status_out) *status_out = 0; return 0; }
bool Engine::run_sort() { return fail(); }
void Engine::reset_engine_state() {}
bool Engine::check_output_not_input() { return fail(); }
bool Engine::finish_sort() { return fail(); }

}  // namespace engine
