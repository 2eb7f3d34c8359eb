// The statuses each entry of the engine can give (engine/sort_engine.h, the
// bad-argument statuses 10000 + keyword number and the conflict statuses
// 10000 + 100(i+1) + (j+1)), so that a target can tell a status that no entry
// may give from a failure that is the input's fault.
#pragma once

#include <cstdint>

#include "engine.h"

namespace fuzz {

enum class EngineEntry {
  job,          // sort_files, C_S_2MAINS
  record_open,  // S_1RAAT operations
  record_release,
  record_return,
  record_close,
};

bool is_possible_status(uint16_t status, EngineEntry entry, const engine::EngineVariant& variant);

}  // namespace fuzz
