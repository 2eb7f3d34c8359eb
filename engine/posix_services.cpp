// The engine's system services on a POSIX host. Handles are file descriptors
// plus one, so that 0 stays free to mean "no file".
#include "system_services.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "whole_write.h"

namespace engine {

namespace {

// Descriptor 0 becomes handle 1 and descriptor 3 becomes handle 4. to_fd takes the one off again
// without a check, so a handle must be compared with kBadHandle before it is used.
FileHandle to_handle(int fd) { return fd < 0 ? kBadHandle : fd + 1; }
int to_fd(FileHandle h) { return h - 1; }

// A signal can interrupt open with EINTR, which says nothing about the file, so the call is
// repeated; any other failure comes back as a negative descriptor. The mode counts only when flags
// hold O_CREAT.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// `creating` is true for a name about to come into being (both create calls and the target of a
// rename) and false for a lookup. With no resolver the name passes through unchanged.
std::string PosixSystemServices::host_name(const char* name, bool creating) const {
  if (resolver_ != nullptr) return resolver_(name, creating);
  return name;
}

FileHandle PosixSystemServices::open_read(const char* name, uint16_t /*share_mode*/) {
  // POSIX has no DOS share modes; files are always shared.
  return to_handle(open_retrying(host_name(name, false).c_str(), O_RDONLY));
}

FileHandle PosixSystemServices::open_read_write(const char* name) {
  return to_handle(open_retrying(host_name(name, false).c_str(), O_RDWR));
}

// An existing file is emptied, not refused.
FileHandle PosixSystemServices::create(const char* name) {
  return to_handle(
      open_retrying(host_name(name, true).c_str(), O_RDWR | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR));
}

// O_EXCL makes the existence test and the creation one step: if the name is already there, the
// result is kBadHandle and that file is untouched.
FileHandle PosixSystemServices::create_exclusive(const char* name) {
  return to_handle(
      open_retrying(host_name(name, true).c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR));
}

FileHandle PosixSystemServices::open_or_create(const char* name) {
  return to_handle(open_retrying(host_name(name, true).c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR));
}

int64_t PosixSystemServices::read(FileHandle h, void* buffer, uint32_t count) {
  // A short read from read(2) is not the end of the file; keep reading so that
  // callers can treat "fewer bytes than asked" as the end, as DOS does.
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::read(to_fd(h), out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error gives -1 even after some bytes have arrived, unlike write, which reports its
      // partial count.
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

int64_t PosixSystemServices::write(FileHandle h, const void* buffer, uint32_t count) {
  // A write that fails after some bytes gives their count (a short write);
  // one that takes nothing ends like a failure. Mended: a failure with
  // nothing written came back as 4294967295 bytes, taken for success where
  // only a negative result counts as failed (the kept header), and a write
  // that took nothing was made again without end.
  const common::WholeWrite result = common::write_whole(to_fd(h), buffer, count);
  return result.complete() || result.written > 0 ? static_cast<int64_t>(result.written) : -1;
}

// The result is the new offset from the start of the file. A target before the start fails, as
// with -1 from the end of an empty file.
int64_t PosixSystemServices::seek(FileHandle h, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(to_fd(h), static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int PosixSystemServices::close(FileHandle h) { return ::close(to_fd(h)) == 0 ? 0 : -1; }

bool PosixSystemServices::exists(const char* name) {
  return ::access(host_name(name, false).c_str(), F_OK) == 0;
}

namespace {

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

bool PosixSystemServices::identify_file(const char* name, FileIdentity* identity) {
  struct stat st;
  if (::stat(host_name(name, false).c_str(), &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

bool PosixSystemServices::identify_handle(FileHandle h, FileIdentity* identity) {
  struct stat st;
  if (::fstat(to_fd(h), &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

int PosixSystemServices::truncate(FileHandle h) {
  struct stat st;
  if (::fstat(to_fd(h), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return 0;
  int result;
  do {
    result = ::ftruncate(to_fd(h), 0);
  } while (result != 0 && errno == EINTR);
  return result == 0 && ::lseek(to_fd(h), 0, SEEK_SET) == 0 ? 0 : -1;
}

int PosixSystemServices::remove(const char* name) {
  return ::unlink(host_name(name, false).c_str()) == 0 ? 0 : -1;
}

int PosixSystemServices::rename(const char* from, const char* to) {
  return ::rename(host_name(from, false).c_str(), host_name(to, true).c_str()) == 0 ? 0 : -1;
}

// malloc(0) may return null, so one byte is requested instead and null can only mean failure.
void* PosixSystemServices::allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void PosixSystemServices::release(void* block) { std::free(block); }

void PosixSystemServices::raise_open_file_limit(uint32_t minimum) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= minimum) return;
  // Only the soft limit moves, and never above the hard one: for a minimum of 100 with a hard
  // limit of 80, it becomes 80.
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= minimum ? minimum : limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

uint32_t PosixSystemServices::clock_seconds() { return static_cast<uint32_t>(std::time(nullptr)); }

void PosixSystemServices::sleep_milliseconds(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixSystemServices::console_write_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed at once so that a prompt is visible before console_read_char waits.
  std::fflush(stdout);
}

int PosixSystemServices::console_read_char() { return std::getchar(); }

// A POSIX host has no windows: nothing waits to be dispatched and no box
// can be shown.
void PosixSystemServices::dispatch_window_messages() {}

bool PosixSystemServices::show_message_box(std::uintptr_t, const char*, const char*) { return false; }

std::size_t PosixSystemServices::format_decimal(uint32_t value, uint8_t min_digits, std::span<char, 12> out) {
  // Ten digits hold any 32-bit value, so capping the precision at 10 keeps the text and its NUL
  // within 12 characters. 42 with min_digits 7 gives "0000042" and returns 7.
  int n = std::snprintf(out.data(), out.size(), "%.*u", static_cast<int>(min_digits > 10 ? 10 : min_digits),
                        static_cast<unsigned>(value));
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  return static_cast<std::size_t>(n);
}

}  // namespace engine
