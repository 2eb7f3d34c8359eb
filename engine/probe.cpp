// The handle probe and the names of the work files.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::probe_handles() { return fail(); }
void Engine::build_work_file_name(char) {}

}  // namespace engine
