// The job driver: the entries' work, the reset of the state, the output-is-input
// check and the end-of-job clean-up.
#include <cstring>

#include "engine.h"

namespace engine {

// A record-level sort still open when its engine goes (a program that ends
// without CLOSE) is abandoned as an OPEN over it abandons it.
Engine::~Engine() { give_back_held_resources(); }

void Engine::give_back_held_resources() {
  close_job_files();
  if (conflict[FLAG_RECORD_LEVEL]) delete_run_work_files();
  release_sort_memory();
  release_probe_file();
}

namespace {

uint32_t text_length(const char* text) { return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text)); }

const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

}  // namespace

// Runs the job whose texts are set and reports its count (also after a
// failure) and status.
uint16_t Engine::run_entry_job(uint32_t* count, uint16_t* status_out) {
  run_sort();
  if (count != nullptr) *count = output_record_count;
  if (status_out != nullptr) *status_out = status;
  return status;
}

uint16_t Engine::sort_files(const char* inputs, const char* output, const char* control, uint32_t* count,
                            uint16_t* status_out) {
  input_list = bytes(inputs);
  input_list_length = text_length(inputs);
  output_text = bytes(output);
  output_text_length = text_length(output);
  control_text = bytes(control);
  control_length = text_length(control);
  return run_entry_job(count, status_out);
}

uint16_t Engine::c_s_2mains(const char* inputs, uint16_t inputs_length, const char* output, uint16_t output_length,
                            const char* control, uint16_t control_length_in, uint32_t* count,
                            uint16_t* status_out) {
  // A missing text is an empty one.
  input_list = bytes(inputs);
  input_list_length = inputs == nullptr ? 0 : inputs_length;
  output_text = bytes(output);
  output_text_length = output == nullptr ? 0 : output_length;
  control_text = bytes(control);
  control_length = control == nullptr ? 0 : control_length_in;
  return run_entry_job(count, status_out);
}

bool Engine::run_sort() {
  // The OS/2 build of the earlier level first makes room for 50 open files.
  if (variant_.os2) services_.raise_open_file_limit(50);
  reset_engine_state();
  bool ok = run_job_steps();
  // The probe file has held the job's base name; a job that did everything
  // else right reports a failure to delete it.
  if (!release_probe_file() && ok) ok = fail(STATUS_PROBE_DELETE_FAILED);
  return ok;
}

bool Engine::run_job_steps() {
  if (!parse_control_statements()) return fail();
  if (!probe_handles()) return fail();
  if (!check_output_not_input()) return fail();

  // From here on every failure ends through finish_sort, which keeps the
  // status of the step that failed.
  auto clean_up = [this] {
    finish_sort();
    return fail();
  };
  if (!allocate_sort_memory()) return clean_up();
  if (!inspect_format_header()) return clean_up();
  if (keep_skipped && !save_kept_header()) return clean_up();

  // The Windows build lets the caller's windows in before each step of the
  // run loop and before the final merge.
  for (;;) {
    dispatch_waiting_messages();
    if (!fill_run()) return clean_up();
    if (conflict[FLAG_INCL] || conflict[FLAG_OMIT]) {
      dispatch_waiting_messages();
      if (!apply_include_omit()) return clean_up();
    }
    if (conflict[FLAG_SORT]) {
      dispatch_waiting_messages();
      sort_run();
    }
    if (choose_run_target()) {
      dispatch_waiting_messages();
      if (!write_run()) return clean_up();
      if (static_cast<int>(handle_count) - 2 <= static_cast<int>(work_file_count) && !input_ended) {
        dispatch_waiting_messages();
        if (!merge_work_files_partial()) return clean_up();
        continue;
      }
    }
    if (input_ended) break;
  }
  if (work_file_count > 0) {
    merge_start = 1;
    dispatch_waiting_messages();
    if (!merge_work_files()) return clean_up();
  }
  return finish_sort();
}

void Engine::close_job_files() {
  auto close = [this](FileHandle& h) {
    if (h > 0) services_.close(h);
    h = kNoHandle;
  };
  close(input_handle);
  input_file_open = 0;
  close(output_handle);
  close(kept_header_handle);
  for (MergeStream& stream : streams) close(stream.handle);
}

void Engine::reset_engine_state() {
  // The Windows build asks for its file handles (SetHandleCount) at every job
  // and every record-level open.
  if (variant_.windows()) services_.raise_open_file_limit(kWindowsHandleRequest);
  // Whatever a record-level sort that was never closed still holds (files,
  // run work files on disk, memory, its claim on a base name) is given back
  // before the state forgets it.
  give_back_held_resources();

  // Everything but the caller's texts and references starts afresh.
  EngineState keep = *this;
  static_cast<EngineState&>(*this) = EngineState{};
  input_list = keep.input_list;
  input_list_length = keep.input_list_length;
  output_text = keep.output_text;
  output_text_length = keep.output_text_length;
  control_text = keep.control_text;
  control_length = keep.control_length;
  record_area = keep.record_area;
  record_length_ref = keep.record_length_ref;
  owner_window = keep.owner_window;
  step_failed = keep.step_failed;

  condition_stack_size = kConditionStackSize;
  condition_stack_top = kConditionStackSize;
  std::strcpy(statement_delimiters, variant_.earlier() ? kEarlierStatementDelimiters : kStatementDelimiters);

  // The output name is the first token of the output text; quotes mean
  // nothing there, so the quote character is unset while it is read.
  output_name = nullptr;
  output_name_length = 0;
  quote_character = 0;
  cursor = output_text;
  end = output_text == nullptr ? nullptr : output_text + output_text_length;
  uint16_t saved_step = step_failed;
  if (output_text != nullptr && next_token(kNameDelimiters)) {
    output_name = token;
    output_name_length = token_length;
  }
  step_failed = saved_step;
  quote_character = '"';

  // Defaults. The earlier level has no CORE default: without CORE its blocks
  // take the fixed size.
  core_kilobytes = variant_.earlier() ? 0 : 2000;
  format_index = FORMAT_TXT;
  conflict[FLAG_TXT] = 1;
  group_minimum = 1;
  field_delimiter = ',';
  end_byte = 0x1A;
}

bool Engine::output_may_be_an_input() const {
  // A plain SORT or MERG reads all input before it writes, so it may replace
  // one of its inputs; so may any sort with OVER (the earlier level has none).
  if (!conflict[FLAG_SORT]) return false;
  if (!variant_.earlier() && given[GIVEN_OVER]) return true;
  const bool rebuilds = conflict[FLAG_ADDR] || conflict[FLAG_KEYO] || conflict[FLAG_INCL] || conflict[FLAG_OMIT] ||
                        conflict[FLAG_OUTR] || duplicate_filter_active;
  return !rebuilds;
}

bool Engine::an_input_is(const FileIdentity& file) {
  // The input being read counts by its handle: its name may lead elsewhere
  // by now.
  FileIdentity input_file;
  if (input_handle > 0 && services_.identify_handle(input_handle, &input_file) && input_file == file) return true;
  char name[kFileNameSize];
  for (bool more = first_input_name(); more; more = next_token(kNameDelimiters)) {
    if (token_length != 0 && copy_file_name(token, token_length, name) && services_.identify_file(name, &input_file) &&
        input_file == file) {
      return true;
    }
  }
  return false;
}

bool Engine::check_output_not_input() {
  if (output_may_be_an_input()) return succeed();
  if (!first_input_name()) return fail(STATUS_NO_INPUT);
  // Equal texts are one file whatever is on disk.
  do {
    if (token_length == output_name_length &&
        (token_length == 0 || std::memcmp(token, output_name, token_length) == 0)) {
      return fail(STATUS_OUTPUT_IS_INPUT);
    }
  } while (next_token(kNameDelimiters));
  // Other spellings of one file (the case rule, a drive path, a link) are
  // found by what the names stand for; an output that does not exist yet is
  // none of the inputs. What a name leads to can change before the output is
  // opened, so open_output_file checks the file it opened once more.
  char name[kFileNameSize];
  FileIdentity output_file;
  if (output_name_length != 0 && copy_file_name(output_name, output_name_length, name) &&
      services_.identify_file(name, &output_file) && an_input_is(output_file)) {
    return fail(STATUS_OUTPUT_IS_INPUT);
  }
  return succeed();
}

bool Engine::finish_sort() {
  // Files still open after a failure are closed; the files themselves stay.
  close_job_files();
  if (status == STATUS_NO_MEMORY) return fail();
  release_sort_memory();
  if (status != 0) return fail();
  if (keep_skipped) {
    build_work_file_name('z');
    if (services_.remove(file_name) != 0) return fail(STATUS_HEADER_DELETE_FAILED);
  }
  return succeed();
}

}  // namespace engine
