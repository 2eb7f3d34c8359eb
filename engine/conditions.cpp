// INCL and OMIT condition lists and their constants.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::parse_conditions() { return fail(); }
bool Engine::push_condition_stack(uint8_t) { return fail(); }
bool Engine::pop_condition_stack(uint8_t*) { return fail(); }

}  // namespace engine
