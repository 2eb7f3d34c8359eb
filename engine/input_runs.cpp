// The input list, the reading of runs, the kept header and INCLUDE/OMIT
// evaluation (run_sort.cpp sorts the runs).
//
// A run is one memory load of input: the blocks are filled straight from the
// input files, cut into records by the format's record reader, and each record
// is described in place by a RecordDescriptor. Only descriptors are filtered
// and sorted; records never move.
#include <algorithm>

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

}  // namespace engine
