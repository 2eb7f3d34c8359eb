// Output building and writing.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::emit_record(const RecordDescriptor&) { return fail(); }
bool Engine::write_output_record(const RecordDescriptor&) { return fail(); }
bool Engine::write_run() { return fail(); }
void Engine::open_output_file() {}
void Engine::prompt_before_output() {}
bool Engine::copy_kept_header() { return fail(); }
bool Engine::flush_output() { return fail(); }

}  // namespace engine
