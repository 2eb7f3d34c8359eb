// Memory sizing and allocation of a job.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::allocate_sort_memory() { return fail(); }
bool Engine::next_memory_block() { return fail(); }
void Engine::release_sort_memory() {}
void Engine::start_new_run() {}

}  // namespace engine
