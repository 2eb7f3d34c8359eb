// What the sort utility's bridge __SMFCB needs of the engine: the counted
// entry C_S_2MAINS of the earlier engine level, the level that VELTRIX (DOS
// build) and PVELTRIX (OS/2 build) carry. Each build has one engine per
// process, so one job's state at a time, as the later level's entries have.
#pragma once

#include <cstdint>

#include "system_services.h"

namespace engine {

enum class EarlierBuild : uint8_t { dos, os2 };

// Runs one job as C_S_2MAINS does (sort_engine.h), on the host's files, with
// every file name of the texts mapped through `resolver` first.
uint16_t earlier_level_c_s_2mains(EarlierBuild build, NameResolver resolver, const char* inputs,
                                  uint16_t inputs_length, const char* output, uint16_t output_length,
                                  const char* control, uint16_t control_length, uint32_t* count,
                                  uint16_t* status);

}  // namespace engine
