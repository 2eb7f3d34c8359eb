// The input list, the reading of runs and INCLUDE/OMIT evaluation.
//
// A run is one memory load of input: the blocks are filled straight from the
// input files, cut into records by the format's record reader, and each record
// is described in place by a RecordDescriptor. Only descriptors are filtered
// and sorted; records never move.
#include <algorithm>
#include <cstring>
#include <utility>

#include "earlier/quick_sort.h"
#include "engine.h"

namespace engine {

bool Engine::first_input_name() {
  cursor = input_list;
  end = input_list == nullptr ? nullptr : input_list + input_list_length;
  return next_token(kNameDelimiters);
}

bool Engine::next_input_name() {
  cursor = saved_list_cursor;
  end = saved_list_end;
  return next_token(kNameDelimiters);
}

bool Engine::open_input_file() {
  if (!copy_file_name(token, token_length, file_name)) return fail();
  // The earlier level has no OPEN statement, and the Windows build does not
  // use it: their inputs open in compatibility mode.
  input_handle = services_.open_read(file_name, variant_.opens_with_share_modes() ? share_mode : kShareCompatibility);
  if (input_handle == kBadHandle) {
    input_handle = kNoHandle;
    return fail();
  }
  return succeed();
}

bool Engine::open_next_input() {
  saved_list_cursor = cursor;
  saved_list_end = end;
  if (!open_input_file()) return fail(STATUS_INPUT_OPEN_FAILED);
  input_file_open = 1;
  if (conflict[FLAG_BYPA] && services_.seek(input_handle, skip_count, SeekOrigin::start) < 0) {
    return fail(STATUS_INPUT_SEEK_FAILED);
  }
  return succeed();
}

bool Engine::close_input() {
  int result = services_.close(input_handle);
  input_handle = kNoHandle;
  input_file_open = 0;
  return result == 0 ? succeed() : fail(STATUS_INPUT_CLOSE_FAILED);
}

bool Engine::save_kept_header() {
  if (!first_input_name()) return fail(STATUS_NO_INPUT);
  if (!open_input_file()) return fail(STATUS_INPUT_OPEN_FAILED);
  build_work_file_name('z');
  kept_header_handle = services_.create(file_name);
  if (kept_header_handle == kBadHandle) {
    kept_header_handle = kNoHandle;
    return fail(STATUS_HEADER_CREATE_FAILED);
  }
  uint8_t* chunk_buffer = memory_blocks[0];
  for (uint32_t left = skip_count; left > 0;) {
    uint32_t chunk = std::min(left, block_size);
    int64_t got = services_.read(input_handle, chunk_buffer, chunk);
    if (got < 0) return fail(STATUS_INPUT_READ_FAILED);
    if (got < chunk) return fail(STATUS_INPUT_SHORTER_THAN_HEADER);
    int64_t put = services_.write(kept_header_handle, chunk_buffer, chunk);
    if (put < 0) return fail(STATUS_HEADER_WRITE_FAILED);
    if (put < chunk) return fail(STATUS_HEADER_WRITE_SHORT);
    left -= chunk;
  }
  if (!close_input()) return fail();
  int result = services_.close(kept_header_handle);
  kept_header_handle = kNoHandle;
  if (result != 0) return fail(STATUS_HEADER_CLOSE_FAILED);
  return succeed();
}

bool Engine::fill_run() {
  const uint32_t sequence_at_start = record_sequence;
  descriptor_count = 0;
  descriptors_full = 0;
  next_block_index = 0;
  if (!next_memory_block()) return fail(STATUS_NO_MEMORY_BLOCK);
  if (!input_file_open) {
    if (!first_input_name()) return fail(STATUS_NO_INPUT);
    if (!open_next_input()) return fail();
  }
  for (;;) {
    uint8_t* at = current_block + current_block_used;
    const uint32_t asked = block_size - current_block_used;
    dispatch_waiting_messages();
    int64_t got = services_.read(input_handle, at, asked);
    if (got < 0) return fail(STATUS_INPUT_READ_FAILED);
    if (got < asked) input_file_exhausted = 1;
    current_block_used += static_cast<uint32_t>(got);
    if (!split_records(at, static_cast<uint32_t>(got))) return fail();

    if (limit_reached) {
      if (!close_input()) return fail();
      input_ended = 1;
      return succeed();
    }
    if (descriptors_full) return succeed();  // the next run reads on in this file
    if (input_file_exhausted) {
      if (!close_input()) return fail();
      if (!next_input_name()) {
        input_ended = 1;
        return succeed();
      }
      input_file_exhausted = 0;
      dispatch_waiting_messages();
      if (!open_next_input()) return fail();
      continue;  // the next file's data follows in the same block
    }
    if (!next_memory_block()) {
      if (record_sequence == sequence_at_start) return fail(STATUS_RECORD_EXCEEDS_BLOCK);
      return succeed();  // memory is full
    }
  }
}

bool Engine::split_records(uint8_t* p, uint32_t unread) {
  const bool limited = conflict[FLAG_LIMI] != 0;
  const bool origin = given[GIVEN_ORIG] != 0;
  for (;;) {
    end_marker_seen = 0;
    uint32_t length = 0;
    RecordScan scan = read_record(p, unread, &length);
    // A zero-length record would never move the read position, and one
    // longer than the bytes at hand is not there: both count as no record.
    if (scan == RecordScan::whole && (length == 0 || length > unread)) scan = RecordScan::incomplete;
    if (scan == RecordScan::incomplete) {
      if (input_file_exhausted) return succeed();  // trailing bytes that form no record
      break;
    }
    if (scan == RecordScan::end_marker) {
      input_file_exhausted = 1;
      return succeed();
    }
    ++record_sequence;
    if (limited && record_sequence > limit_count) {
      limit_reached = 1;
      return succeed();
    }
    if (!origin || record_sequence >= origin_number) {
      descriptors[descriptor_count++] =
          RecordDescriptor{p, static_cast<uint16_t>(length), record_sequence, 1};
    }
    p += length;
    unread -= length;
    if (descriptor_count >= descriptor_capacity) {
      descriptors_full = 1;
      break;
    }
  }
  // The unread bytes (a partial record, or records that found no descriptor)
  // are read again at the start of the next block.
  if (unread > 0 && services_.seek(input_handle, -static_cast<int64_t>(unread), SeekOrigin::current) < 0) {
    return fail(STATUS_SEEK_BACK_FAILED);
  }
  input_file_exhausted = 0;
  return succeed();
}

bool Engine::evaluate_conditions(const RecordDescriptor& d) {
  // Postfix evaluation; a list holds at most 40 entries, so a stack of 40
  // truth values is enough.
  bool stack[kMaxConditions];
  int top = 0;
  for (uint16_t i = 0; i < conditions.count; ++i) {
    const Condition& c = conditions.entries[i];
    if (c.kind == CONDITION_AND || c.kind == CONDITION_OR) {
      bool b = top > 0 ? stack[--top] : false;
      bool a = top > 0 ? stack[--top] : false;
      stack[top++] = c.kind == CONDITION_AND ? (a && b) : (a || b);
      continue;
    }
    FieldRef field;
    locate_field(d.record, d.length, c.position, c.length, &field);
    CompareOperands operands;
    if (c.second_position == 0) {
      operands = constant_operands(c, field);
    } else {
      // Two fields of the record: the second one is the comparand.
      FieldRef second;
      locate_field(d.record, d.length, c.second_position, c.second_length, &second);
      operands = {second.start, second.length, field.start, field.length, work_length_of(c.second_length, second)};
    }
    if (top < kMaxConditions) stack[top++] = evaluate_operator(c.op, c.key_type, operands);
  }
  return top > 0 && stack[top - 1];
}

bool Engine::apply_include_omit() {
  const bool omit = conflict[FLAG_OMIT] != 0;
  for (uint32_t i = 0; i < descriptor_count; ++i) {
    bool result = evaluate_conditions(descriptors[i]);
    descriptors[i].keep = (omit ? !result : result) ? 1 : 0;
  }
  compact_descriptors();
  return succeed();
}

void Engine::compact_descriptors() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < descriptor_count; ++i) {
    if (descriptors[i].keep) descriptors[kept++] = descriptors[i];
  }
  descriptor_count = kept;
}

namespace {

// An introspective quicksort over descriptors (or the run sort's prefixed
// entries) whose every index is checked against its partition's bounds, so
// that no comparator, however it behaves, can move it outside the array.
// Where the key types order consistently its result is that of any correct
// sort (the sequence number is the last key); where they do not (ZD, STI,
// NUM, E, FL), the result depends on the compares made, so descriptors and
// prefixed entries go through this same sort with the same answers.
template <class T, class Less>
void sort_elements(T* a, uint32_t n, Less less) {
  struct Range {
    uint32_t lo, hi;
    int depth;
  };
  constexpr uint32_t kSmall = 16;
  int depth = 0;
  for (uint32_t m = n; m > 1; m >>= 1) depth += 2;
  Range pending[64];
  int count = 0;
  pending[count++] = {0, n, depth};
  while (count > 0) {
    Range r = pending[--count];
    for (;;) {
      uint32_t size = r.hi - r.lo;
      if (size <= kSmall) {
        for (uint32_t i = r.lo + 1; i < r.hi; ++i) {
          T v = a[i];
          uint32_t j = i;
          while (j > r.lo && less(v, a[j - 1])) {
            a[j] = a[j - 1];
            --j;
          }
          a[j] = v;
        }
        break;
      }
      if (r.depth == 0) {
        std::make_heap(a + r.lo, a + r.hi, less);
        std::sort_heap(a + r.lo, a + r.hi, less);
        break;
      }
      // Median of three as the pivot, then a partition with bounded scans.
      uint32_t mid = r.lo + size / 2;
      uint32_t last = r.hi - 1;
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
      Range left{r.lo, static_cast<uint32_t>(j + 1), r.depth - 1};
      Range right{static_cast<uint32_t>(i), r.hi, r.depth - 1};
      if (left.hi - left.lo >= size || right.hi - right.lo >= size) {
        // No progress: only an inconsistent comparator gets here.
        std::make_heap(a + r.lo, a + r.hi, less);
        std::sort_heap(a + r.lo, a + r.hi, less);
        break;
      }
      // Go on with the smaller part and keep the larger one for later, so
      // that fewer than 64 ranges ever wait.
      if (left.hi - left.lo < right.hi - right.lo) std::swap(left, right);
      pending[count++] = left;
      r = right;
    }
  }
}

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
  // The entries carry the first key's prefix, so that most compares read
  // neither a descriptor nor a record; the descriptors move once at the end.
  // They, and as many again for the radix sort to work in, live behind the
  // descriptors in the descriptor array's allocation.
  SortEntry* const sort_entries = reinterpret_cast<SortEntry*>(descriptors + descriptor_capacity);
  SortEntry* const sort_scratch = sort_entries + descriptor_capacity;
  uint32_t usable = kPrefixUsable;
  for (uint32_t i = 0; i < descriptor_count; ++i) {
    SortEntry& entry = sort_entries[i];
    entry.prefix = key_prefix(descriptors[i], &entry.flags);
    entry.index = i;
    usable &= entry.flags;
  }
  auto less = [this](const SortEntry& x, const SortEntry& y) {
    if ((x.flags & y.flags & kPrefixUsable) && x.prefix != y.prefix) return x.prefix < y.prefix;
    return compare_with_prefixes(x.prefix, x.flags, descriptors[x.index], y.prefix, y.flags,
                                 descriptors[y.index]) < 0;
  };
  SortEntry* sorted = sort_entries;
  if (usable && compare_plan.consistent_order) {
    // Every record has a prefix: the prefixes are sorted as numbers, and
    // only records of equal prefixes are compared. This gives the order of
    // any other correct sort only when the compare is a consistent order.
    sorted = radix_sort_by_prefix(sort_entries, sort_scratch, descriptor_count);
    for (uint32_t i = 0; i < descriptor_count;) {
      uint32_t j = i + 1;
      while (j < descriptor_count && sorted[j].prefix == sorted[i].prefix) ++j;
      if (j - i > 1) sort_elements(sorted + i, j - i, less);
      i = j;
    }
  } else {
    sort_elements(sort_entries, descriptor_count, less);
  }
  permute_descriptors(descriptors, sorted, descriptor_count);
}

}  // namespace engine
