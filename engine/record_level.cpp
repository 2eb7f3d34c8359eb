// The record-level sort: the operations of S_1RAAT.
//
// A caller opens a sort with control statements, releases records one at a
// time, returns them sorted one at a time and closes the sort. Released
// records are copied into the memory blocks; when memory fills, the records
// form a run that goes to a work file. At the first RETURN the last run is
// processed: a whole input that stayed in memory is handed out from there,
// anything else through the merge of the work files.
//
// Choices where the rules leave room:
// - A sort that ends through a failure (a refused or failed RELEASE, operation
//   260, a failed end of data, a CLOSE after a failed RETURN) gives back its
//   memory, closes its files and deletes its run work files and its "X" and
//   "z" files at once, best effort: a delete that fails leaves that file and
//   the failure's status. Unlike a failed job's files, these were never the
//   caller's to look at, and once the sort has ended no OPEN or CLOSE knows
//   their names. A delete that fails at CLOSE itself is 312 and stops there.
// - A sort still open when the next OPEN (or a whole job) resets the state is
//   abandoned as CLOSE would end it: its run work files are deleted. A delete
//   that fails there leaves the rest on disk but does not fail the new start,
//   which has nothing to do with the old sort's files.
// - After a RETURN failed, the sort stays open but every further RETURN gives
//   the same status without doing anything; CLOSE still ends it.
// - Without SORT, records that fill memory more than once go to one holding
//   file. They pass the duplicate filter on their way into that file, in one
//   stream whose held record carries over from run to run, and reach the
//   caller from the file unfiltered; so the caller gets what one pass would give.
#include <cstring>

#include "engine.h"

namespace engine {

uint16_t Engine::s_1raat(uint16_t op, void* area, uint16_t* length, uint16_t* status_out) {
  record_area = static_cast<uint8_t*>(area);
  record_length_ref = length;
  switch (op) {
    case RECORD_OP_OPEN: record_open(); break;
    case RECORD_OP_RELEASE: record_release(); break;
    case RECORD_OP_RETURN: record_return(); break;
    case RECORD_OP_CLOSE: record_close(); break;
    default: record_bad_operation(); break;
  }
  if (status_out != nullptr) *status_out = status;
  return status;
}

void Engine::record_open() {
  control_text = record_area;
  control_length = record_length_ref == nullptr || record_area == nullptr ? 0 : *record_length_ref;
  // A record-level sort names no files: texts of an earlier job are not looked at.
  input_list = nullptr;
  input_list_length = 0;
  output_text = nullptr;
  output_text_length = 0;
  reset_engine_state();
  conflict[FLAG_TXT] = 0;
  format_index = FORMAT_FIX;
  conflict[FLAG_RECORD_LEVEL] = 1;
  if (!parse_control_statements() || !probe_handles() || !allocate_sort_memory()) {
    end_record_level();
    return;
  }
  next_memory_block();
  succeed();
}

void Engine::record_release() {
  if (!conflict[FLAG_RECORD_LEVEL]) {
    fail(STATUS_NOT_OPEN);
    return;
  }
  if (input_ended) {
    fail(STATUS_RELEASE_AFTER_RETURN);
    end_record_level_after_failure();
    return;
  }
  if (!release_record()) end_record_level_after_failure();
}

void Engine::record_return() {
  if (!conflict[FLAG_RECORD_LEVEL]) {
    fail(STATUS_NOT_OPEN);
    return;
  }
  if (status != 0) return;  // a RETURN failed before: the sort is broken
  input_ended = 1;
  if (!final_flush_done) {
    if (!return_next_record()) return;
    if (!end_of_data) return;
  }
  if (!finish_sort()) {
    end_record_level_after_failure();
    return;
  }
  status = STATUS_END_OF_DATA;
  end_record_level();
}

void Engine::record_close() {
  if (!conflict[FLAG_RECORD_LEVEL]) return;
  // Only a failed RETURN leaves an open sort with a status: it may have cut
  // an intermediate merge short, whose "X" file is no run work file.
  if (status != 0) {
    end_record_level_after_failure();
    return;
  }
  close_job_files();
  if (!delete_run_work_files()) {
    fail(STATUS_WORK_DELETE_FAILED);
    end_record_level();
    return;
  }
  finish_sort();
  end_record_level();
}

bool Engine::delete_run_work_files() {
  for (uint16_t k = 1; k <= work_file_count; ++k) {
    build_work_file_name(work_suffix(k));
    // Files a finished merge deleted already are not there any more.
    if (!services_.exists(file_name)) continue;
    if (services_.remove(file_name) != 0) return false;
  }
  return true;
}

void Engine::record_bad_operation() {
  fail(STATUS_BAD_OPERATION);
  if (conflict[FLAG_RECORD_LEVEL]) end_record_level_after_failure();
}

void Engine::end_record_level_after_failure() {
  // A sort ended by a failure once left its work files on disk for good.
  close_job_files();
  for (uint16_t k = 1; k <= work_file_count; ++k) remove_work_file(work_suffix(k));
  remove_work_file('X');
  remove_work_file('z');
  // The probe file goes last: until the work files are gone it keeps other
  // jobs off their names.
  end_record_level();
}

void Engine::remove_work_file(char suffix) {
  build_work_file_name(suffix);
  services_.remove(file_name);  // best effort: the failure's status stays
}

void Engine::end_record_level() {
  conflict[FLAG_RECORD_LEVEL] = 0;
  close_job_files();
  release_sort_memory();
  if (!release_probe_file() && (status == 0 || status == STATUS_END_OF_DATA)) fail(STATUS_PROBE_DELETE_FAILED);
}

bool Engine::release_record() {
  const uint16_t length = record_length_ref == nullptr || record_area == nullptr ? 0 : *record_length_ref;
  for (;;) {
    while (descriptor_count >= descriptor_capacity) {
      if (!process_run()) return fail();
    }
    if (block_size - current_block_used >= length) break;
    if (next_memory_block()) continue;
    if (descriptor_count == 0) return fail(STATUS_RECORD_EXCEEDS_BLOCK);
    if (!process_run()) return fail();
  }
  uint8_t* copy = current_block + current_block_used;
  if (length != 0) std::memcpy(copy, record_area, length);
  ++record_sequence;
  descriptors[descriptor_count++] = RecordDescriptor{copy, length, record_sequence, 1};
  current_block_used += length;
  return succeed();
}

bool Engine::write_holding_run() {
  // The filter hands its held records to the caller's area in a record-level
  // sort; while the holding file is written they belong in the file instead.
  const uint8_t record_level = conflict[FLAG_RECORD_LEVEL];
  conflict[FLAG_RECORD_LEVEL] = 0;
  holding_file_pass = 1;
  bool ok = write_run();
  holding_file_pass = 0;
  conflict[FLAG_RECORD_LEVEL] = record_level;
  if (!ok) return fail();
  records_prefiltered = 1;
  // The end of the stream has reached the filter in the file; the caller's
  // RETURNs still read the whole file.
  final_flush_done = 0;
  return succeed();
}

bool Engine::process_run() {
  if ((conflict[FLAG_INCL] || conflict[FLAG_OMIT]) && !apply_include_omit()) return fail();
  if (conflict[FLAG_SORT]) sort_run();
  if (input_ended && work_file_count == 0 && !conflict[FLAG_OUTR]) {
    deliver_from_memory = 1;
    next_memory_record = 0;
    return succeed();
  }
  if (!next_work_file_name()) {
    start_new_run();
    return succeed();
  }
  if (!(conflict[FLAG_SORT] ? write_run() : write_holding_run())) return fail();
  if (static_cast<int>(work_file_count) >= static_cast<int>(handle_count) - 2) return merge_work_files_partial();
  start_new_run();
  return succeed();
}

void Engine::copy_to_caller(const RecordDescriptor& d) {
  if (record_area != nullptr && d.length != 0) std::memcpy(record_area, d.record, d.length);
  if (record_length_ref != nullptr) *record_length_ref = d.length;
}

bool Engine::return_next_record() {
  if (!input_closed) {
    if (!process_run()) return fail();
    input_closed = 1;
  }
  for (;;) {
    RecordDescriptor d;
    if (deliver_from_memory) {
      if (next_memory_record >= descriptor_count) {
        end_of_data = 1;
        break;
      }
      d = descriptors[next_memory_record++];
    } else {
      merge_start = 1;
      if (!next_merged_record()) return fail();
      if (end_of_data) break;
      d = merged_record;
    }
    if (records_prefiltered) {
      copy_to_caller(d);
      return succeed();
    }
    if (!filter_duplicates(d)) return fail();
    if (filter_result == FILTER_DELIVER) {
      copy_to_caller(d);
      return succeed();
    }
    if (filter_result == FILTER_DELIVERED_HELD) return succeed();
  }
  // The end of the data: a record the filter still holds comes with this call.
  if (!records_prefiltered) {
    end_of_stream_call = 1;
    if (!filter_duplicates(RecordDescriptor{})) return fail();
  }
  return succeed();
}

}  // namespace engine
