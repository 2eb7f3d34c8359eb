// The run sort: the descriptors of one run put in the order of the sort keys.
//
// The earlier level sorts them with its own quick_sort. The later level sorts
// them with the introspective sort below, straight when the first key has no
// prefix, otherwise through entries that carry the first key's prefix, so
// that most compares read neither a descriptor nor a record; where every
// record has a prefix and the keys order consistently, the prefixes are
// radix sorted and only records of equal prefixes are compared. Only
// descriptors move; the records stay where they were read.
#include <algorithm>
#include <utility>

#include "earlier/quick_sort.h"
#include "engine.h"

namespace engine {

namespace {

// ----- the introspective sort -----
//
// Every index is checked against its range's bounds, so that no comparator,
// however it behaves, can move it outside the array. Where the key types
// order consistently its result is that of any correct sort (the sequence
// number is the last key); where they do not, the result depends on the
// compares made, so descriptors and prefixed entries go through this same
// sort with the same answers.

// A part of the array still to be sorted, [lo, hi), and how many more times
// it may be partitioned before it is heap sorted.
struct Range {
  uint32_t lo, hi;
  int depth;
};

// Ranges of at most this many elements are left to the insertion pass.
constexpr uint32_t kSmallRange = 16;

// Twice log2(n): the partitions a consistent order hardly ever exceeds.
int partition_depth_limit(uint32_t n) {
  int depth = 0;
  for (uint32_t m = n; m > 1; m >>= 1) depth += 2;
  return depth;
}

template <class T, class Less>
void insertion_pass(T* a, uint32_t lo, uint32_t hi, Less less) {
  for (uint32_t i = lo + 1; i < hi; ++i) {
    T v = a[i];
    uint32_t j = i;
    while (j > lo && less(v, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
}

// n log n compares whatever the comparator answers.
template <class T, class Less>
void heap_sort(T* a, uint32_t lo, uint32_t hi, Less less) {
  std::make_heap(a + lo, a + hi, less);
  std::sort_heap(a + lo, a + hi, less);
}

// Splits r around the median of three with bounded scans: *left and *right
// are the parts still to be sorted.
template <class T, class Less>
void partition(T* a, const Range& r, Less less, Range* left, Range* right) {
  const uint32_t mid = r.lo + (r.hi - r.lo) / 2;
  const uint32_t last = r.hi - 1;
  if (less(a[mid], a[r.lo])) std::swap(a[mid], a[r.lo]);
  if (less(a[last], a[mid])) {
    std::swap(a[last], a[mid]);
    if (less(a[mid], a[r.lo])) std::swap(a[mid], a[r.lo]);
  }
  const T pivot = a[mid];
  int64_t i = r.lo;
  int64_t j = last;
  while (i <= j) {
    while (i <= j && less(a[i], pivot)) ++i;
    while (i <= j && less(pivot, a[j])) --j;
    if (i <= j) std::swap(a[i++], a[j--]);
  }
  *left = {r.lo, static_cast<uint32_t>(j + 1), r.depth - 1};
  *right = {static_cast<uint32_t>(i), r.hi, r.depth - 1};
}

template <class T, class Less>
void sort_elements(T* a, uint32_t n, Less less) {
  // Only the larger part of a partition waits, and the part that goes on is
  // at most half of the one before it, so fewer than 64 ranges ever wait.
  Range pending[64];
  int count = 0;
  pending[count++] = {0, n, partition_depth_limit(n)};
  while (count > 0) {
    Range r = pending[--count];
    for (;;) {
      const uint32_t size = r.hi - r.lo;
      if (size <= kSmallRange) {
        insertion_pass(a, r.lo, r.hi, less);
        break;
      }
      if (r.depth == 0) {
        heap_sort(a, r.lo, r.hi, less);
        break;
      }
      Range left;
      Range right;
      partition(a, r, less, &left, &right);
      if (left.hi - left.lo >= size || right.hi - right.lo >= size) {
        // No progress: only an inconsistent comparator gets here.
        heap_sort(a, r.lo, r.hi, less);
        break;
      }
      if (left.hi - left.lo < right.hi - right.lo) std::swap(left, right);
      pending[count++] = left;
      r = right;
    }
  }
}

// ----- the prefixed entries -----

// Sorts entries by their prefixes, least significant byte first, each pass
// stable, moving them between the entries and the scratch area; a byte that
// every prefix has alike costs no pass. Returns the area that holds the
// result. Entries with equal prefixes stay to be ordered by their records.
SortEntry* radix_sort_by_prefix(SortEntry* entries, SortEntry* scratch, uint32_t n) {
  uint32_t counts[8][256] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t p = entries[i].prefix;
    for (int d = 0; d < 8; ++d) ++counts[d][(p >> (8 * d)) & 0xFF];
  }
  SortEntry* from = entries;
  SortEntry* to = scratch;
  for (int d = 0; d < 8; ++d) {
    uint32_t* count = counts[d];
    const int shift = 8 * d;
    if (count[(from[0].prefix >> shift) & 0xFF] == n) continue;
    uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      const uint32_t here = count[b];
      count[b] = sum;
      sum += here;
    }
    for (uint32_t i = 0; i < n; ++i) to[count[(from[i].prefix >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  return from;
}

// Sorts each group of entries with equal prefixes by the records.
template <class Less>
void sort_equal_prefixes(SortEntry* sorted, uint32_t n, Less less) {
  for (uint32_t i = 0; i < n;) {
    uint32_t j = i + 1;
    while (j < n && sorted[j].prefix == sorted[i].prefix) ++j;
    if (j - i > 1) sort_elements(sorted + i, j - i, less);
    i = j;
  }
}

// One entry per descriptor, with its record's prefix. True when every
// record has one.
bool take_key_prefixes(const Engine& e, SortEntry* entries) {
  uint32_t usable = kPrefixUsable;
  for (uint32_t i = 0; i < e.descriptor_count; ++i) {
    SortEntry& entry = entries[i];
    entry.prefix = e.key_prefix(e.descriptors[i], &entry.flags);
    entry.index = i;
    usable &= entry.flags;
  }
  return usable != 0;
}

// Puts the descriptors in the order of the sorted entries: position j takes
// the descriptor entries[j].index, one cycle of the permutation at a time.
void permute_descriptors(RecordDescriptor* descriptors, SortEntry* entries, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (entries[i].index == i) continue;
    const RecordDescriptor held = descriptors[i];
    uint32_t j = i;
    for (;;) {
      const uint32_t k = entries[j].index;
      entries[j].index = j;  // placed
      if (k == i) {
        descriptors[j] = held;
        break;
      }
      descriptors[j] = descriptors[k];
      j = k;
    }
  }
}

// The entries, and as many again for the radix sort to work in, live behind
// the descriptors in the descriptor array's allocation; the descriptors move
// once at the end.
void sort_by_prefixes(Engine& e) {
  SortEntry* const entries = reinterpret_cast<SortEntry*>(e.descriptors + e.descriptor_capacity);
  SortEntry* const scratch = entries + e.descriptor_capacity;
  const uint32_t n = e.descriptor_count;
  const bool every_record_has_one = take_key_prefixes(e, entries);
  const RecordDescriptor* const descriptors = e.descriptors;
  auto less = [&e, descriptors](const SortEntry& x, const SortEntry& y) {
    if ((x.flags & y.flags & kPrefixUsable) && x.prefix != y.prefix) return x.prefix < y.prefix;
    return e.compare_with_prefixes(x.prefix, x.flags, descriptors[x.index], y.prefix, y.flags,
                                   descriptors[y.index]) < 0;
  };
  SortEntry* sorted = entries;
  if (every_record_has_one && e.compare_plan.consistent_order) {
    // The prefixes are sorted as numbers, and only records of equal prefixes
    // are compared. This gives the order of any other correct sort only when
    // the compare is a consistent order.
    sorted = radix_sort_by_prefix(entries, scratch, n);
    sort_equal_prefixes(sorted, n, less);
  } else {
    sort_elements(entries, n, less);
  }
  permute_descriptors(e.descriptors, sorted, n);
}

int earlier_compare(const void* a, const void* b, void* context) {
  const Engine* engine = static_cast<const Engine*>(context);
  return engine->compare_prepared(*static_cast<const RecordDescriptor*>(a),
                                  *static_cast<const RecordDescriptor*>(b));
}

}  // namespace

void Engine::sort_run() {
  prepare_record_compare();
  if (variant_.earlier()) {
    // The element width is that of the engine's own descriptor (the DOS
    // build's 12 bytes hold a far pointer; ours holds a host pointer), so the
    // exchange is by words either way. The capacity is at most 5000, which
    // fits quick_sort's 16-bit count.
    earlier::quick_sort(descriptors, static_cast<uint16_t>(descriptor_count),
                        static_cast<uint16_t>(sizeof(RecordDescriptor)), earlier_compare, this, &exchange);
    return;
  }
  if (descriptor_count < 2) return;
  if (compare_plan.prefix_rule == PrefixRule::none) {
    sort_elements(descriptors, descriptor_count,
                  [this](const RecordDescriptor& x, const RecordDescriptor& y) { return compare_prepared(x, y) < 0; });
    return;
  }
  sort_by_prefixes(*this);
}

}  // namespace engine
