// The earlier engine level's own sort routines: the quicksort over record
// descriptors with its exchange helpers.
#pragma once

#include <cstdint>

namespace engine::earlier {

// Positive when the first element sorts after the second.
using ElementCompare = int (*)(const void* a, const void* b, void* context);

void quick_sort(void* base, uint16_t count, uint16_t width, ElementCompare compare, void* context);

}  // namespace engine::earlier
