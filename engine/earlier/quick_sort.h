// The earlier engine level's own sort routines: the quicksort over a run's
// record descriptors with its byte and word exchange helpers.
#pragma once

#include <cstdint>

namespace engine::earlier {

// Positive when the first element sorts after the second.
using ElementCompare = int (*)(const void* a, const void* b, void* context);

// Exchanges swap_count units (bytes or 16-bit words) of two elements.
using ExchangeRoutine = void (*)(uint8_t* a, uint8_t* b, uint16_t swap_count);
void swap_bytes(uint8_t* a, uint8_t* b, uint16_t swap_count);
void swap_words(uint8_t* a, uint8_t* b, uint16_t swap_count);

// The exchange chosen for a sort: words when the element width is even,
// else bytes, and how many of them make one element.
struct Exchange {
  ExchangeRoutine routine = nullptr;
  uint16_t swap_count = 0;
};
Exchange choose_exchange(uint16_t width);

// The partitions a sort may leave pending at once.
inline constexpr int kPartitionStackSize = 25;

// Sorts count elements of width bytes in place (sort_run passes the run's
// descriptors and compare_records): median-of-three partitions
// down to five elements, the larger part of each pending on a stack, then one
// straight insertion pass over the whole array. The exchange is chosen first,
// whatever the count, and kept in *exchange when one is given (the engine
// keeps it in its state). Returns the most partitions that were pending at
// once (at most log2(count), far below the stack size).
//
// Any consistent order gives its one sorted result. A compare that is none
// (a key type that calls every record greater) still costs n log n compares:
// partitions nested deeper than 2 log2(count) are heap sorted, and the
// insertion pass moves no element more than the four places a partition of
// five can need.
uint16_t quick_sort(void* base, uint16_t count, uint16_t width, ElementCompare compare, void* context,
                    Exchange* exchange = nullptr);

}  // namespace engine::earlier
