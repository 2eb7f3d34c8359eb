// The fault-injecting system services (fault_services.h) over the host's own.
#include "fault_services.h"

namespace engine::testing {

void FaultInjectingServices::fail(Op op, int nth, std::string name_part) {
  // The stored count is of matching calls still to let through: nth 3 is stored as 2, so two calls
  // pass and the third fails.
  faults_.push_back({op, nth - 1, std::move(name_part)});
}

void FaultInjectingServices::short_write(int nth, std::string name_part) {
  faults_.push_back({Op::write, nth - 1, std::move(name_part), true});
}

void FaultInjectingServices::fail_allocations(int nth, std::size_t min_size, int count) {
  // A new request replaces the previous one and starts counting afresh. These fields are separate
  // from faults_, so clear_faults leaves them in force; nth 0 switches them off.
  alloc_fail_from_ = nth;
  alloc_fail_min_ = min_size;
  alloc_fail_count_ = count;
  alloc_seen_ = 0;
}

int FaultInjectingServices::calls(Op op) const {
  // Looks up with find because operator[] would insert an entry, which a const method cannot do.
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// Counts the call, then walks the faults in the order they were asked for. Each matching fault
// still waiting is counted down; the first one that is due is removed, so it fires once, and ends
// the walk, so faults behind it do not count this call.
bool FaultInjectingServices::should_fail(Op op, const std::string& name, bool* short_write) {
  ++calls_[op];
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->op != op) continue;
    if (!it->name_part.empty() && name.find(it->name_part) == std::string::npos) continue;
    if (it->remaining > 0) {
      --it->remaining;
      continue;
    }
    // Copied before the erase, which invalidates the iterator.
    bool is_short = it->short_write;
    faults_.erase(it);
    if (short_write != nullptr) *short_write = is_short;
    return true;
  }
  return false;
}

// An untracked handle gives an empty name, which only faults without a name_part match.
std::string FaultInjectingServices::name_of(FileHandle h) const {
  auto it = names_.find(h);
  return it == names_.end() ? std::string() : it->second;
}

FileHandle FaultInjectingServices::track(FileHandle h, const char* name) {
  // Failed opens stay out of names_, because its size is the number of open handles that the limit
  // is checked against.
  if (h > 0) names_[h] = name;
  return h;
}

void FaultInjectingServices::log(const char* op, const std::string& name) {
  if (!logging_) return;
  // Either separator ends the directory part, so "/tmp/x/in" is logged as "in".
  std::size_t slash = name.find_last_of("/\\");
  events_.push_back(std::string(op) + " " + (slash == std::string::npos ? name : name.substr(slash + 1)));
}

// Logging and counting come first, so a refused open still shows in events() and calls(). The
// host's open runs last, so a refused create leaves the disk untouched.
template <class Open>
FileHandle FaultInjectingServices::open_file(const char* what, Op op, const char* name, Open open) {
  log(what, name);
  if (should_fail(op, name)) return kBadHandle;
  // A negative limit means no limit; 0 refuses every open.
  if (handle_limit_ >= 0 && open_handles() >= handle_limit_) return kBadHandle;
  return track(open(), name);
}

FileHandle FaultInjectingServices::open_read(const char* name, uint16_t share_mode) {
  // The qualified call reaches the base class directly; an unqualified one would dispatch back to
  // this override and recurse.
  return open_file("open_read", Op::open_read, name, [&] { return PosixSystemServices::open_read(name, share_mode); });
}

FileHandle FaultInjectingServices::open_read_write(const char* name) {
  return open_file("open_read_write", Op::open_read_write, name,
                   [&] { return PosixSystemServices::open_read_write(name); });
}

FileHandle FaultInjectingServices::create(const char* name) {
  return open_file("create", Op::create, name, [&] { return PosixSystemServices::create(name); });
}

FileHandle FaultInjectingServices::create_exclusive(const char* name) {
  return open_file("create_exclusive", Op::create_exclusive, name,
                   [&] { return PosixSystemServices::create_exclusive(name); });
}

FileHandle FaultInjectingServices::open_or_create(const char* name) {
  return open_file("open_or_create", Op::open_or_create, name,
                   [&] { return PosixSystemServices::open_or_create(name); });
}

int64_t FaultInjectingServices::read(FileHandle h, void* buffer, uint32_t count) {
  log("read", name_of(h));
  if (should_fail(Op::read, name_of(h))) return -1;
  return PosixSystemServices::read(h, buffer, count);
}

int64_t FaultInjectingServices::write(FileHandle h, const void* buffer, uint32_t count) {
  bool is_short = false;
  log("write", name_of(h));
  if (should_fail(Op::write, name_of(h), &is_short)) {
    if (!is_short || count == 0) return -1;
    // One byte is held back but the rest really reaches the file: of 512 bytes asked, 511 are
    // written and the host's count is returned. A count of 0 has no byte to hold back, hence the
    // error above.
    return PosixSystemServices::write(h, buffer, count - 1);
  }
  return PosixSystemServices::write(h, buffer, count);
}

int64_t FaultInjectingServices::seek(FileHandle h, int64_t offset, SeekOrigin origin) {
  if (should_fail(Op::seek, name_of(h))) return -1;
  return PosixSystemServices::seek(h, offset, origin);
}

int FaultInjectingServices::close(FileHandle h) {
  // A failed close still releases the handle, as close(2) does.
  log("close", name_of(h));
  // Must come before the erase, since the fault is matched by the name kept for this handle.
  bool failing = should_fail(Op::close, name_of(h));
  names_.erase(h);
  int result = PosixSystemServices::close(h);
  return failing ? -1 : result;
}

bool FaultInjectingServices::exists(const char* name) {
  ++calls_[Op::exists];
  return PosixSystemServices::exists(name);
}

bool FaultInjectingServices::identify_file(const char* name, FileIdentity* identity) {
  // Faults match the name as the caller gave it, before any alias is applied.
  if (should_fail(Op::identify_file, name)) return false;
  auto alias = aliases_.find(name);
  // The alias is an exact match of the whole name and is followed one step only.
  return PosixSystemServices::identify_file(alias == aliases_.end() ? name : alias->second.c_str(), identity);
}

bool FaultInjectingServices::identify_handle(FileHandle h, FileIdentity* identity) {
  if (should_fail(Op::identify_handle, name_of(h))) return false;
  return PosixSystemServices::identify_handle(h, identity);
}

int FaultInjectingServices::truncate(FileHandle h) {
  log("truncate", name_of(h));
  if (should_fail(Op::truncate, name_of(h))) return -1;
  return PosixSystemServices::truncate(h);
}

int FaultInjectingServices::remove(const char* name) {
  if (should_fail(Op::remove, name)) return -1;
  return PosixSystemServices::remove(name);
}

int FaultInjectingServices::rename(const char* from, const char* to) {
  if (should_fail(Op::rename, from)) return -1;
  return PosixSystemServices::rename(from, to);
}

void* FaultInjectingServices::allocate(std::size_t size) {
  ++calls_[Op::allocate];
  // Smaller requests are neither refused nor counted. With nth 2 and count 3, the qualifying calls
  // 2, 3 and 4 fail (seen < 5) and the fifth goes through.
  if (alloc_fail_from_ > 0 && size >= alloc_fail_min_) {
    ++alloc_seen_;
    if (alloc_seen_ >= alloc_fail_from_ &&
        (alloc_fail_count_ == 0 || alloc_seen_ < alloc_fail_from_ + alloc_fail_count_)) {
      return nullptr;
    }
  }
  if (should_fail(Op::allocate, "")) return nullptr;
  void* p = PosixSystemServices::allocate(size);
  if (p != nullptr) {
    // The size is kept by address because release gets only the pointer; bytes_allocated and
    // live_allocations rest on this map.
    sizes_[p] = size;
    live_bytes_ += size;
  }
  return p;
}

void FaultInjectingServices::release(void* block) {
  auto it = sizes_.find(block);
  // A block not in the map, null included, changes no totals and is still passed on to the host.
  if (it != sizes_.end()) {
    live_bytes_ -= it->second;
    sizes_.erase(it);
  }
  PosixSystemServices::release(block);
}

uint32_t FaultInjectingServices::clock_seconds() {
  if (clock_.empty()) return PosixSystemServices::clock_seconds();
  // With the values 100 and 200 the reads give 100, 200, then 200 again until a wait makes it 201.
  if (clock_reads_ < clock_.size()) return clock_[clock_reads_++];
  return clock_.back() + clock_waited_;
}

void FaultInjectingServices::sleep_milliseconds(uint32_t milliseconds) {
  ++waits_;
  // On the host's clock the wait is the host's too, else it could not move.
  if (clock_.empty()) return PosixSystemServices::sleep_milliseconds(milliseconds);
  // The length of the wait is ignored: each counts as one second, and only once the list is used
  // up.
  if (clock_reads_ >= clock_.size()) ++clock_waited_;
}

void FaultInjectingServices::console_write_line(std::string_view line) { console_lines_.emplace_back(line); }

int FaultInjectingServices::console_read_char() {
  if (console_pos_ >= console_input_.size()) return -1;
  // The cast keeps a byte of 0xFF at 255, where a signed char would turn it into the -1 that means
  // end of input.
  return static_cast<unsigned char>(console_input_[console_pos_++]);
}

void FaultInjectingServices::raise_open_file_limit(uint32_t minimum) {
  // Recorded only; the limit of the test process is left alone.
  file_limit_requests_.push_back(minimum);
}

void FaultInjectingServices::dispatch_window_messages() {
  ++dispatches_;
  if (logging_) events_.emplace_back("dispatch");
}

bool FaultInjectingServices::show_message_box(std::uintptr_t owner_window, const char* text, const char* caption) {
  // The strings are copied into the record, so the caller's buffers need not outlive the call.
  message_boxes_.push_back({owner_window, text, caption});
  if (logging_) events_.emplace_back("message_box");
  return message_box_result_;
}

std::size_t FaultInjectingServices::format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) {
  formatted_.push_back({value, min_digits});
  return PosixSystemServices::format_decimal(value, min_digits, out);
}

}  // namespace engine::testing
