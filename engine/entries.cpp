// The engine's C entries that every build shares: each forwards to the
// process's one engine, which the deliverable that links these entries
// supplies (process_engine.h). The counted entry differs between the builds
// (counted_entry.cpp for the DOS build; the Windows build's takes the owner
// window first).
#include "process_engine.h"
#include "sort_engine.h"

extern "C" {

uint16_t sort_files(const char* inputs, const char* output, const char* control, uint32_t* count,
                    uint16_t* status) {
  return engine::process_engine().sort_files(inputs, output, control, count, status);
}

uint16_t S_1RAAT(uint16_t op, void* record_area, uint16_t* length, uint16_t* status) {
  return engine::process_engine().s_1raat(op, record_area, length, status);
}

}  // extern "C"
