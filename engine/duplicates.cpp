// The duplicate and SUM filter on the way to the output. With DUPO, DUPE,
// DUPI or SUM it holds one record back and compares each following record
// with it on the duplicate fields; the records arrive sorted, so each group
// of equal records is adjacent, and the mode decides which of a group's
// records come out.
//
// Contract with the callers (write_run, the final merge, the record-level
// RETURN): every record of one output stream is passed in order, and the
// end-of-stream call (`end_of_stream_call` set) comes once, at the true end of
// that stream. A stream that reaches the filter in several passes (a job
// without SORT whose runs go straight to the output, a record-level sort
// without SORT that fills memory more than once) therefore keeps its held
// record and its group count from one pass to the next; only the
// end-of-stream call delivers the last held record.
#include <cstring>

#include "engine.h"
#include "sum_adders.h"

namespace engine {

namespace {

enum class DuplicateMode { dupo, dupe, dupi };

// DUPI rules over DUPE and DUPE over DUPO; SUM is DUPO by now.
DuplicateMode duplicate_mode(const Engine& e) {
  return e.given[GIVEN_DUPI] ? DuplicateMode::dupi : e.given[GIVEN_DUPE] ? DuplicateMode::dupe : DuplicateMode::dupo;
}

// Whether the held record's group, now complete, comes out: under DUPI a
// group of more than one, under DUPE a record without an equal, under DUPO
// (and SUM) a group of at least the DUPC minimum, which the earlier level
// keeps in 16 bits.
bool group_comes_out(const Engine& e) {
  switch (duplicate_mode(e)) {
    case DuplicateMode::dupi: return e.group_count != 1;
    case DuplicateMode::dupe: return e.group_count == 1;
    case DuplicateMode::dupo: break;
  }
  const uint32_t minimum = e.variant().earlier() ? static_cast<uint16_t>(e.group_minimum) : e.group_minimum;
  return e.group_count >= minimum;
}

// A record equal to the held one. DUPI delivers the held record and holds
// this one as the second of the group; DUPE lets the group grow; DUPO drops
// it, once SUM has added its fields into the held record.
bool take_equal_record(Engine& e, const RecordDescriptor& d, bool* delivered) {
  switch (duplicate_mode(e)) {
    case DuplicateMode::dupi:
      if (!e.deliver_held_record()) return false;
      *delivered = true;
      if (!e.hold_record(d)) return false;
      e.group_count = 2;
      return true;
    case DuplicateMode::dupe: return true;
    case DuplicateMode::dupo:
      if (e.given[GIVEN_SUM]) e.add_sum_fields(d);
      return true;
  }
  return true;
}

// A record that starts a new group: the held record's group comes out if
// the mode keeps it, and this record is held in its place.
bool start_new_group(Engine& e, const RecordDescriptor& d, bool* delivered) {
  if (group_comes_out(e)) {
    if (!e.deliver_held_record()) return false;
    *delivered = true;
  }
  return e.hold_record(d);
}

// The end-of-stream call: the last held record comes out if its group does.
// A record-level caller receives it first and learns of the end of the data
// on its next RETURN.
bool end_stream(Engine& e, bool filtering) {
  e.end_of_stream_call = 0;
  e.filter_result = FILTER_NOTHING;
  if (!filtering) return e.succeed();
  e.final_flush_done = 1;
  if (!e.record_held) return e.succeed();
  const bool deliver = group_comes_out(e);
  if (deliver) {
    if (!e.deliver_held_record()) return e.fail();
    e.end_of_data = 0;
  }
  // The stream is over: nothing is held any longer.
  e.record_held = 0;
  e.filter_result = deliver && e.conflict[FLAG_RECORD_LEVEL] ? FILTER_DELIVERED_HELD : FILTER_NOTHING;
  return e.succeed();
}

}  // namespace

bool Engine::filter_duplicates(const RecordDescriptor& d) {
  const bool filtering = duplicate_filter_active && !writing_work_file;
  if (end_of_stream_call) return end_stream(*this, filtering);
  if (!filtering) {
    filter_result = FILTER_DELIVER;
    return succeed();
  }
  if (!record_held) {
    if (!hold_record(d)) return fail();
    filter_result = FILTER_NOTHING;
    return succeed();
  }
  compare_with_held(d);
  bool delivered = false;
  const bool equal = filter_result == FILTER_NOTHING;
  if (!(equal ? take_equal_record(*this, d, &delivered) : start_new_group(*this, d, &delivered))) return fail();
  // At most one record is delivered per call.
  filter_result = delivered && conflict[FLAG_RECORD_LEVEL] ? FILTER_DELIVERED_HELD : FILTER_NOTHING;
  return succeed();
}

void Engine::compare_with_held(const RecordDescriptor& d) {
  const RecordDescriptor& h = held_descriptor;
  for (uint16_t k = 0; k < dup_fields.count; ++k) {
    const DupField& f = dup_fields.entries[k];
    // A to-end field runs from its position to each record's own end; one
    // that starts beyond the end is empty (a length of 0 would mean "#n").
    auto field_in = [&](const RecordDescriptor& r) {
      FieldRef field{r.record, 0};
      uint16_t length = f.length;
      if (length == kLengthToEnd) {
        if (r.length < f.position) return field;
        length = static_cast<uint16_t>(r.length - f.position + 1);
      }
      locate_field(r.record, r.length, f.position, length, &field);
      return field;
    };
    FieldRef new_field = field_in(d);
    FieldRef held_field = field_in(h);
    CompareOperands operands{new_field.start, new_field.length, held_field.start, held_field.length,
                             held_field.length};
    if (compare_key_type(KEY_CHA, operands) != COMPARE_EQUAL) {
      filter_result = FILTER_DELIVER;
      return;
    }
  }
  filter_result = FILTER_NOTHING;
  // The earlier level counts in 16 bits; the count stops at its top rather
  // than wrapping, so that a very large group is never taken for a small one.
  if (!variant_.earlier() || group_count < 0xFFFF) ++group_count;
}

bool Engine::hold_record(const RecordDescriptor& d) {
  group_count = 1;
  if (d.length > held_buffer_size || (held_buffer == nullptr && d.length > 0)) {
    return fail(STATUS_RECORD_EXCEEDS_HOLD_BUFFER);
  }
  if (d.length > 0) std::memcpy(held_buffer, d.record, d.length);
  held_descriptor = {held_buffer, d.length, d.sequence, 1};
  record_held = 1;
  return succeed();
}

bool Engine::deliver_held_record() {
  if (conflict[FLAG_RECORD_LEVEL]) {
    // The caller's area holds the longest record (the record-level contract).
    if (record_area != nullptr && held_descriptor.length > 0) {
      std::memcpy(record_area, held_descriptor.record, held_descriptor.length);
    }
    if (record_length_ref != nullptr) *record_length_ref = held_descriptor.length;
    filter_result = FILTER_DELIVERED_HELD;
    return succeed();
  }
  if (!write_output_record(held_descriptor)) return fail();
  return succeed();
}

void Engine::add_sum_fields(const RecordDescriptor& d) {
  for (uint16_t k = 0; k < sum_fields.count; ++k) {
    const SumField& f = sum_fields.entries[k];
    // SUM positions count from the record's first byte. A field that does not
    // lie wholly inside both records is left as it is.
    uint32_t end = static_cast<uint32_t>(f.position) - 1 + f.length;
    if (f.position == 0 || f.length == 0 || end > d.length || end > held_descriptor.length) continue;
    // The earlier level has no NUM adder.
    if (f.sum_type == SUM_NUM && variant_.earlier()) continue;
    add_sum_field(f.sum_type, held_descriptor.record + f.position - 1, d.record + f.position - 1, f.length);
  }
}

}  // namespace engine
