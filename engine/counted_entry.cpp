// The counted entry C_S_2MAINS of the DOS build, over the process's engine.
#include "process_engine.h"
#include "sort_engine.h"

extern "C" uint16_t C_S_2MAINS(const char* inputs, uint16_t inputs_length, const char* output,
                               uint16_t output_length, const char* control, uint16_t control_length,
                               uint32_t* count, uint16_t* status) {
  return engine::process_engine().c_s_2mains(inputs, inputs_length, output, output_length, control,
                                             control_length, count, status);
}
