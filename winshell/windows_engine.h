// The process's engine in the Windows build, for the counted entry, which
// cannot see the engine's headers: they declare the DOS build's C_S_2MAINS.
#pragma once

#include <cstdint>

namespace winshell {

// A whole job through the counted entry of the engine, whose PAUS message
// box the window owner_window owns.
uint16_t run_counted_job(std::uintptr_t owner_window, const char* inputs, uint16_t inputs_length, const char* output,
                         uint16_t output_length, const char* control, uint16_t control_length, uint32_t* count,
                         uint16_t* status);

}  // namespace winshell
