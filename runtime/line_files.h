// The line-sequential file service: the modules' one-file-at-a-time text
// file, read and written line by line through a FileControlBlock.
//
// A line read ends at LF or CR LF (the CR is not part of the record); the
// record area receives the line padded with blanks. A line written is the
// record area without its trailing blanks, ended by CR LF (the text-file
// convention of the system's own files).
//
// The file name is the space-padded name area up to its first blank (or NUL),
// at most 65 characters, mapped through the drive table and the case rule
// (drives.h). The host files are reached through FileServices
// (file_services.h): the host's own, or one a test gives the block.
//
// FileStatus after each operation:
//   "00" success
//   "10" end of file (READ_NEXT)
//   "30" a host failure on read, write, open or close
//   "31" an empty name
//   "34" no room to write
//   "35" OPEN_INPUT or OPEN_IO of a file that does not exist
//   "37" the file may not be opened so (permissions, a directory)
//   "41" OPEN of a block whose file is open; "42" CLOSE of one that is not
//   "46" READ_NEXT after the end of file or a failed read
//   "47" READ_NEXT on a file not open for input or I-O
//   "48" WRITE on a file not open for output
// A line longer than the record area is cut at the area's length; the rest of
// the line is skipped and the read succeeds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "file_services.h"
#include "program_table.h"

namespace rt {

enum FileOperationCode : uint8_t {
  FILE_OPEN_INPUT = 1,
  FILE_OPEN_OUTPUT = 2,  // creates the file or replaces its contents
  FILE_OPEN_IO = 3,      // an existing file, for reading; no create
  FILE_READ_NEXT = 4,
  FILE_WRITE = 5,
  FILE_CLOSE = 6,
};

struct FileStatus {
  char code[2] = {'0', '0'};

  std::string_view text() const { return {code, 2}; }
  bool operator==(std::string_view other) const { return text() == other; }
  // "0x": a successful operation; "1x": end of file.
  char first() const { return code[0]; }
};

class FileControlBlock {
 public:
  explicit FileControlBlock(FileServices& services = host_file_services()) : services_(&services) {}
  ~FileControlBlock();
  FileControlBlock(const FileControlBlock&) = delete;
  FileControlBlock& operator=(const FileControlBlock&) = delete;

  // The caller's areas (attach them once; the block only points at them).
  Item file_name;
  Item record_area;
  // The status of the last operation.
  FileStatus status;

  bool is_open() const { return fd_ >= 0; }

 private:
  friend FileStatus rt_file_operation(FileOperationCode op, FileControlBlock& file);
  FileStatus open(FileOperationCode op);
  FileStatus read_next();
  FileStatus write();
  FileStatus close();
  // The next byte of the file, or -1 at its end, or -2 on a failure.
  int next_byte();

  FileServices* services_;
  int fd_ = -1;
  FileOperationCode mode_ = FILE_OPEN_INPUT;
  bool ended_ = false;
  std::vector<uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
};

// Runs one operation on the file; the status is also kept in the block.
FileStatus rt_file_operation(FileOperationCode op, FileControlBlock& file);

}  // namespace rt
