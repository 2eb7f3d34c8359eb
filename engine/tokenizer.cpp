// The control-language tokenizer, the word-table lookup and the parse loop.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::next_token(const char*) { return fail(); }
bool Engine::lookup_keyword() { return fail(); }
bool Engine::expect_open_paren() { return fail(); }
bool Engine::expect_close_paren() { return fail(); }
bool Engine::parse_control_statements() { return fail(); }
bool Engine::skip_separators() { return fail(); }
bool Engine::skip_bracket_group() { return fail(); }
bool Engine::is_delimiter() { return false; }
bool Engine::scan_quoted_token() { return fail(); }
bool Engine::scan_plain_token() { return fail(); }
bool Engine::token_is_quoted() const { return false; }
uint16_t Engine::token_number16() const { return 0; }
uint32_t Engine::token_number32() const { return 0; }
bool Engine::lookup_in(const WordTable&) { return fail(); }

}  // namespace engine
