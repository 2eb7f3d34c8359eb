// The earlier engine level's quicksort and its exchange routines.
#include "quick_sort.h"

#include <cstring>

namespace engine::earlier {

void swap_bytes(uint8_t* a, uint8_t* b, uint16_t swap_count) {
  for (uint16_t i = 0; i < swap_count; ++i) {
    uint8_t t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

void swap_words(uint8_t* a, uint8_t* b, uint16_t swap_count) {
  for (uint16_t i = 0; i < swap_count; ++i, a += 2, b += 2) {
    uint16_t x;
    uint16_t y;
    std::memcpy(&x, a, 2);  // elements need not be aligned for words
    std::memcpy(&y, b, 2);
    std::memcpy(a, &y, 2);
    std::memcpy(b, &x, 2);
  }
}

Exchange choose_exchange(uint16_t width) {
  if (width % 2 == 0) return {swap_words, static_cast<uint16_t>(width / 2)};
  return {swap_bytes, width};
}

uint16_t quick_sort(void* base, uint16_t count, uint16_t width, ElementCompare compare, void* context,
                    Exchange* chosen) {
  Exchange local;
  Exchange& exchange = chosen != nullptr ? *chosen : local;
  exchange = choose_exchange(width);
  if (count < 2 || width == 0) return 0;
  auto swap = [&](uint8_t* a, uint8_t* b) { exchange.routine(a, b, exchange.swap_count); };
  auto cmp = [&](const uint8_t* a, const uint8_t* b) { return compare(a, b, context); };

  struct Partition {
    uint8_t* lo;
    uint8_t* hi;
  };
  Partition stack[kPartitionStackSize];
  int depth = 0;
  uint16_t deepest = 0;

  uint8_t* const first = static_cast<uint8_t*>(base);
  const size_t w = width;
  uint8_t* lo = first;
  uint8_t* hi = first + static_cast<size_t>(count) * w;
  for (;;) {
    while (static_cast<size_t>(hi - lo) > 5 * w) {
      uint8_t* mid = lo + ((static_cast<size_t>(hi - lo) / 2) / w) * w;
      swap(mid, lo);
      uint8_t* i = lo + w;
      uint8_t* j = hi - w;
      if (cmp(i, j) > 0) swap(i, j);
      if (cmp(lo, j) > 0) swap(lo, j);
      if (cmp(i, lo) > 0) swap(i, lo);
      // The median of three is the pivot at lo, with a lesser element at
      // lo + w and a greater one at hi - w to stop the scans. The bounds are
      // tested as well, so that a comparator that is not a consistent order
      // can misplace records but never send a scan outside the partition.
      for (;;) {
        do i += w; while (i < hi && cmp(i, lo) < 0);
        do j -= w; while (j > lo && cmp(j, lo) > 0);
        if (i > j) break;
        swap(i, j);
      }
      swap(lo, j);
      // [lo, j) and [i, hi): the larger waits, the smaller goes on.
      bool right_larger = (hi - i) >= (j - lo);
      Partition larger = right_larger ? Partition{i, hi} : Partition{lo, j};
      if (right_larger) {
        hi = j;
      } else {
        lo = i;
      }
      // The stack cannot fill for a 16-bit count; if it did, the part left
      // out would still be sorted by the insertion pass.
      if (depth < kPartitionStackSize) {
        stack[depth++] = larger;
        if (depth > deepest) deepest = static_cast<uint16_t>(depth);
      }
    }
    if (depth == 0) break;
    --depth;
    lo = stack[depth].lo;
    hi = stack[depth].hi;
  }

  uint8_t* const end = first + static_cast<size_t>(count) * w;
  for (uint8_t* k = first + w; k < end; k += w) {
    for (uint8_t* p = k; p > first && cmp(p - w, p) > 0; p -= w) swap(p - w, p);
  }
  return deepest;
}

}  // namespace engine::earlier
