// The engine's C entries: one process-wide engine, the later level in its DOS
// build, on the host's system services. File names in the three texts go
// through the run time's drive table and DOS case rule, so "D:IN.DAT" and an
// upper-cased name of a lower-case file both work.
#include "drives.h"
#include "engine.h"
#include "sort_engine.h"

namespace {

engine::Engine& process_engine() {
  static engine::PosixSystemServices services(&rt::resolve_name);
  static engine::Engine engine(services, engine::kLaterDos);
  return engine;
}

}  // namespace

extern "C" {

uint16_t sort_files(const char* inputs, const char* output, const char* control, uint32_t* count,
                    uint16_t* status) {
  return process_engine().sort_files(inputs, output, control, count, status);
}

uint16_t C_S_2MAINS(const char* inputs, uint16_t inputs_length, const char* output, uint16_t output_length,
                    const char* control, uint16_t control_length, uint32_t* count, uint16_t* status) {
  return process_engine().c_s_2mains(inputs, inputs_length, output, output_length, control, control_length,
                                     count, status);
}

uint16_t S_1RAAT(uint16_t op, void* record_area, uint16_t* length, uint16_t* status) {
  return process_engine().s_1raat(op, record_area, length, status);
}

}  // extern "C"
