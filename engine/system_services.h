// The narrow set of operating-system services the engine uses: files, memory,
// the clock and the console. The engine reaches the system only through this
// interface, so that it can run inside another shell and so that tests can
// make any single operation fail and check the status the engine reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// A file handle: positive when valid, kBadHandle on failure. 0 is never a
// valid handle, so the engine can use it for "no file open yet".
using FileHandle = int;
inline constexpr FileHandle kNoHandle = 0;
inline constexpr FileHandle kBadHandle = -1;

enum class SeekOrigin { start, current, end };

// Which file a name stands for: two names of one file (another spelling that
// the name mapping takes to it, a drive path and the host path, a hard or a
// symbolic link) have equal identities. On POSIX the device and inode numbers;
// elsewhere any pair that tells files apart (a volume serial and file index).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Opens an existing file read-only, binary. share_mode is the DOS sharing
  // value of the OPEN statement (0x00, 0x10, 0x20, 0x30, 0x40); a host without
  // sharing modes may ignore it.
  virtual FileHandle open_read(const char* name, uint16_t share_mode) = 0;
  // Opens an existing file for reading and writing without truncating it.
  virtual FileHandle open_read_write(const char* name) = 0;
  // Creates a file for reading and writing, truncating an existing one, with
  // owner read and write permission.
  virtual FileHandle create(const char* name) = 0;
  // Creates a new file for reading and writing with owner read and write
  // permission; fails (kBadHandle) when a file of that name exists.
  virtual FileHandle create_exclusive(const char* name) = 0;
  // Opens a file for reading and writing without truncating it, creating it
  // with owner read and write permission when there is none, so that the
  // caller can see which file it got before it changes a byte.
  virtual FileHandle open_or_create(const char* name) = 0;
  // Returns the bytes read (0 at the end of the file) or -1 on error.
  virtual int64_t read(FileHandle h, void* buffer, uint32_t count) = 0;
  // Returns the bytes written: count, or fewer when a write failed after
  // some of them (a full disk); -1 when none could be written.
  virtual int64_t write(FileHandle h, const void* buffer, uint32_t count) = 0;
  // Returns the new position from the start of the file, or -1 on error.
  virtual int64_t seek(FileHandle h, int64_t offset, SeekOrigin origin) = 0;
  // Returns 0 on success. The handle is gone afterwards even when the close
  // reports a failure, as with close(2).
  virtual int close(FileHandle h) = 0;
  virtual bool exists(const char* name) = 0;
  // The identity of the file that `name` opens (mapped as open_read maps it,
  // links followed). False when no file of that name exists yet, or the host
  // cannot tell: such a name is not taken for any other.
  virtual bool identify_file(const char* name, FileIdentity* identity) = 0;
  // The identity of the file open as h: the file itself, whatever its name
  // leads to now. False when the host cannot tell (a device, on some hosts):
  // such a file is taken for no other.
  virtual bool identify_handle(FileHandle h, FileIdentity* identity) = 0;
  // Cuts the open file h to 0 bytes; its position is then the start. A device
  // or a pipe has no length to cut and is left as it is. Returns 0 on
  // success.
  virtual int truncate(FileHandle h) = 0;
  // Return 0 on success.
  virtual int remove(const char* name) = 0;
  virtual int rename(const char* from, const char* to) = 0;

  // Memory; allocate returns null on failure. The memory is not cleared.
  virtual void* allocate(std::size_t size) = 0;
  virtual void release(void* block) = 0;

  // Lets the process hold at least `minimum` open files, where the host allows
  // it; never lowers the limit. Cannot fail: a host that grants fewer files
  // shows it when opens fail (the handle probe counts what it gets).
  virtual void raise_open_file_limit(uint32_t minimum) = 0;

  // The clock as seconds (used only to make work-file names).
  virtual uint32_t clock_seconds() = 0;
  // Waits about that long, so that the clock can move on (the probe, while
  // the name of the clock's value is taken). Cannot fail; a wait cut short
  // by a signal is waited out.
  virtual void sleep_milliseconds(uint32_t milliseconds) = 0;

  // The console: one line of text (the line end is added), and one character
  // read from the keyboard (or -1 at the end of input).
  virtual void console_write_line(std::string_view line) = 0;
  virtual int console_read_char() = 0;

  // What the Windows build asks of its host.
  //
  // Hands every message waiting in the calling thread's queue to its window
  // (translated and dispatched), then returns, so that the caller's windows
  // repaint and take input during a long job. Cannot fail; a host without
  // windows has nothing to dispatch.
  virtual void dispatch_window_messages() = 0;
  // Shows a box with the text, the caption and one OK button, owned by the
  // window (0: none), and returns when it is closed. False when no box could
  // be shown (no desktop, no windows on this host); the caller goes on.
  virtual bool show_message_box(std::uintptr_t owner_window, const char* text, const char* caption) = 0;
  // Writes value in decimal with at least min_digits digits (leading zeros;
  // min_digits at most 10) and a NUL into out, and returns the number of
  // digits. Cannot fail: a 32-bit value has at most 10 digits.
  virtual std::size_t format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) = 0;
};

// Maps a file name as the engine was given it to the host path to use.
// The run-time layer installs one that resolves drive letters and the
// case-insensitive match of DOS names; without one, names are used as given.
using NameResolver = std::string (*)(std::string_view name, bool creating);

// The services of the host system.
class PosixSystemServices : public SystemServices {
 public:
  explicit PosixSystemServices(NameResolver resolver = nullptr) : resolver_(resolver) {}

  FileHandle open_read(const char* name, uint16_t share_mode) override;
  FileHandle open_read_write(const char* name) override;
  FileHandle create(const char* name) override;
  FileHandle create_exclusive(const char* name) override;
  FileHandle open_or_create(const char* name) override;
  int64_t read(FileHandle h, void* buffer, uint32_t count) override;
  int64_t write(FileHandle h, const void* buffer, uint32_t count) override;
  int64_t seek(FileHandle h, int64_t offset, SeekOrigin origin) override;
  int close(FileHandle h) override;
  bool exists(const char* name) override;
  bool identify_file(const char* name, FileIdentity* identity) override;
  bool identify_handle(FileHandle h, FileIdentity* identity) override;
  int truncate(FileHandle h) override;
  int remove(const char* name) override;
  int rename(const char* from, const char* to) override;
  void* allocate(std::size_t size) override;
  void release(void* block) override;
  void raise_open_file_limit(uint32_t minimum) override;
  uint32_t clock_seconds() override;
  void sleep_milliseconds(uint32_t milliseconds) override;
  void console_write_line(std::string_view line) override;
  int console_read_char() override;
  void dispatch_window_messages() override;
  bool show_message_box(std::uintptr_t owner_window, const char* text, const char* caption) override;
  std::size_t format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) override;

  void set_resolver(NameResolver resolver) { resolver_ = resolver; }

 private:
  std::string host_name(const char* name, bool creating) const;
  NameResolver resolver_;
};

}  // namespace engine
