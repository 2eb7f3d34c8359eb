// Memory sizing and allocation of a job.
//
// A job takes all of its memory here, once, after the handle probe: the
// held-record buffer of the duplicate filter, the output buffer, the
// descriptor array and up to handle_count - 2 memory blocks, all of one block
// size derived from CORE and the handle count. Nothing else allocates while
// records flow; finish_sort gives it all back.
#include <algorithm>

#include "engine.h"

namespace engine {

namespace {

constexpr uint32_t kSmallestBlock = 1000;

// The block size CORE asks for, at most the fixed size; below
// kSmallestBlock when CORE is too small for one block. The earlier level
// divides by the handle count itself, the later one by the handle count
// plus 10; both drop the remainder.
uint32_t block_size_for_core(const Engine& e) {
  const uint32_t fixed = e.variant().fixed_block_size();
  if (e.core_kilobytes == 0) return fixed;
  const uint32_t n = e.handle_count;
  const uint32_t divisor = e.variant().earlier() ? std::max<uint32_t>(n, 1) : n + 10;
  return std::min<uint32_t>(static_cast<uint16_t>(e.core_kilobytes / divisor) * 1024u, fixed);
}

// Allocates blocks of `size` bytes from index 0 until `wanted` are had or
// one is refused; returns how many were had.
uint32_t allocate_blocks(Engine& e, uint32_t size, uint32_t wanted) {
  uint32_t k = 0;
  while (k < wanted) {
    e.memory_blocks[k] = static_cast<uint8_t*>(e.services().allocate(size));
    if (e.memory_blocks[k] == nullptr) break;
    ++k;
  }
  return k;
}

// One attempt at a block size: the output buffer, the descriptor array and
// the blocks. True when the job can go on with the blocks it got; otherwise
// all that the attempt took is given back.
bool allocate_at_block_size(Engine& e, uint32_t size) {
  SystemServices& services = e.services();
  const uint32_t n = e.handle_count;
  const uint32_t wanted_blocks = n > 2 ? std::min<uint32_t>(n - 2, kMaxBlocks) : 1;

  e.output_buffer_size = size;
  e.output_buffer = static_cast<uint8_t*>(services.allocate(size));
  if (e.output_buffer == nullptr) return false;

  // The capacity is counted in the descriptor size of the build, while the
  // array holds the engine's own descriptors, and behind them the run sort's
  // entries and its scratch area, in the same allocation.
  const uint32_t descriptor_factor = e.variant().earlier() ? 4 : 10;
  const uint32_t area = std::min(descriptor_factor * size, e.variant().fixed_block_size());
  e.descriptor_capacity = area / e.variant().descriptor_size();
  e.descriptors = static_cast<RecordDescriptor*>(
      services.allocate(static_cast<std::size_t>(e.descriptor_capacity) * kDescriptorEntryBytes));
  if (e.descriptors == nullptr) {
    services.release(e.output_buffer);
    e.output_buffer = nullptr;
    return false;
  }

  e.block_size = size;
  uint32_t k = allocate_blocks(e, size, wanted_blocks);
  if (k == wanted_blocks) {
    e.last_block_index = static_cast<uint16_t>(wanted_blocks - 1);
    return true;
  }
  if (static_cast<double>(k) > 0.6 * static_cast<double>(n)) {
    // Fewer blocks will do; with fewer blocks fewer work files may exist
    // before an intermediate merge.
    e.last_block_index = static_cast<uint16_t>(k - 1);
    e.handle_count = static_cast<uint16_t>(k + 1);
    return true;
  }
  while (k > 0) {
    --k;
    services.release(e.memory_blocks[k]);
    e.memory_blocks[k] = nullptr;
  }
  services.release(e.descriptors);
  e.descriptors = nullptr;
  services.release(e.output_buffer);
  e.output_buffer = nullptr;
  return false;
}

}  // namespace

bool Engine::allocate_sort_memory() {
  uint32_t size = block_size_for_core(*this);
  if (size < kSmallestBlock) return fail(STATUS_NO_MEMORY);

  // The held-record buffer survives every halving of the block size.
  if (duplicate_filter_active) {
    held_buffer = static_cast<uint8_t*>(services_.allocate(held_buffer_size));
    if (held_buffer == nullptr) return fail(STATUS_NO_MEMORY);
  }
  for (; size >= kSmallestBlock; size /= 2) {
    if (allocate_at_block_size(*this, size)) {
      memory_allocated = 1;
      return succeed();
    }
  }

  descriptor_capacity = 0;
  output_buffer_size = 0;
  block_size = 0;
  if (held_buffer != nullptr) {
    services_.release(held_buffer);
    held_buffer = nullptr;
  }
  return fail(STATUS_NO_MEMORY);
}

bool Engine::next_memory_block() {
  if (next_block_index > last_block_index || memory_blocks[next_block_index] == nullptr) return fail();
  current_block = memory_blocks[next_block_index];
  current_block_used = 0;
  ++next_block_index;
  return succeed();
}

void Engine::release_sort_memory() {
  for (auto& block : memory_blocks) {
    if (block != nullptr) services_.release(block);
    block = nullptr;
  }
  if (descriptors != nullptr) services_.release(descriptors);
  descriptors = nullptr;
  if (output_buffer != nullptr) services_.release(output_buffer);
  output_buffer = nullptr;
  if (held_buffer != nullptr) services_.release(held_buffer);
  held_buffer = nullptr;
  current_block = nullptr;
  memory_allocated = 0;
}

void Engine::start_new_run() {
  next_block_index = 0;
  next_memory_block();
  descriptor_count = 0;
  descriptors_full = 0;
}

}  // namespace engine
