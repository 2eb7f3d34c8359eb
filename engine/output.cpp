// Output building and writing.
//
// Every record on its way out passes emit_record: through the duplicate
// filter, then into the output buffer, unchanged, rebuilt from the OUTR items,
// or behind a WorkRecordHeader when it goes to a work file. The buffer is
// written when full and at the end of each run. This file also opens the
// target (create, or append with APPE), gives the PAUS prompt and copies a
// kept file header to the front of the output.
#include <algorithm>
#include <array>
#include <cstring>

#include "byte_order.h"
#include "engine.h"

namespace engine {

using common::store_u16_le;
using common::store_u32_le;

namespace {

// Widths of the OUTR items that have a fixed size.
constexpr uint32_t kReclWidth = 2;
constexpr uint32_t kNumberWidth = 4;  // RRN, RBA
constexpr uint32_t kBtrWidth = 5;
constexpr uint32_t kHlrWidth = 2;
constexpr uint32_t kCountWidth = 7;  // DUPC, ARRN

// A byte of an OUTR field that lies outside the record.
constexpr uint8_t kOutsideFill = ' ';

// The first seven characters of the value in decimal with at least seven
// digits (printf's "%.7lu" cut to seven characters).
void seven_digits(uint32_t value, uint8_t* out) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  int pad = n < 7 ? 7 - n : 0;
  for (int i = 0; i < pad; ++i) out[i] = '0';
  for (int i = pad; i < 7; ++i) out[i] = static_cast<uint8_t>(digits[n - 1 - (i - pad)]);
}

// Copies `length` bytes of the record from 1-based `position`; bytes before
// the record's start or past its end are filled, never read.
void copy_field(const RecordDescriptor& d, uint16_t position, uint32_t length, uint8_t* out) {
  int64_t from = static_cast<int64_t>(position) - 1;
  for (uint32_t i = 0; i < length;) {
    int64_t at = from + i;
    if (at < 0 || at >= d.length) {
      out[i++] = kOutsideFill;
      continue;
    }
    uint32_t n = std::min<uint32_t>(length - i, static_cast<uint32_t>(d.length - at));
    std::memcpy(out + i, d.record + at, n);
    i += n;
  }
}

uint32_t to_end_length(const RecordDescriptor& d, uint16_t position) {
  int64_t n = static_cast<int64_t>(d.length) - position + 1;
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

void Engine::format_seven_digits(uint32_t value, uint8_t* out) const {
  if (!variant_.windows()) {
    seven_digits(value, out);
    return;
  }
  // The Windows build has the system format them ("%.7lu" through wsprintf).
  std::array<char, 12> text{};
  services_.format_decimal(value, 7, text);
  std::memcpy(out, text.data(), 7);
}

bool Engine::emit_record(const RecordDescriptor& d) {
  const bool filtering = duplicate_filter_active && !writing_work_file;
  if (end_of_stream_call) {
    // The end-of-stream call only lets the filter give up its held record;
    // the descriptor that comes with it is never written.
    if (!filtering) {
      end_of_stream_call = 0;
      return succeed();
    }
    return filter_duplicates(d) ? succeed() : fail();
  }
  if (filtering) {
    if (!filter_duplicates(d)) return fail();
    if (filter_result != FILTER_DELIVER) return succeed();
  } else {
    filter_result = FILTER_DELIVER;
  }
  return write_output_record(d);
}

uint32_t Engine::built_record_length(const RecordDescriptor& d) const {
  uint32_t total = 0;
  for (uint16_t i = 0; i < outrec.count; ++i) {
    const OutrecItem& item = outrec.entries[i];
    switch (item.kind) {
      case OUTREC_TO_END: total += to_end_length(d, item.position); break;
      case OUTREC_RECL: total += kReclWidth; break;
      case OUTREC_RRN:
      case OUTREC_RBA: total += kNumberWidth; break;
      case OUTREC_BT_R: total += kBtrWidth; break;
      case OUTREC_HL_R: total += kHlrWidth; break;
      case OUTREC_DUPC:
      case OUTREC_ARRN: total += kCountWidth; break;
      default: total += item.length; break;  // field, literal
    }
  }
  return total;
}

void Engine::build_record(const RecordDescriptor& d, uint8_t* out, uint32_t total) const {
  for (uint16_t i = 0; i < outrec.count; ++i) {
    const OutrecItem& item = outrec.entries[i];
    switch (item.kind) {
      case OUTREC_TO_END: {
        uint32_t n = to_end_length(d, item.position);
        copy_field(d, item.position, n, out);
        out += n;
        break;
      }
      case OUTREC_LITERAL: {
        uint32_t n = std::min<uint32_t>(item.length, sizeof item.literal);
        std::memcpy(out, item.literal, n);
        std::memset(out + n, 0, item.length - n);
        out += item.length;
        break;
      }
      case OUTREC_RECL:
        store_u16_le(out, static_cast<uint16_t>(total - 2));
        out += kReclWidth;
        break;
      case OUTREC_RRN:
      case OUTREC_RBA:
        store_u32_le(out, d.sequence);
        out += kNumberWidth;
        break;
      case OUTREC_BT_R:
      case OUTREC_HL_R: {
        // These items would describe bytes in front of the record, which the
        // engine does not have; they are written as zero bytes.
        uint32_t n = item.kind == OUTREC_BT_R ? kBtrWidth : kHlrWidth;
        std::memset(out, 0, n);
        out += n;
        break;
      }
      case OUTREC_DUPC:
        if (variant_.earlier()) {
          std::memcpy(out, "notyet", kCountWidth);  // six letters and the NUL
        } else {
          format_seven_digits(group_count, out);
        }
        out += kCountWidth;
        break;
      case OUTREC_ARRN:
        format_seven_digits(d.sequence, out);
        out += kCountWidth;
        break;
      default:  // a field
        copy_field(d, item.position, item.length, out);
        out += item.length;
        break;
    }
  }
}

bool Engine::write_output_record(const RecordDescriptor& d) {
  // Sorted runs and intermediate merges keep records as they are, behind a
  // header; the holding file of a record-level sort without SORT keeps built
  // records behind a header; everything else is the job's output.
  const bool header = writing_work_file || holding_file_pass;
  const bool build = !writing_work_file && conflict[FLAG_OUTR];
  const uint32_t body = build ? built_record_length(d) : d.length;
  const uint32_t need = body + (header ? kWorkRecordHeaderSize : 0);
  if (need > output_buffer_size - output_buffer_used) {
    if (output_buffer_used == 0) return fail(STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER);
    if (!flush_output()) return fail();
    if (need > output_buffer_size) return fail(STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER);
  }
  uint8_t* p = output_buffer + output_buffer_used;
  if (header) {
    store_u16_le(p, static_cast<uint16_t>(body));
    store_u32_le(p + 2, d.sequence);
    p += kWorkRecordHeaderSize;
  }
  if (build) {
    build_record(d, p, body);
  } else if (d.length != 0) {
    std::memcpy(p, d.record, d.length);
  }
  output_buffer_used += need;
  ++output_record_count;
  return succeed();
}

bool Engine::write_run() {
  if (target_open_pending) {
    target_open_pending = 0;
    if (!open_output_file()) return fail();
    // The kept header goes in front of the output once, when it is created.
    if (kept_header_pending) {
      kept_header_pending = 0;
      if (!copy_kept_header()) return fail();
    }
  }
  for (uint32_t i = 0; i < descriptor_count; ++i) {
    if (!emit_record(descriptors[i])) return fail();
  }
  // The filter hears of the end only where the stream truly ends: a copy job
  // whose input needs several runs keeps its held record from run to run.
  if (close_target_after_run) {
    end_of_stream_call = 1;
    if (!emit_record(RecordDescriptor{})) return fail();
  }
  if (!flush_output()) return fail();
  if (close_target_after_run) {
    if (work_file_count == 0) {
      if (!write_format_trailer()) return fail();
      if (!finish_format_output()) return fail();
    }
    int result = services_.close(output_handle);
    output_handle = kNoHandle;
    if (result != 0) return fail(STATUS_OUTPUT_CLOSE_FAILED);
  }
  return succeed();
}

bool Engine::open_output_file() {
  output_handle = kBadHandle;
  if (!target_is_output) {
    // Work files are new files under the job's own names.
    output_handle = services_.create(file_name);
    return output_handle == kBadHandle ? fail(STATUS_OUTPUT_OPEN_FAILED) : succeed();
  }
  // Checked again on the open handle: the name was checked before the job
  // took its memory, but by now it may lead to another file (a link changed
  // meanwhile, a descriptor name such as /proc/self/fd/3, another spelling
  // of a work file). So the output is opened with no byte changed, checked
  // as the file it turned out to be, and only then emptied (or, with APPE,
  // continued). A job refused here has taken its memory already and ends
  // through finish_sort, its work files kept as after any failure.
  const bool appending = given[GIVEN_APPE] && !variant_.earlier();
  FileHandle h = appending ? services_.open_read_write(file_name) : kBadHandle;
  const bool existed = h != kBadHandle;
  if (!existed) h = services_.open_or_create(file_name);
  if (h == kBadHandle) return fail(STATUS_OUTPUT_OPEN_FAILED);
  if (!check_opened_output(h)) {
    services_.close(h);
    return fail();
  }
  const bool ready = appending ? position_for_append(h, existed) : services_.truncate(h) == 0;
  if (!ready) {
    services_.close(h);
    return fail(STATUS_OUTPUT_OPEN_FAILED);
  }
  output_handle = h;
  return succeed();
}

bool Engine::check_opened_output(FileHandle h) {
  // A file the host cannot tell (a device on some hosts) is none of the
  // job's files, as a name that names no file is none.
  FileIdentity opened;
  if (!services_.identify_handle(h, &opened)) return succeed();
  if ((!output_may_be_an_input() && an_input_is(opened)) || a_work_file_is(opened)) {
    return fail(STATUS_OUTPUT_IS_INPUT);
  }
  return succeed();
}

bool Engine::position_for_append(FileHandle h, bool existed) {
  if (services_.seek(h, 0, SeekOrigin::end) < 0) return false;
  // A text file that ends with Ctrl-Z is continued from that byte on. A file
  // that was just created has no last byte to look at.
  if (!existed || format_index != FORMAT_TXT) return true;
  uint8_t last = 0;
  if (services_.seek(h, -1, SeekOrigin::end) < 0 || services_.read(h, &last, 1) != 1) return false;
  return last != 0x1A || services_.seek(h, -1, SeekOrigin::end) >= 0;
}

void Engine::prompt_before_output() {
  if (variant_.windows()) {
    // A box owned by the caller's window; the job goes on once it is closed,
    // and also when no box can be shown.
    services_.show_message_box(owner_window, "Ready to create output file.\n\rChange diskettes and press OK",
                               "Nor-Vask Sort");
    return;
  }
  services_.console_write_line("Ready to create output file");
  services_.console_write_line("change diskettes and press return");
  services_.console_read_char();
}

bool Engine::copy_kept_header() {
  build_work_file_name('z');
  FileHandle h = services_.open_read(file_name, 0);
  if (h == kBadHandle) return fail(STATUS_HEADER_COPY_OPEN_FAILED);
  for (;;) {
    int64_t got = services_.read(h, output_buffer, output_buffer_size);
    if (got < 0) {
      services_.close(h);
      return fail(STATUS_HEADER_COPY_READ_FAILED);
    }
    if (got > 0 && services_.write(output_handle, output_buffer, static_cast<uint32_t>(got)) != got) {
      services_.close(h);
      return fail(STATUS_HEADER_COPY_WRITE_FAILED);
    }
    if (got < output_buffer_size) break;
  }
  if (services_.close(h) != 0) return fail(STATUS_HEADER_COPY_CLOSE_FAILED);
  return succeed();
}

bool Engine::flush_output() {
  dispatch_waiting_messages();
  if (output_buffer_used != 0 &&
      services_.write(output_handle, output_buffer, output_buffer_used) != output_buffer_used) {
    return fail(STATUS_OUTPUT_WRITE_FAILED);
  }
  output_buffer_used = 0;
  return succeed();
}

}  // namespace engine
