// Run targets, work files and the merge of work files.
//
// Runs that cannot go straight to the output are kept in work files 1, 2, ...
// (each record behind a WorkRecordHeader). When the file handles run short the
// work files are merged early into the "X" file, which then takes the name of
// the first merged file; at the end all work files are merged into the output,
// or, in a record-level sort, handed out one record per RETURN.
//
// A merge keeps one stream per work file, read through that file's memory
// block (work file k uses block k - 1), and the stream numbers in merge order
// in stream_order: the stream at position merge_start - 1 holds the next
// record out, and after each record it moves to its new place.
#include <algorithm>
#include <utility>

#include "byte_order.h"
#include "engine.h"

namespace engine {

using common::load_u16_le;
using common::load_u32_le;

namespace {

// A record is taken from the buffer only when it ends at least this far
// before the buffer's end; otherwise the file is read again from its header.
constexpr uint32_t kWholeRecordMargin = 12;

}  // namespace

void Engine::target_next_work_file() {
  build_work_file_name(work_suffix(static_cast<uint16_t>(work_file_count + 1)));
  ++work_file_count;
  writing_work_file = 1;
  target_is_output = 0;
}

void Engine::target_job_output() {
  writing_work_file = 0;
  target_is_output = 1;
  // A name that does not fit the name buffer is left empty, so that
  // creating the output fails (210).
  if (!copy_file_name(output_name, output_name_length, file_name)) file_name[0] = 0;
}

bool Engine::choose_run_target() {
  if (conflict[FLAG_SORT]) {
    target_open_pending = 1;
    close_target_after_run = 1;
    if (!(input_ended && work_file_count == 0)) {
      if (descriptor_count == 0) return fail();  // no status: the empty run is skipped
      target_next_work_file();
      return succeed();
    }
  } else {
    // A copy: one output, open from the first run to the last.
    if (output_handle == kNoHandle) target_open_pending = 1;
    if (input_ended) close_target_after_run = 1;
  }
  if (given[GIVEN_PAUS] && target_open_pending) prompt_before_output();
  target_job_output();
  if (keep_skipped) kept_header_pending = 1;
  return succeed();
}

bool Engine::next_work_file_name() {
  if (conflict[FLAG_SORT]) {
    target_open_pending = 1;
    close_target_after_run = 1;
    if (descriptor_count == 0) return fail();
    target_next_work_file();
    return succeed();
  }
  // Without SORT all records go into one holding file, number 1, as output
  // records (OUTR and the duplicate filter apply) behind a header.
  if (input_ended) close_target_after_run = 1;
  writing_work_file = 0;
  target_is_output = 0;
  if (output_handle == kNoHandle) {
    target_open_pending = 1;
    build_work_file_name(work_suffix(1));
    work_file_count = 1;
  }
  return succeed();
}

bool Engine::merge_work_files_partial() {
  partial_merge_active = 1;
  ++merge_start;
  // Files made by earlier merges are not merged again until the start would
  // leave only one file; then all files are merged once more.
  if (static_cast<int>(handle_count) - static_cast<int>(merge_start) == 2) merge_start = 1;
  if (!merge_work_files()) return fail();
  partial_merge_active = 0;
  work_file_count = merge_start;
  start_new_run();
  return succeed();
}

bool Engine::merge_work_files() {
  prepare_record_compare();
  if (!open_merge_files()) return fail();
  for (uint16_t k = merge_start; k <= work_file_count; ++k) {
    if (!fill_stream_buffer(static_cast<uint16_t>(k - 1))) return fail();
  }
  order_streams(work_file_count);
  while (merge_start - 1 < active_streams) {
    uint16_t s = front_stream();
    if (!emit_record(stream_descriptor(s))) return fail();
    if (!advance_stream(s)) return fail();
  }
  end_of_stream_call = 1;
  if (!emit_record(RecordDescriptor{})) return fail();
  if (!flush_output()) return fail();
  return close_merge_files();
}

bool Engine::open_merge_files() {
  output_record_count = 0;
  for (uint16_t k = 1; k <= work_file_count; ++k) {
    build_work_file_name(work_suffix(k));
    MergeStream& stream = streams[k - 1];
    stream = MergeStream{};
    FileHandle h = services_.open_read(file_name, 0);
    if (h == kBadHandle) return fail(STATUS_WORK_OPEN_FAILED);
    stream.handle = h;
  }
  if (partial_merge_active) {
    writing_work_file = 1;
    target_is_output = 0;
    build_work_file_name('X');
    if (!open_output_file()) return fail();
  } else if (!conflict[FLAG_RECORD_LEVEL]) {
    if (given[GIVEN_PAUS]) prompt_before_output();
    target_job_output();
    if (!open_output_file()) return fail();
    if (keep_skipped && !copy_kept_header()) return fail();
  }
  for (uint16_t k = 1; k <= work_file_count; ++k) streams[k - 1].read_to_end = 0;
  return succeed();
}

bool Engine::fill_stream_buffer(uint16_t i) {
  MergeStream& stream = streams[i];
  uint8_t* block = memory_blocks[i];
  stream.record = block;
  int64_t got = services_.read(stream.handle, block, block_size);
  if (got < 0) return fail(STATUS_WORK_READ_FAILED);
  stream.bytes = static_cast<uint32_t>(got);
  if (got < block_size) stream.read_to_end = 1;
  if (got == 0) {
    stream.record = nullptr;
    return succeed();
  }
  // The record at the start of the buffer must be whole in it: one that can
  // never fit is 246, one cut short by the file's end means the work file is
  // damaged (313).
  if (got < kWorkRecordHeaderSize) return fail(STATUS_WORK_READ_FAILED);
  uint32_t whole = kWorkRecordHeaderSize + load_u16_le(block);
  if (whole > block_size) return fail(STATUS_WORK_RECORD_EXCEEDS_BUFFER);
  if (whole > stream.bytes) return fail(STATUS_WORK_READ_FAILED);
  note_stream_record(i);
  return succeed();
}

void Engine::order_streams(uint16_t n) {
  active_streams = n;
  for (uint16_t p = 0; p < n; ++p) stream_order[p] = p;
  // Streams whose file holds no record take no part in the merge.
  uint16_t front = static_cast<uint16_t>(merge_start - 1);
  uint16_t kept = front;
  for (uint16_t p = front; p < n; ++p) {
    if (streams[stream_order[p]].record != nullptr) stream_order[kept++] = stream_order[p];
  }
  active_streams = kept;
  for (uint16_t p = front; p + 1 < active_streams; ++p) {
    uint16_t best = p;
    for (uint16_t q = static_cast<uint16_t>(p + 1); q < active_streams; ++q) {
      if (compare_streams(stream_order[best], stream_order[q]) >= 0) best = q;
    }
    std::swap(stream_order[p], stream_order[best]);
  }
}

uint16_t Engine::front_stream() const { return stream_order[merge_start - 1]; }

RecordDescriptor Engine::stream_descriptor(uint16_t s) const {
  const uint8_t* header = streams[s].record;
  return RecordDescriptor{const_cast<uint8_t*>(header) + kWorkRecordHeaderSize, load_u16_le(header),
                          load_u32_le(header + 2), 1};
}

void Engine::note_stream_record(uint16_t s) {
  MergeStream& stream = streams[s];
  stream.key_prefix = key_prefix(stream_descriptor(s), &stream.prefix_flags);
}

namespace {

// True when the prefixes of two streams' records decide their order.
inline bool prefixes_decide(const MergeStream& x, const MergeStream& y) {
  return (x.prefix_flags & y.prefix_flags & kPrefixUsable) && x.key_prefix != y.key_prefix;
}

}  // namespace

int Engine::compare_streams(uint16_t s, uint16_t t) const {
  const MergeStream& x = streams[s];
  const MergeStream& y = streams[t];
  // Most compares end at the prefixes, before a header is read.
  if (prefixes_decide(x, y)) return x.key_prefix < y.key_prefix ? -1 : 1;
  return compare_with_prefixes(x.key_prefix, x.prefix_flags, stream_descriptor(s), y.key_prefix, y.prefix_flags,
                               stream_descriptor(t));
}

bool Engine::advance_stream(uint16_t s) {
  MergeStream& stream = streams[s];
  uint8_t* block = memory_blocks[s];
  uint8_t* next = stream.record + kWorkRecordHeaderSize + load_u16_le(stream.record);

  if (stream.read_to_end) {
    uint8_t* data_end = block + stream.bytes;
    if (next >= data_end) {
      stream.record = nullptr;
      remove_front_stream();
      return succeed();
    }
    // The last load holds the rest of the file; a record cut short there
    // means the work file is damaged.
    uint32_t left = static_cast<uint32_t>(data_end - next);
    if (left < kWorkRecordHeaderSize || kWorkRecordHeaderSize + load_u16_le(next) > left) {
      return fail(STATUS_WORK_READ_FAILED);
    }
    stream.record = next;
    note_stream_record(s);
    place_front_stream();
    return succeed();
  }

  if (stream.bytes != block_size) return fail(STATUS_WORK_BUFFER_SHORT);
  uint32_t remaining = static_cast<uint32_t>(block + block_size - next);
  if (remaining >= kWholeRecordMargin && load_u16_le(next) + kWholeRecordMargin <= remaining) {
    stream.record = next;
    note_stream_record(s);
    place_front_stream();
    return succeed();
  }
  if (services_.seek(stream.handle, -static_cast<int64_t>(remaining), SeekOrigin::current) < 0) {
    return fail(STATUS_SEEK_BACK_FAILED);
  }
  if (!fill_stream_buffer(s)) return fail();
  // A file whose records ended exactly at the end of the last load.
  if (stream.record == nullptr) {
    remove_front_stream();
    return succeed();
  }
  place_front_stream();
  return succeed();
}

void Engine::place_front_stream() {
  if (variant_.earlier()) {
    reinsert_stream_by_swaps();
  } else {
    reinsert_stream();
  }
}

void Engine::reinsert_stream() {
  const uint16_t front = static_cast<uint16_t>(merge_start - 1);
  const uint16_t f = stream_order[front];
  const MergeStream& moving = streams[f];
  int lo = merge_start;
  int hi = static_cast<int>(active_streams) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const uint16_t t = stream_order[mid];
    const MergeStream& other = streams[t];
    // The prefix test inline: most steps of the halving read no record. (A
    // halving without a branch on the outcome measured slower: each step then
    // waits for the loads of the one before.)
    const bool before = prefixes_decide(moving, other) ? moving.key_prefix < other.key_prefix
                                                       : compare_streams(f, t) < 0;
    hi = before ? mid - 1 : hi;
    lo = before ? lo : mid + 1;
  }
  for (int p = merge_start; p < lo; ++p) stream_order[p - 1] = stream_order[p];
  stream_order[lo - 1] = f;
}

void Engine::reinsert_stream_by_swaps() {
  const uint16_t front = static_cast<uint16_t>(merge_start - 1);
  const uint16_t f = stream_order[front];
  for (uint16_t p = static_cast<uint16_t>(front + 1); p < active_streams; ++p) {
    if (compare_streams(f, stream_order[p]) <= 0) break;
    std::swap(stream_order[p - 1], stream_order[p]);
  }
}

void Engine::remove_front_stream() {
  for (uint16_t p = merge_start; p < active_streams; ++p) stream_order[p - 1] = stream_order[p];
  --active_streams;
}

bool Engine::close_merge_files() {
  if (partial_merge_active || !conflict[FLAG_RECORD_LEVEL]) {
    if (!partial_merge_active) {
      if (!write_format_trailer()) return fail();
      if (!finish_format_output()) return fail();
    }
    int result = services_.close(output_handle);
    output_handle = kNoHandle;
    if (result != 0) return fail(STATUS_MERGE_OUTPUT_CLOSE_FAILED);
  }
  for (uint16_t k = 1; k <= work_file_count; ++k) {
    int result = services_.close(streams[k - 1].handle);
    streams[k - 1].handle = kNoHandle;
    if (result != 0) return fail(STATUS_WORK_CLOSE_FAILED);
    if (k >= merge_start) {
      build_work_file_name(work_suffix(k));
      if (services_.remove(file_name) != 0) return fail(STATUS_WORK_DELETE_FAILED);
    }
  }
  if (partial_merge_active) {
    build_work_file_name(work_suffix(merge_start));
    char target[kFileNameSize];
    std::copy(file_name, file_name + kFileNameSize, target);
    build_work_file_name('X');
    if (services_.rename(file_name, target) != 0) return fail(STATUS_WORK_RENAME_FAILED);
  }
  return succeed();
}

bool Engine::next_merged_record() {
  writing_work_file = 0;
  if (!merge_started) {
    merge_started = 1;
    prepare_record_compare();
    if (!open_merge_files()) return fail();
    for (uint16_t k = 1; k <= work_file_count; ++k) {
      if (!fill_stream_buffer(static_cast<uint16_t>(k - 1))) return fail();
    }
    order_streams(work_file_count);
  } else if (!advance_stream(last_delivered_stream)) {
    return fail();
  }
  if (merge_start - 1 >= active_streams) {
    end_of_data = 1;
    return close_merge_files();
  }
  uint16_t s = front_stream();
  merged_record = stream_descriptor(s);
  last_delivered_stream = s;
  return succeed();
}

}  // namespace engine
