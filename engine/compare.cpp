// Key types, field location and record comparison.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::locate_field(const uint8_t*, uint16_t, uint16_t, uint16_t, FieldRef*) const { return false; }
CompareResult Engine::compare_key_type(uint8_t, const CompareOperands&) const { return COMPARE_EQUAL; }
int Engine::compare_records(const RecordDescriptor& a, const RecordDescriptor& b) const { return a.sequence < b.sequence ? -1 : 1; }
bool Engine::evaluate_operator(uint8_t, uint8_t, const CompareOperands&) const { return false; }

}  // namespace engine
