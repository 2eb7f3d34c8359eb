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

}  // namespace

bool Engine::allocate_sort_memory() {
  const uint32_t fixed = variant_.fixed_block_size();
  const uint32_t n = handle_count;
  const uint32_t wanted_blocks = n > 2 ? std::min<uint32_t>(n - 2, kMaxBlocks) : 1;

  uint32_t size;
  if (core_kilobytes == 0) {
    size = fixed;
  } else {
    // The earlier level divides by the handle count itself, the later one by
    // the handle count plus 10; both drop the remainder.
    uint32_t divisor = variant_.earlier() ? std::max<uint32_t>(n, 1) : n + 10;
    uint32_t v = static_cast<uint16_t>(core_kilobytes / divisor) * 1024u;
    if (v > fixed) v = fixed;
    if (v < kSmallestBlock) return fail(STATUS_NO_MEMORY);
    size = v;
  }

  if (duplicate_filter_active) {
    held_buffer = static_cast<uint8_t*>(services_.allocate(held_buffer_size));
    if (held_buffer == nullptr) return fail(STATUS_NO_MEMORY);
  }

  const uint32_t descriptor_factor = variant_.earlier() ? 4 : 10;
  for (; size >= kSmallestBlock; size /= 2) {
    output_buffer_size = size;
    output_buffer = static_cast<uint8_t*>(services_.allocate(size));
    if (output_buffer == nullptr) continue;

    // The capacity is counted in the descriptor size of the build, while the
    // array holds the engine's own descriptors, and behind them the run
    // sort's entries and its scratch area, in the same allocation.
    uint32_t area = std::min(descriptor_factor * size, fixed);
    descriptor_capacity = area / variant_.descriptor_size();
    descriptors = static_cast<RecordDescriptor*>(
        services_.allocate(static_cast<std::size_t>(descriptor_capacity) * kDescriptorEntryBytes));
    if (descriptors == nullptr) {
      services_.release(output_buffer);
      output_buffer = nullptr;
      continue;
    }

    block_size = size;
    uint32_t k = 0;
    while (k < wanted_blocks) {
      memory_blocks[k] = static_cast<uint8_t*>(services_.allocate(size));
      if (memory_blocks[k] == nullptr) break;
      ++k;
    }
    if (k == wanted_blocks) {
      last_block_index = static_cast<uint16_t>(wanted_blocks - 1);
      memory_allocated = 1;
      return succeed();
    }
    if (static_cast<double>(k) > 0.6 * static_cast<double>(n)) {
      // Fewer blocks will do; with fewer blocks fewer work files may exist
      // before an intermediate merge.
      last_block_index = static_cast<uint16_t>(k - 1);
      handle_count = static_cast<uint16_t>(k + 1);
      memory_allocated = 1;
      return succeed();
    }
    while (k > 0) {
      --k;
      services_.release(memory_blocks[k]);
      memory_blocks[k] = nullptr;
    }
    services_.release(descriptors);
    descriptors = nullptr;
    services_.release(output_buffer);
    output_buffer = nullptr;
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
