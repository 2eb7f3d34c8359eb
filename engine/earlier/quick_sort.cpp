// The earlier engine level's quicksort (not built yet).
#include "quick_sort.h"

namespace engine::earlier {

void quick_sort(void*, uint16_t, uint16_t, ElementCompare, void*) {}

}  // namespace engine::earlier
