// The handlers of the control statements.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::run_keyword_handler(uint16_t) { return fail(); }
bool Engine::handle_addr() { return fail(); }
bool Engine::handle_bypa() { return fail(); }
bool Engine::handle_core() { return fail(); }
bool Engine::handle_deli() { return fail(); }
bool Engine::handle_file() { return fail(); }
bool Engine::handle_incl() { return fail(); }
bool Engine::handle_keyo() { return fail(); }
bool Engine::handle_limi() { return fail(); }
bool Engine::handle_sort() { return fail(); }
bool Engine::handle_omit() { return fail(); }
bool Engine::handle_outr() { return fail(); }
bool Engine::handle_paus() { return fail(); }
bool Engine::handle_reco() { return fail(); }
bool Engine::handle_work() { return fail(); }
bool Engine::handle_alts() { return fail(); }
bool Engine::handle_equa() { return fail(); }
bool Engine::handle_orig() { return fail(); }
bool Engine::handle_apos() { return fail(); }
bool Engine::handle_sum() { return fail(); }
bool Engine::handle_appe() { return fail(); }
bool Engine::handle_over() { return fail(); }
bool Engine::handle_open() { return fail(); }
bool Engine::handle_noyi() { return fail(); }
bool Engine::handle_verb() { return fail(); }
bool Engine::handle_dup(uint8_t) { return fail(); }

}  // namespace engine
