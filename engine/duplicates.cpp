// The duplicate and SUM filter on the way to the output.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::filter_duplicates(const RecordDescriptor&) { filter_result = FILTER_DELIVER; return succeed(); }
void Engine::compare_with_held(const RecordDescriptor&) {}
bool Engine::hold_record(const RecordDescriptor&) { return fail(); }
bool Engine::deliver_held_record() { return fail(); }
void Engine::add_sum_fields(const RecordDescriptor&) {}

}  // namespace engine
