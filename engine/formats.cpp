// Record formats: the header inspection that learns a format's layout from
// the first input, the record readers that measure the record at the read
// position of an input buffer, and the trailer and finishing steps that
// complete the job's output.
//
// The readers only measure: they copy nothing and move nothing, so runs are
// built over the input blocks as they were read.
#include <cstring>

#include "byte_order.h"
#include "engine.h"

namespace engine {

using common::load_u16_be;
using common::load_u16_le;
using common::store_u32_le;

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// A record of a fixed length. A length of 0 never makes a record: it would
// not move the read position on.
RecordScan fixed_length_record(uint32_t record_length, uint32_t unread, uint32_t* length) {
  if (record_length == 0 || unread < record_length) return RecordScan::incomplete;
  *length = record_length;
  return RecordScan::whole;
}

// The first CR LF ends the record, unless a Ctrl-Z comes before it. Both are
// found with memchr: the record's end first, then a Ctrl-Z in front of it.
RecordScan text_record(const uint8_t* p, uint32_t unread, uint32_t* length) {
  const uint8_t* end = p + unread;
  // An LF ends the record when a CR stands right before it, so the first
  // byte is no such LF.
  const uint8_t* lf = nullptr;
  for (const uint8_t* from = unread > 1 ? p + 1 : end; from < end;) {
    const void* found = std::memchr(from, kLf, static_cast<size_t>(end - from));
    if (found == nullptr) break;
    const uint8_t* at = static_cast<const uint8_t*>(found);
    if (at[-1] == kCr) {
      lf = at;
      break;
    }
    from = at + 1;
  }
  const uint8_t* scanned_to = lf != nullptr ? lf : end;
  if (std::memchr(p, kCtrlZ, static_cast<size_t>(scanned_to - p)) != nullptr) return RecordScan::end_marker;
  if (lf == nullptr) return RecordScan::incomplete;  // also a CR that is the last unread byte
  *length = static_cast<uint32_t>(lf - p + 1);
  return RecordScan::whole;
}

RecordScan measured_record(uint32_t record_length, uint32_t unread, uint32_t* length) {
  if (unread < record_length) return RecordScan::incomplete;
  *length = record_length;
  return RecordScan::whole;
}

}  // namespace

RecordScan Engine::read_record(const uint8_t* p, uint32_t unread, uint32_t* length) {
  switch (format_index) {
    case FORMAT_FIX:
    case FORMAT_PRE:
      return fixed_length_record(fixed_record_length, unread, length);
    case FORMAT_FE:
    case FORMAT_DB3:
      if (unread >= 1 && p[0] == end_byte) {
        end_marker_seen = 1;
        return RecordScan::end_marker;
      }
      return fixed_length_record(fixed_record_length, unread, length);
    case FORMAT_TXT: {
      RecordScan scan = text_record(p, unread, length);
      if (scan == RecordScan::end_marker) end_marker_seen = 1;
      return scan;
    }
    case FORMAT_VS:
      if (unread < 2) return RecordScan::incomplete;
      return measured_record(2u + load_u16_le(p), unread, length);
    case FORMAT_RV:
      if (unread < 2) return RecordScan::incomplete;
      if (record_prefix_size == 2) return measured_record(4u + load_u16_le(p), unread, length);
      return measured_record(2u + p[0], unread, length);
    case FORMAT_CVS: {
      // The record header is read as soon as it is there, so that a record
      // of exactly four bytes at the end of a file is read like any other.
      uint32_t header = record_prefix_size == 4 ? 4 : 2;
      if (unread < header) return RecordScan::incomplete;
      uint32_t data = header == 4 ? load_u16_be(p) : (static_cast<uint32_t>(p[0] & 0x0F) << 8) + p[1];
      return measured_record((header + data + 3) & ~3u, unread, length);
    }
    case FORMAT_GP:
      for (uint32_t q = 0; q < unread; ++q) {
        uint32_t left = unread - q;
        // An empty record-end list (refused by the FILE statement) ends no record.
        if (record_end_count != 0 && left >= record_end_count &&
            std::memcmp(p + q, record_end_bytes, record_end_count) == 0) {
          *length = q + record_end_count;
          return RecordScan::whole;
        }
        if (file_end_count != 0 && left >= file_end_count &&
            std::memcmp(p + q, file_end_bytes, file_end_count) == 0) {
          end_marker_seen = 1;
          return RecordScan::end_marker;
        }
      }
      return RecordScan::incomplete;
    default:  // BT: refused by the FILE statement; it has no records
      return RecordScan::incomplete;
  }
}

namespace {

// What a header inspection reads: `count` bytes at `offset` of an open file.
bool read_header_field(SystemServices& services, FileHandle h, int64_t offset, uint8_t* bytes, uint32_t count) {
  if (services.seek(h, offset, SeekOrigin::start) != offset) return false;
  // A first input too short to hold the field is refused like a failed read.
  return services.read(h, bytes, count) == static_cast<int64_t>(count);
}

}  // namespace

bool Engine::inspect_format_header() {
  uint16_t format = format_index;
  bool header_field = format == FORMAT_RV || format == FORMAT_CVS || format == FORMAT_DB3;
  if (!header_field && format != FORMAT_PRE) return succeed();
  if (!first_input_name()) return fail(STATUS_NO_INPUT);
  if (!open_input_file()) return fail(STATUS_INPUT_OPEN_FAILED);
  FileHandle h = input_handle;
  input_handle = kNoHandle;
  // On a failure the file is closed all the same; the first status stands.
  auto refuse = [&](uint16_t new_status) {
    services_.close(h);
    return fail(new_status);
  };

  if (format == FORMAT_PRE) {
    int64_t size = services_.seek(h, 0, SeekOrigin::end);
    if (size < 0) return refuse(STATUS_INPUT_SEEK_FAILED);
    preset_size = static_cast<uint32_t>(size);
    if (services_.seek(h, 0, SeekOrigin::start) != 0) return refuse(STATUS_INPUT_SEEK_FAILED);
    if (services_.close(h) != 0) return fail(STATUS_INPUT_CLOSE_FAILED);
    return succeed();
  }

  uint8_t field[2];
  if (format == FORMAT_RV) {
    if (!read_header_field(services_, h, 2, field, 2)) return refuse(STATUS_INPUT_READ_FAILED);
    record_prefix_size = load_u16_le(field) <= 255 ? 1 : 2;
    skip_count = 4;
  } else if (format == FORMAT_CVS) {
    if (!read_header_field(services_, h, 56, field, 2)) return refuse(STATUS_INPUT_READ_FAILED);
    record_prefix_size = load_u16_be(field) > 0x0FFF ? 4 : 2;
    skip_count = 128;
  } else {
    if (!read_header_field(services_, h, 10, field, 2)) return refuse(STATUS_INPUT_READ_FAILED);
    fixed_record_length = load_u16_le(field);
    if (!read_header_field(services_, h, 8, field, 2)) return refuse(STATUS_INPUT_READ_FAILED);
    skip_count = load_u16_le(field);
    // A table whose records have no bytes would read as no records at all:
    // its header is as unusable as one too short to hold the field.
    if (fixed_record_length == 0) return refuse(STATUS_INPUT_READ_FAILED);
  }
  keep_skipped = 1;
  conflict[FLAG_BYPA] = 1;
  if (services_.close(h) != 0) return fail(STATUS_HEADER_CLOSE_FAILED);
  return succeed();
}

bool Engine::write_format_trailer() {
  auto write_bytes = [&](const uint8_t* bytes, uint32_t count) {
    if (count == 0) return succeed();
    if (services_.write(output_handle, bytes, count) != static_cast<int64_t>(count)) {
      return fail(STATUS_TRAILER_WRITE_FAILED);
    }
    return succeed();
  };
  switch (format_index) {
    case FORMAT_FE:
      // The earlier level ends an FE output with its last record.
      if (variant_.earlier()) return succeed();
      return write_bytes(&end_byte, 1);
    case FORMAT_DB3:
      return write_bytes(&end_byte, 1);
    case FORMAT_TXT:
      if (!end_marker_seen) return succeed();
      return write_bytes(&kCtrlZ, 1);
    case FORMAT_GP:
      if (!end_marker_seen) return succeed();
      return write_bytes(file_end_bytes, file_end_count);
    case FORMAT_PRE: {
      // Padding with NUL bytes up to the first input's size, a block of
      // zeros at a time rather than byte by byte: the same bytes, fewer calls.
      int64_t size = services_.seek(output_handle, 0, SeekOrigin::end);
      if (size < 0) return fail(STATUS_TRAILER_WRITE_FAILED);
      static constexpr uint8_t kZeros[512] = {};
      while (static_cast<uint64_t>(size) < preset_size) {
        uint64_t gap = preset_size - static_cast<uint64_t>(size);
        uint32_t n = gap < sizeof(kZeros) ? static_cast<uint32_t>(gap) : static_cast<uint32_t>(sizeof(kZeros));
        if (!write_bytes(kZeros, n)) return false;
        size += n;
      }
      return succeed();
    }
    default:
      return succeed();
  }
}

bool Engine::finish_format_output() {
  // The earlier level has no DB3 format and so no finishing step.
  if (format_index != FORMAT_DB3 || variant_.earlier()) return succeed();
  uint8_t count[4];
  store_u32_le(count, output_record_count);
  if (services_.seek(output_handle, 4, SeekOrigin::start) != 4) return fail(STATUS_RECORD_COUNT_WRITE_FAILED);
  if (services_.write(output_handle, count, 4) != 4) return fail(STATUS_RECORD_COUNT_WRITE_FAILED);
  return succeed();
}

}  // namespace engine
