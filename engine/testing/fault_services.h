// A test double of the engine's system services: real files underneath, but
// any single operation can be made to fail, open handles can be limited, the
// clock can be set, memory allocations can be refused and the console is
// scripted. Every engine status that comes from a system failure is reached
// through it. What the Windows build asks of its host (message dispatching,
// the message box, the system's number formatter, the handle request) is
// recorded, and the file operations can be logged in order beside the
// dispatches, so that a test sees where a job yields. The engine's unit tests
// and the fuzz targets (fuzz/support/guarded_services.h) build on it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system_services.h"

namespace engine::testing {

enum class Op {
  open_read,
  open_read_write,
  create,
  create_exclusive,
  open_or_create,
  read,
  write,
  seek,
  close,
  exists,
  identify_file,
  identify_handle,
  truncate,
  remove,
  rename,
  allocate,
};

class FaultInjectingServices : public PosixSystemServices {
 public:
  FaultInjectingServices() = default;

  // The nth call (from 1, counted from now) of op whose file name contains
  // name_part fails. For read, write, seek, close, identify_handle and
  // truncate the name is the one the handle was opened with; for allocate
  // the filter is ignored.
  void fail(Op op, int nth = 1, std::string name_part = "");
  // Forgets the failures asked for that have not happened yet.
  void clear_faults() { faults_.clear(); }
  // The nth write whose file name contains name_part writes one byte less
  // than asked (a short write, not an error).
  void short_write(int nth = 1, std::string name_part = "");
  // Allocations larger than or equal to min_size fail from the nth such call on
  // (count calls to fail, 0 = all later ones).
  void fail_allocations(int nth, std::size_t min_size = 0, int count = 0);
  // identify_file answers for `name` as for the file `same_as` names, as a
  // name mapping (a drive letter, the case rule) would take one to the other,
  // or as a link would that leads elsewhere while it is looked at by name.
  // identify_handle always tells the file that is open.
  void alias(std::string name, std::string same_as) { aliases_[std::move(name)] = std::move(same_as); }
  // At most n files may be open at once; further opens and creates fail.
  void limit_open_handles(int n) { handle_limit_ = n; }
  // The clock gives these values in turn and then its last one, which each
  // wait after that moves on by a second (a wait does not sleep): a probe
  // that waits for a name to come free gets the next value, and the next
  // job the same one. Without values, the clock and the waits are the
  // host's.
  void set_clock(std::vector<uint32_t> values) {
    clock_ = std::move(values);
    clock_reads_ = 0;
    clock_waited_ = 0;
  }
  // Characters the console hands out, in order; -1 after the last.
  void set_console_input(std::string text) { console_input_ = std::move(text); }

  // A box the engine asked for.
  struct MessageBox {
    std::uintptr_t owner;
    std::string text;
    std::string caption;
  };
  // One number the engine had the system format.
  struct Formatted {
    uint32_t value;
    uint8_t min_digits;
  };
  // Logs, from now on, "dispatch" for each dispatch_window_messages,
  // "message_box" for each box and "<op> <file>" for each create, open, read,
  // write, truncate and close of a file (the file by the last part of its
  // name; op as in Op).
  void log_events() { logging_ = true; }
  const std::vector<std::string>& events() const { return events_; }
  // What show_message_box answers (true: the box was shown and closed).
  void set_message_box_result(bool shown) { message_box_result_ = shown; }

  int calls(Op op) const;
  int dispatches() const { return dispatches_; }
  // How often the engine waited (sleep_milliseconds).
  int waits() const { return waits_; }
  const std::vector<MessageBox>& message_boxes() const { return message_boxes_; }
  const std::vector<Formatted>& formatted() const { return formatted_; }
  // Every minimum asked of raise_open_file_limit, in order.
  const std::vector<uint32_t>& file_limit_requests() const { return file_limit_requests_; }
  int open_handles() const { return static_cast<int>(names_.size()); }
  // The last minimum asked of raise_open_file_limit (0 = never asked).
  uint32_t requested_file_limit() const { return file_limit_requests_.empty() ? 0 : file_limit_requests_.back(); }
  std::size_t bytes_allocated() const { return live_bytes_; }
  int live_allocations() const { return static_cast<int>(sizes_.size()); }
  const std::vector<std::string>& console_lines() const { return console_lines_; }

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

 private:
  struct Fault {
    Op op;
    int remaining;  // matching calls still to pass before the one that fails
    std::string name_part;
    bool short_write = false;
  };
  bool should_fail(Op op, const std::string& name, bool* short_write = nullptr);
  std::string name_of(FileHandle h) const;
  FileHandle track(FileHandle h, const char* name);
  // Every way of opening a file: logged, failed as told, held to the handle
  // limit, then opened and tracked.
  template <class Open>
  FileHandle open_file(const char* what, Op op, const char* name, Open open);
  void log(const char* op, const std::string& name);

  std::vector<Fault> faults_;
  std::map<Op, int> calls_;
  std::map<FileHandle, std::string> names_;
  std::map<std::string, std::string> aliases_;
  int handle_limit_ = -1;
  std::vector<uint32_t> clock_;
  std::size_t clock_reads_ = 0;
  uint32_t clock_waited_ = 0;  // seconds the waits after the list added
  int waits_ = 0;
  std::string console_input_;
  std::size_t console_pos_ = 0;
  std::vector<std::string> console_lines_;
  std::map<void*, std::size_t> sizes_;
  std::size_t live_bytes_ = 0;
  int alloc_fail_from_ = 0;
  std::size_t alloc_fail_min_ = 0;
  int alloc_fail_count_ = 0;
  int alloc_seen_ = 0;
  bool logging_ = false;
  std::vector<std::string> events_;
  int dispatches_ = 0;
  bool message_box_result_ = true;
  std::vector<MessageBox> message_boxes_;
  std::vector<Formatted> formatted_;
  std::vector<uint32_t> file_limit_requests_;
};

}  // namespace engine::testing
