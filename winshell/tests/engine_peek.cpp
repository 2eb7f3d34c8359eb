/*
 * Copies a few counters, sizes and pointers out of the one engine that the process shares, as
 * plain integers and a bool, so that a caller needs none of the engine's types.
 */
#include "engine_peek.h"

#include "process_engine.h"

namespace engine_peek {

uint16_t handle_count() { return engine::process_engine().handle_count; }
uint32_t block_size() { return engine::process_engine().block_size; }
uint32_t descriptor_capacity() { return engine::process_engine().descriptor_capacity; }
std::uintptr_t owner_window() { return engine::process_engine().owner_window; }

bool memory_released() {
  const engine::Engine& e = engine::process_engine();
  for (uint8_t* block : e.memory_blocks) {
    if (block != nullptr) return false;
  }
  return e.output_buffer == nullptr && e.descriptors == nullptr && e.held_buffer == nullptr;
}

}  // namespace engine_peek
