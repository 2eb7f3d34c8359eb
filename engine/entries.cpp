// The engine's C entries: each forwards to the process's one engine, which
// the deliverable that links these entries supplies (process_engine.h).
#include "process_engine.h"
#include "sort_engine.h"

extern "C" {

uint16_t sort_files(const char* inputs, const char* output, const char* control, uint32_t* count,
                    uint16_t* status) {
  return engine::process_engine().sort_files(inputs, output, control, count, status);
}

uint16_t C_S_2MAINS(const char* inputs, uint16_t inputs_length, const char* output, uint16_t output_length,
                    const char* control, uint16_t control_length, uint32_t* count, uint16_t* status) {
  return engine::process_engine().c_s_2mains(inputs, inputs_length, output, output_length, control,
                                             control_length, count, status);
}

uint16_t S_1RAAT(uint16_t op, void* record_area, uint16_t* length, uint16_t* status) {
  return engine::process_engine().s_1raat(op, record_area, length, status);
}

}  // extern "C"
