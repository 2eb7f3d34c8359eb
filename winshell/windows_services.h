// The engine's system services in the Windows build: files through the
// _l* functions (_lopen, _lcreat, _lread, _lwrite, _llseek, _lclose; the
// job's output through CreateFileA, which opens without truncating and
// creates at once), memory through the shell's far_alloc and far_free,
// SetHandleCount, the shell's message pump, MessageBox and wsprintf. File
// names are native Windows names, drive letters included: there is no drive
// table here.
//
// Handles are the HFILE values of the _l* functions. Windows keeps file
// handles within 32 bits, also in a 64-bit process, and positive, so they
// serve as the engine's handles as they are.
#pragma once

#include "system_services.h"

namespace winshell {

class WindowsSystemServices final : public engine::SystemServices {
 public:
  // share_mode: the DOS sharing value (compatibility 0x00, deny all 0x10,
  // deny write 0x20, deny read 0x30, deny none 0x40), which is also the
  // OF_SHARE_ value of _lopen; other bits are ignored.
  engine::FileHandle open_read(const char* name, uint16_t share_mode) override;
  engine::FileHandle open_read_write(const char* name) override;
  engine::FileHandle create(const char* name) override;
  // Created with CreateFileA(..., CREATE_NEW, ...), not _lcreat: _lcreat
  // replaces a file that exists, and looking the name up first left a gap in
  // which another process created it too. The probe file made here claims a
  // job's work-file base name; two jobs sharing a WORK directory that both
  // got it took each other's work files.
  engine::FileHandle create_exclusive(const char* name) override;
  // CreateFileA with OPEN_ALWAYS (an existing file is kept as it is), shared
  // for reading and writing as _lcreat shares, normal attributes.
  engine::FileHandle open_or_create(const char* name) override;
  int64_t read(engine::FileHandle h, void* buffer, uint32_t count) override;
  int64_t write(engine::FileHandle h, const void* buffer, uint32_t count) override;
  // Positions beyond 2 GB cannot be reached (_llseek takes a 32-bit offset): -1.
  int64_t seek(engine::FileHandle h, int64_t offset, engine::SeekOrigin origin) override;
  int close(engine::FileHandle h) override;
  bool exists(const char* name) override;
  bool identify_file(const char* name, engine::FileIdentity* identity) override;
  // The volume serial number and file index (GetFileInformationByHandle).
  bool identify_handle(engine::FileHandle h, engine::FileIdentity* identity) override;
  // SetEndOfFile at the start (write() never issues the 0-byte _lwrite that
  // would cut a file); a device (NUL, PRN) is left as it is.
  int truncate(engine::FileHandle h) override;
  int remove(const char* name) override;
  int rename(const char* from, const char* to) override;
  void* allocate(std::size_t size) override;
  void release(void* block) override;
  void raise_open_file_limit(uint32_t minimum) override;
  uint32_t clock_seconds() override;
  void sleep_milliseconds(uint32_t milliseconds) override;
  // A library has no console: the Windows build asks PAUS in a message box.
  // Lines go nowhere and the keyboard is at its end (-1).
  void console_write_line(std::string_view line) override;
  int console_read_char() override;
  void dispatch_window_messages() override;
  bool show_message_box(std::uintptr_t owner_window, const char* text, const char* caption) override;
  std::size_t format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) override;
};

}  // namespace winshell
