// What the shell's test reads of the process's engine after a job. The test
// cannot include the engine's headers, which declare the DOS build's
// C_S_2MAINS beside the Windows build's.
#pragma once

#include <cstdint>

namespace engine_peek {

uint16_t handle_count();
uint32_t block_size();
uint32_t descriptor_capacity();
std::uintptr_t owner_window();
// The engine holds no memory: every pointer it released is cleared.
bool memory_released();

}  // namespace engine_peek
