// The record-level sort: the operations of S_1RAAT.
// (Not built yet.)
#include "engine.h"

namespace engine {

uint16_t Engine::s_1raat(uint16_t, void*, uint16_t*, uint16_t* status_out) { if (status_out) *status_out = status; return status; }
void Engine::record_open() {}
void Engine::record_release() {}
void Engine::record_return() {}
void Engine::record_close() {}
bool Engine::release_record() { return fail(); }
bool Engine::process_run() { return fail(); }
bool Engine::return_next_record() { return fail(); }
void Engine::end_record_level() {}

}  // namespace engine
