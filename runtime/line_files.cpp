// The line-sequential file service over the host's file services.
#include "line_files.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "drives.h"
#include "library_routines.h"

namespace rt {

namespace {

constexpr std::size_t kMaxNameLength = 65;  // the longest DOS path name
constexpr std::size_t kReadBufferSize = 4096;

FileStatus make_status(const char* code) {
  FileStatus status;
  status.code[0] = code[0];
  status.code[1] = code[1];
  return status;
}

// Takes a positive errno value and reuses the result codes of the library routines, so both report
// a host failure alike.
FileStatus status_for_error(int error_number) {
  switch (host_error_code(error_number)) {
    case 35:
      return make_status("35");
    case 37:
      return make_status("37");
    default:
      return make_status("30");
  }
}

}  // namespace

// Closes a file left open and drops the result. The services object must therefore outlive the
// block.
FileControlBlock::~FileControlBlock() {
  if (fd_ >= 0) services_->close(fd_);
}

// Refills the buffer once it is used up. Bytes come back as 0 to 255, so they can't be confused
// with -1 or -2.
int FileControlBlock::next_byte() {
  if (buffer_pos_ == buffer_end_) {
    int64_t n = services_->read(fd_, buffer_);
    if (n < 0) return -2;
    if (n == 0) return -1;
    buffer_pos_ = 0;
    buffer_end_ = static_cast<std::size_t>(n);
  }
  return buffer_[buffer_pos_++];
}

// A failed open leaves fd_ at -1, so the block still counts as closed and can be opened again.
FileStatus FileControlBlock::open(FileOperationCode op) {
  if (is_open()) return make_status("41");
  std::string name = item_text(file_name);
  // An overlong name is cut, not refused.
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  if (name.empty()) return make_status("31");
  std::string host = drive_table().host_path(name, op == FILE_OPEN_OUTPUT);

  const FileServices::OpenMode mode = op == FILE_OPEN_OUTPUT ? FileServices::OpenMode::create
                                      : op == FILE_OPEN_IO   ? FileServices::OpenMode::read_write
                                                             : FileServices::OpenMode::read;
  int fd = services_->open(host, mode);
  if (fd < 0) {
    // Only a file to be read can be "missing"; a new file whose directory
    // does not exist is a plain failure.
    if (op == FILE_OPEN_OUTPUT && fd == -ENOENT) return make_status("30");
    // The services return a failure as a negated errno value, which is turned positive again here.
    return status_for_error(-fd);
  }
  fd_ = fd;
  mode_ = op;
  ended_ = false;
  buffer_.resize(kReadBufferSize);
  // Equal positions mean an empty buffer, so the first next_byte reads from the new file.
  buffer_pos_ = buffer_end_ = 0;
  return make_status("00");
}

// A CR is held back until the next byte shows whether it belongs to the line end. "AB\r\n" gives
// "AB", "A\rB\n" keeps its CR, and "A\r\r\n" gives "A\r".
FileStatus FileControlBlock::read_next() {
  if (!is_open() || mode_ == FILE_OPEN_OUTPUT) return make_status("47");
  if (ended_) return make_status("46");
  std::size_t length = 0;  // bytes of the line so far, stored or not
  bool any = false;
  bool pending_cr = false;
  auto put = [&](uint8_t c) {
    // Bytes past the area are counted but not stored, which skips the rest of a long line.
    if (length < record_area.size()) record_area[length] = c;
    ++length;
  };
  for (;;) {
    int c = next_byte();
    if (c == -2) {
      ended_ = true;
      return make_status("30");
    }
    if (c == -1) {
      // A last line without LF still counts as a record. The next call then finds no byte and
      // gives "10", and calls after that give "46".
      if (!any) {
        ended_ = true;
        return make_status("10");
      }
      if (pending_cr) put('\r');
      break;
    }
    any = true;
    if (c == '\n') break;
    if (pending_cr) {
      put('\r');
      pending_cr = false;
    }
    if (c == '\r') {
      pending_cr = true;
      continue;
    }
    put(static_cast<uint8_t>(c));
  }
  // The min keeps the start inside the area: a 100-byte line in an 80-byte area starts at 80 and
  // fills nothing.
  std::fill(record_area.begin() + static_cast<std::ptrdiff_t>(std::min(length, record_area.size())),
            record_area.end(), ' ');
  return make_status("00");
}

// Trims and ends the line in a copy, so the caller's record area is unchanged. An all-blank record
// is written as CR LF alone.
FileStatus FileControlBlock::write() {
  if (!is_open() || mode_ != FILE_OPEN_OUTPUT) return make_status("48");
  std::size_t length = record_area.size();
  while (length > 0 && record_area[length - 1] == ' ') --length;
  std::vector<uint8_t> line(record_area.begin(), record_area.begin() + static_cast<std::ptrdiff_t>(length));
  line.push_back('\r');
  line.push_back('\n');
  int64_t n = services_->write(fd_, line);
  // Tested before the length comparison, which a full disk would also fail and so report as "30".
  // A partial write gives "30" too.
  if (n == -ENOSPC) return make_status("34");
  if (n != static_cast<int64_t>(line.size())) return make_status("30");
  return make_status("00");
}

FileStatus FileControlBlock::close() {
  if (!is_open()) return make_status("42");
  int result = services_->close(fd_);
  // Reset even when the close failed, so that the block can be reopened and the destructor doesn't
  // close the descriptor again.
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return make_status(result == 0 ? "00" : "30");
}

// The operations are private, so callers go through here, and the block's status is set on every
// path. A code outside the enumeration gives "30" and leaves the file as it was.
FileStatus rt_file_operation(FileOperationCode op, FileControlBlock& file) {
  switch (op) {
    case FILE_OPEN_INPUT:
    case FILE_OPEN_OUTPUT:
    case FILE_OPEN_IO:
      file.status = file.open(op);
      break;
    case FILE_READ_NEXT:
      file.status = file.read_next();
      break;
    case FILE_WRITE:
      file.status = file.write();
      break;
    case FILE_CLOSE:
      file.status = file.close();
      break;
    default:
      file.status = make_status("30");
      break;
  }
  return file.status;
}

}  // namespace rt
