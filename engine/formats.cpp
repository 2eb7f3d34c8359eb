// Record formats: header inspection, record readers, trailers and finishing steps.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::inspect_format_header() { return fail(); }
RecordScan Engine::read_record(const uint8_t*, uint32_t, uint32_t*) { return RecordScan::incomplete; }
bool Engine::write_format_trailer() { return fail(); }
bool Engine::finish_format_output() { return fail(); }

}  // namespace engine
