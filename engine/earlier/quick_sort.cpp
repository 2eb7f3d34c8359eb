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

namespace {

// An element's address, the compare and the exchange of one sort.
struct Elements {
  uint8_t* first;
  size_t width;
  ElementCompare compare;
  void* context;
  Exchange exchange;

  int cmp(const uint8_t* a, const uint8_t* b) const { return compare(a, b, context); }
  void swap(uint8_t* a, uint8_t* b) const { exchange.routine(a, b, exchange.swap_count); }
  uint8_t* at(uint8_t* lo, size_t k) const { return lo + k * width; }
};

// A heap sort of [lo, hi) over the same compare: n log n compares whatever
// the compare answers, and for a consistent order the same result as the
// partitions would give.
void heap_sort(const Elements& e, uint8_t* lo, uint8_t* hi) {
  const size_t n = static_cast<size_t>(hi - lo) / e.width;
  auto sift_down = [&](size_t root, size_t end) {
    for (;;) {
      size_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && e.cmp(e.at(lo, child + 1), e.at(lo, child)) > 0) ++child;
      if (e.cmp(e.at(lo, child), e.at(lo, root)) <= 0) return;
      e.swap(e.at(lo, root), e.at(lo, child));
      root = child;
    }
  };
  for (size_t k = n / 2; k-- > 0;) sift_down(k, n);
  for (size_t end = n; end > 1; --end) {
    e.swap(lo, e.at(lo, end - 1));
    sift_down(0, end - 1);
  }
}

// Partitions of at most this many elements are left to the insertion pass.
constexpr size_t kSmallPartition = 5;

// A part of the array still to be sorted, [lo, hi), and how many partitions
// lie above it.
struct Partition {
  uint8_t* lo;
  uint8_t* hi;
  uint16_t level;
};

// The median of three as the pivot at lo, with a lesser element at lo + w
// and a greater one at hi - w to stop the scans.
void take_median_of_three(const Elements& e, uint8_t* lo, uint8_t* hi) {
  const size_t w = e.width;
  uint8_t* mid = lo + ((static_cast<size_t>(hi - lo) / 2) / w) * w;
  e.swap(mid, lo);
  uint8_t* i = lo + w;
  uint8_t* j = hi - w;
  if (e.cmp(i, j) > 0) e.swap(i, j);
  if (e.cmp(lo, j) > 0) e.swap(lo, j);
  if (e.cmp(i, lo) > 0) e.swap(i, lo);
}

// Exchanges the elements on the wrong side of the pivot at lo, then puts the
// pivot in its place: [lo, *j_out) and [*i_out, hi) are left to sort. The
// bounds are tested as well, so that a comparator that is not a consistent
// order can misplace records but never send a scan outside the partition.
void partition_around_pivot(const Elements& e, uint8_t* lo, uint8_t* hi, uint8_t** i_out, uint8_t** j_out) {
  const size_t w = e.width;
  uint8_t* i = lo + w;
  uint8_t* j = hi - w;
  for (;;) {
    do i += w; while (i < hi && e.cmp(i, lo) < 0);
    do j -= w; while (j > lo && e.cmp(j, lo) > 0);
    if (i > j) break;
    e.swap(i, j);
  }
  e.swap(lo, j);
  *i_out = i;
  *j_out = j;
}

// Splits *part in two: the smaller part goes on in *part, the larger one is
// returned to wait.
Partition split_partition(const Elements& e, Partition* part) {
  uint8_t* const lo = part->lo;
  uint8_t* const hi = part->hi;
  take_median_of_three(e, lo, hi);
  uint8_t* i = nullptr;
  uint8_t* j = nullptr;
  partition_around_pivot(e, lo, hi, &i, &j);
  const uint16_t level = static_cast<uint16_t>(part->level + 1);
  if ((hi - i) >= (j - lo)) {
    *part = {lo, j, level};
    return {i, hi, level};
  }
  *part = {i, hi, level};
  return {lo, j, level};
}

// Partitions the array down to parts of at most five elements. A compare
// that is no consistent order (a key type that finds every record greater
// than every other) can split off one element at a time, which would make
// the partitions quadratic: a partition nested deeper than twice
// log2(count) levels is heap sorted instead. A consistent order never gets
// there in practice, and gets the same result if it does. Returns the most
// partitions that were pending at once.
uint16_t sort_partitions(const Elements& e, uint16_t count) {
  uint16_t depth_limit = 0;
  for (uint32_t m = count; m > 1; m >>= 1) depth_limit = static_cast<uint16_t>(depth_limit + 2);

  Partition stack[kPartitionStackSize];
  int depth = 0;
  uint16_t deepest = 0;
  Partition part{e.first, e.first + static_cast<size_t>(count) * e.width, 0};
  for (;;) {
    while (static_cast<size_t>(part.hi - part.lo) > kSmallPartition * e.width) {
      if (part.level > depth_limit) {
        heap_sort(e, part.lo, part.hi);
        break;
      }
      // Only the larger part waits: the part that goes on is at most half of
      // the one before it, so no more than 16 parts (log2 of a 16-bit
      // count) wait at once.
      static_assert(kPartitionStackSize >= 16);
      stack[depth++] = split_partition(e, &part);
      if (depth > deepest) deepest = static_cast<uint16_t>(depth);
    }
    if (depth == 0) return deepest;
    part = stack[--depth];
  }
}

// Under a consistent order every element now stands in its own partition of
// at most five, so none moves back more than four places; the bound keeps
// the pass linear under any other compare.
void insertion_pass(const Elements& e, uint16_t count) {
  const size_t w = e.width;
  uint8_t* const end = e.first + static_cast<size_t>(count) * w;
  for (uint8_t* k = e.first + w; k < end; k += w) {
    uint8_t* p = k;
    for (size_t moved = 0; moved + 1 < kSmallPartition && p > e.first && e.cmp(p - w, p) > 0; ++moved, p -= w) {
      e.swap(p - w, p);
    }
  }
}

}  // namespace

uint16_t quick_sort(void* base, uint16_t count, uint16_t width, ElementCompare compare, void* context,
                    Exchange* chosen) {
  Exchange local;
  Exchange& exchange = chosen != nullptr ? *chosen : local;
  exchange = choose_exchange(width);
  if (count < 2 || width == 0) return 0;
  const Elements e{static_cast<uint8_t*>(base), width, compare, context, exchange};
  const uint16_t deepest = sort_partitions(e, count);
  insertion_pass(e, count);
  return deepest;
}

}  // namespace engine::earlier
