// The Windows build's system services over KERNEL and USER.
#include "windows_services.h"

#include <windows.h>

#include <io.h>

#include <climits>
#include <cstdio>
#include <ctime>

#include "shell.h"

namespace winshell {

using engine::FileHandle;
using engine::kBadHandle;

namespace {

// The sharing bits of _lopen's mode (OF_SHARE_COMPAT ... OF_SHARE_DENY_NONE).
constexpr int kShareBits = 0x70;

FileHandle to_handle(HFILE file) { return file == HFILE_ERROR ? kBadHandle : static_cast<FileHandle>(file); }
HFILE to_file(FileHandle h) { return static_cast<HFILE>(h); }
// An HFILE of the _l* functions is the file's HANDLE, so a HANDLE of
// CreateFileA serves as an HFILE too.
HANDLE to_system_handle(FileHandle h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
FileHandle from_system_handle(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? kBadHandle : static_cast<FileHandle>(reinterpret_cast<intptr_t>(file));
}

// A file opened for reading and writing with the sharing and attributes of
// _lcreat, created or not as `disposition` says; _lread, _lwrite and _lclose
// take its handle as theirs.
FileHandle open_file(const char* name, DWORD disposition) {
  return from_system_handle(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

FileHandle WindowsSystemServices::open_read(const char* name, uint16_t share_mode) {
  // The mask keeps access bits out of the mode: 0x42 (deny none with OF_READWRITE) becomes 0x40,
  // and the file still opens read-only.
  return to_handle(_lopen(name, OF_READ | (share_mode & kShareBits)));
}

FileHandle WindowsSystemServices::open_read_write(const char* name) { return to_handle(_lopen(name, OF_READWRITE)); }

FileHandle WindowsSystemServices::create(const char* name) {
  // An existing file of that name is cut to zero length.
  return to_handle(_lcreat(name, 0));  // normal attributes
}

FileHandle WindowsSystemServices::create_exclusive(const char* name) { return open_file(name, CREATE_NEW); }

FileHandle WindowsSystemServices::open_or_create(const char* name) { return open_file(name, OPEN_ALWAYS); }

int64_t WindowsSystemServices::read(FileHandle h, void* buffer, uint32_t count) {
  UINT got = _lread(to_file(h), buffer, count);
  // _lread returns an unsigned value, so failure arrives as 0xFFFFFFFF and must be caught before
  // widening, or it would pass for 4294967295 bytes read. At the end of the file the result is 0,
  // not -1.
  return got == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int64_t>(got);
}

int64_t WindowsSystemServices::write(FileHandle h, const void* buffer, uint32_t count) {
  // _lwrite of 0 bytes cuts the file at its position; writing nothing must
  // change nothing.
  if (count == 0) return 0;
  UINT put = _lwrite(to_file(h), static_cast<LPCCH>(buffer), count);
  return put == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int64_t>(put);
}

int64_t WindowsSystemServices::seek(FileHandle h, int64_t offset, engine::SeekOrigin origin) {
  // LONG has 32 bits even in a 64-bit process. Unchecked, an offset of 1 << 33 would be cut to 0
  // and the seek would succeed at the wrong place.
  if (offset < LONG_MIN || offset > LONG_MAX) return -1;
  int from = origin == engine::SeekOrigin::start ? FILE_BEGIN : origin == engine::SeekOrigin::current ? FILE_CURRENT
                                                                                                      : FILE_END;
  LONG position = _llseek(to_file(h), static_cast<LONG>(offset), from);
  return position == HFILE_ERROR ? -1 : static_cast<int64_t>(position);
}

int WindowsSystemServices::close(FileHandle h) { return _lclose(to_file(h)) == HFILE_ERROR ? -1 : 0; }

// Mode 0 asks only whether the name exists, so a directory counts too.
bool WindowsSystemServices::exists(const char* name) { return _access(name, 0) == 0; }

bool WindowsSystemServices::identify_file(const char* name, engine::FileIdentity* identity) {
  // Windows matches names without case and takes "." and drive paths to one
  // file, so compare the files themselves, through an open handle.
  HFILE file = _lopen(name, OF_READ | OF_SHARE_DENY_NONE);
  if (file == HFILE_ERROR) return false;
  const bool known = identify_handle(to_handle(file), identity);
  _lclose(file);
  return known;
}

bool WindowsSystemServices::identify_handle(FileHandle h, engine::FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(to_system_handle(h), &info) == 0) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int WindowsSystemServices::truncate(FileHandle h) {
  if (GetFileType(to_system_handle(h)) != FILE_TYPE_DISK) return 0;  // NUL, PRN, a pipe
  if (_llseek(to_file(h), 0, FILE_BEGIN) != 0) return -1;
  return SetEndOfFile(to_system_handle(h)) != 0 ? 0 : -1;
}

int WindowsSystemServices::remove(const char* name) { return std::remove(name) == 0 ? 0 : -1; }

int WindowsSystemServices::rename(const char* from, const char* to) { return std::rename(from, to) == 0 ? 0 : -1; }

void* WindowsSystemServices::allocate(std::size_t size) {
  // far_alloc takes a 32-bit size; a larger request would otherwise be cut down and yield a block
  // smaller than asked for.
  if (size > UINT32_MAX) return nullptr;
  return far_alloc(static_cast<uint32_t>(size == 0 ? 1 : size));
}

// Takes the pointer allocate returned, not one into the block: far_free leaves the block allocated
// for those. Its result is dropped, so the caller learns of no failure.
void WindowsSystemServices::release(void* block) { far_free(block); }

void WindowsSystemServices::raise_open_file_limit(uint32_t minimum) { SetHandleCount(minimum); }

uint32_t WindowsSystemServices::clock_seconds() { return static_cast<uint32_t>(std::time(nullptr)); }

void WindowsSystemServices::sleep_milliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

void WindowsSystemServices::console_write_line(std::string_view) {}

int WindowsSystemServices::console_read_char() { return -1; }

void WindowsSystemServices::dispatch_window_messages() { dispatch_waiting_messages(); }

bool WindowsSystemServices::show_message_box(std::uintptr_t owner_window, const char* text, const char* caption) {
  // Blocks until the user dismisses the box, and false means it could not be shown. An
  // owner_window of 0 gives a box without an owner.
  return MessageBoxA(reinterpret_cast<HWND>(owner_window), text, caption, MB_OK) != 0;
}

std::size_t WindowsSystemServices::format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) {
  // "%.6lu" and the like: wsprintf takes no "*" for the precision.
  char format[8];
  // A uint32_t has at most ten digits, so the cap at 10 bounds the output to 11 characters with
  // its NUL, within out's 12; "%.10lu" likewise fits format. The precision pads but never
  // shortens: with 6, 123 gives "000123" and 1234567 stays whole.
  std::snprintf(format, sizeof format, "%%.%ulu", static_cast<unsigned>(min_digits > 10 ? 10 : min_digits));
  int n = wsprintfA(out.data(), format, static_cast<unsigned long>(value));
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  // The length leaves out the terminating NUL.
  return static_cast<std::size_t>(n);
}

}  // namespace winshell
