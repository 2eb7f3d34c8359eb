// Checks across statements, keyword conflicts and the defaults they complete.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::check_keyword_conflicts() { return fail(); }
bool Engine::validate_statements() { return fail(); }

}  // namespace engine
