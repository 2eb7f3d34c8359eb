// PKUNZIP over libzip: the entries of one archive into one directory.
#include "unzip.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "file_descriptor.h"

namespace pkunzip {

namespace {

using common::FileDescriptor;
using common::write_all;

struct ArchiveCloser {
  // zip_discard frees the archive without writing anything back, which suits one opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryReader = std::unique_ptr<zip_file_t, EntryCloser>;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The directories and the file of an entry name; "." and empty parts drop out.
std::vector<std::string> name_parts(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// Shortens the archive path for messages: "/disk/a.zip" becomes "a.zip". Backslashes do not count
// here, since this is a path of the host system and not an entry name.
std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One message line; in a file (the installer's log) it ends with CR LF, as
// the other lines of a DOS text file do.
void message(std::FILE* out, const std::string& line) {
  std::fputs(line.c_str(), out);
  std::fputs(::isatty(::fileno(out)) ? "\n" : "\r\n", out);
}

// The line that names an entry: what happened to it and why.
void entry_message(std::FILE* out, std::string_view what, const std::string& name, const std::string& why) {
  message(out, "  " + std::string(what) + ": " + name + " (" + why + ")");
}

// The signals that end the program: a hang-up (the terminal closed), an
// interrupt, a termination.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Holds the ending signals back while it lives, so that the signal handler
// never sees a temporary file half registered.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : kEndingSignals) ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// The temporary file being written, for the signal handler: its directory
// and its name, fixed storage that the handler can read.
int pending_directory = -1;
char pending_name[NAME_MAX + 1];
volatile std::sig_atomic_t pending_set = 0;

void end_by_signal(int signal) {
  if (pending_set) ::unlinkat(pending_directory, pending_name, 0);
  // The default action is back (SA_RESETHAND): the program ends by the same
  // signal once the handler returns.
  ::raise(signal);
}

// An entry's data under a temporary name beside the name they will take,
// made without following a link; removed again unless they took that name,
// also by the signal handler when a signal ends the program meanwhile.
class TemporaryFile {
 public:
  TemporaryFile(int dir, std::string name) : dir_(dir), name_(std::move(name)) {
    EndingSignalsHeld held;
    file_ = FileDescriptor(::openat(dir, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    error_ = errno;
    if (!file_.ok()) return;
    present_ = true;
    pending_directory = dir;
    std::memcpy(pending_name, name_.c_str(), name_.size() + 1);  // it was made: it fits
    pending_set = 1;
  }
  ~TemporaryFile() {
    if (!present_) return;
    EndingSignalsHeld held;
    ::unlinkat(dir_, name_.c_str(), 0);
    pending_set = 0;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool ok() const { return file_.ok(); }
  int fd() const { return file_.get(); }
  // Why the last operation failed.
  int error() const { return error_; }
  bool close() {
    if (file_.close()) return true;
    error_ = errno;
    return false;
  }
  // Gives the file its own name, replacing a file of that name.
  bool rename_to(const std::string& leaf) {
    EndingSignalsHeld held;
    if (::renameat(dir_, name_.c_str(), dir_, leaf.c_str()) != 0) {
      error_ = errno;
      return false;
    }
    present_ = false;
    pending_set = 0;
    return true;
  }

 private:
  int dir_;
  std::string name_;
  FileDescriptor file_;
  bool present_ = false;  // under the temporary name
  int error_ = 0;
};

// Something an unpack made in the target: a directory or a file, by the
// parts of its name.
struct Made {
  std::vector<std::string> parts;
  bool directory;
};

// Opens the directories parts[0, count) below base one by one, never through
// a symbolic link. With `made`, those that are missing are made and noted
// there; without, a missing one is a failure.
FileDescriptor open_directories(int base, const std::vector<std::string>& parts, std::size_t count,
                                std::vector<Made>* made, std::string& why) {
  FileDescriptor dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && dir.ok(); ++i) {
    if (made != nullptr) {
      if (::mkdirat(dir.get(), parts[i].c_str(), 0755) == 0) {
        made->push_back({std::vector<std::string>(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i) + 1), true});
      } else if (errno != EEXIST) {
        why = parts[i] + ": " + std::strerror(errno);
        return FileDescriptor();
      }
    }
    FileDescriptor next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) {
      why = parts[i] + ": not a directory";
      return FileDescriptor();
    }
    dir = std::move(next);
  }
  if (!dir.ok()) why = std::strerror(errno);
  return dir;
}

// What an entry is, from its name and the attributes the archive keeps.
struct EntryInfo {
  std::string name;
  mode_t mode = 0644;
  bool directory = false;
  bool link = false;
  bool stored = false;  // kept without compression
};

// An entry's details; a message names the entry when they cannot be read.
bool describe_entry(zip_t* archive, zip_uint64_t index, EntryInfo& entry, std::FILE* out) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
    message(out, "  Damaged: entry " + std::to_string(index) + " (" + zip_strerror(archive) + ")");
    return false;
  }
  entry.name = st.name;
  entry.directory = !entry.name.empty() && is_separator(entry.name.back());
  entry.stored = (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    const mode_t unix_mode = static_cast<mode_t>(attributes >> 16);
    entry.link = S_ISLNK(unix_mode);
    if (S_ISDIR(unix_mode)) entry.directory = true;
    if ((unix_mode & 0777) != 0) entry.mode = unix_mode & 0777;
  }
  return true;
}

enum class ReadResult { read, damaged, refused };

// Reads an entry's data to their end, piece by piece into the sink, which
// returns false to stop the read (refused). When the data cannot be read
// (damaged), `why` says why.
template <class Sink>
ReadResult read_entry(zip_t* archive, zip_uint64_t index, Sink&& sink, std::string& why) {
  EntryReader reader(zip_fopen_index(archive, index, 0));
  if (!reader) {
    why = zip_strerror(archive);
    return ReadResult::damaged;
  }
  // One buffer serves all pieces, so memory use does not grow with the entry, and a sink must be
  // done with its piece before it returns.
  std::vector<char> buffer(65536);
  for (;;) {
    const zip_int64_t n = zip_fread(reader.get(), buffer.data(), buffer.size());
    if (n < 0) {
      why = zip_file_strerror(reader.get());
      return ReadResult::damaged;
    }
    // Reaching the end matters even for a sink that drops the data: libzip compares the CRC when
    // the data run out and reports a mismatch as a negative count.
    if (n == 0) return ReadResult::read;
    // On a refusal `why` is left alone; the sink has to set it if the caller wants a reason.
    if (!sink(std::span<const char>(buffer.data(), static_cast<std::size_t>(n)))) return ReadResult::refused;
  }
}

// The first pass over an entry: whether it may be unpacked (its name stays
// inside the target, it is no link) and whether its data can be read to
// their end and match their CRC. Reports the entry when not. Ordered from
// the best: the worst entry decides.
enum class Check { sound, refused, damaged };

Check check_entry(zip_t* archive, zip_uint64_t index, std::FILE* out) {
  EntryInfo entry;
  if (!describe_entry(archive, index, entry, out)) return Check::damaged;
  if (!entry_name_safe(entry.name)) {
    entry_message(out, "Refused", entry.name, "outside the target directory");
    return Check::refused;
  }
  if (entry.link) {
    entry_message(out, "Refused", entry.name, "symbolic link");
    return Check::refused;
  }
  std::string why;
  if (read_entry(archive, index, [](std::span<const char>) { return true; }, why) == ReadResult::read)
    return Check::sound;
  entry_message(out, "Damaged", entry.name, why);
  return Check::damaged;
}

// The second pass: writes the entries of an archive that passed the first,
// and keeps account of what it made, so that an unpack that cannot be
// finished takes it away again.
class Extractor {
 public:
  // The archive and the target descriptor are borrowed, not owned. Both must outlive the
  // Extractor, which extract_archive ensures by declaring them first.
  Extractor(zip_t* archive, int target, bool overwrite, std::FILE* out)
      : archive_(archive), target_(target), overwrite_(overwrite), out_(out) {}

  // The exit code.
  int unpack(zip_uint64_t count, const std::string& shown);

 private:
  enum class Outcome { unpacked, kept, failed, damaged };

  Outcome extract(zip_uint64_t index);
  Outcome write_file(zip_uint64_t index, const EntryInfo& entry, int dir, const std::vector<std::string>& parts);
  Outcome report(std::string_view what, const std::string& name, const std::string& why, Outcome outcome) {
    entry_message(out_, what, name, why);
    return outcome;
  }
  void remove_made();

  zip_t* archive_;
  int target_;
  bool overwrite_;
  std::FILE* out_;
  unsigned temporaries_ = 0;
  std::vector<Made> made_;  // in the order made: a directory before what it holds
};

int Extractor::unpack(zip_uint64_t count, const std::string& shown) {
  auto give_up = [&](std::string_view what, int code) {
    remove_made();
    message(out_, "PKUNZIP: " + std::string(what) + ": " + shown + " (what it made is removed)");
    return code;
  };
  bool kept = false;
  // The archive's first entry comes last, once every other one was written
  // whole: the disk builder puts the marker file there, and the installer
  // takes the marker for an archive unpacked.
  for (zip_uint64_t k = 1; k <= count; ++k) {
    switch (extract(k % count)) {
      case Outcome::unpacked:
        break;
      case Outcome::kept:
        kept = true;
        break;
      case Outcome::failed:
        return give_up("write failed", kWriteFailed);
      case Outcome::damaged:
        return give_up("damaged archive", kArchiveDamaged);
    }
  }
  return kept ? kFilesKept : kUnpacked;
}

// Names and links were refused in the first pass; the names come from the
// central directory, which libzip read once.
Extractor::Outcome Extractor::extract(zip_uint64_t index) {
  EntryInfo entry;
  if (!describe_entry(archive_, index, entry, out_)) return Outcome::damaged;
  const std::vector<std::string> parts = name_parts(entry.name);
  std::string why;
  FileDescriptor dir = open_directories(target_, parts, entry.directory ? parts.size() : parts.size() - 1, &made_, why);
  if (!dir.ok()) return report("Failed", entry.name, why, Outcome::failed);
  if (entry.directory) return Outcome::unpacked;
  return write_file(index, entry, dir.get(), parts);
}

Extractor::Outcome Extractor::write_file(zip_uint64_t index, const EntryInfo& entry, int dir,
                                         const std::vector<std::string>& parts) {
  const std::string& name = entry.name;
  const std::string& leaf = parts.back();
  struct stat existing;
  const bool replacing = ::fstatat(dir, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing) {
    if (!overwrite_) return report("Kept", name, "exists; -O replaces it", Outcome::kept);
    if (S_ISDIR(existing.st_mode)) return report("Failed", name, "a directory of that name exists", Outcome::failed);
  }

  TemporaryFile file(dir, "." + leaf + ".pkunzip-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_));
  if (!file.ok()) return report("Failed", name, std::strerror(file.error()), Outcome::failed);
  std::string why;
  auto write_piece = [&](std::span<const char> piece) {
    if (write_all(file.fd(), piece.data(), piece.size())) return true;
    why = std::strerror(errno);
    return false;
  };
  switch (read_entry(archive_, index, write_piece, why)) {
    case ReadResult::read:
      break;
    case ReadResult::damaged:
      return report("Damaged", name, why, Outcome::damaged);
    case ReadResult::refused:
      return report("Failed", name, why, Outcome::failed);
  }
  if (::fchmod(file.fd(), entry.mode) != 0) return report("Failed", name, std::strerror(errno), Outcome::failed);
  if (!file.close() || !file.rename_to(leaf)) return report("Failed", name, std::strerror(file.error()), Outcome::failed);
  // A file replaced under -O stays replaced when the unpack is given up.
  if (!replacing) made_.push_back({parts, false});
  message(out_, std::string(entry.stored ? "  Extracting: " : "  Inflating: ") + name);
  return Outcome::unpacked;
}

// Removes what this run made, the last first, so that each directory is
// empty by its turn.
void Extractor::remove_made() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    std::string why;
    FileDescriptor parent = open_directories(target_, it->parts, it->parts.size() - 1, nullptr, why);
    if (parent.ok() && ::unlinkat(parent.get(), it->parts.back().c_str(), it->directory ? AT_REMOVEDIR : 0) == 0)
      continue;
    if (parent.ok()) why = std::strerror(errno);
    std::string shown = it->parts.front();
    for (std::size_t i = 1; i < it->parts.size(); ++i) shown += "/" + it->parts[i];
    entry_message(out_, "Not removed", shown, why);
  }
  made_.clear();
}

}  // namespace

bool entry_name_safe(std::string_view name) {
  if (name.empty() || is_separator(name[0])) return false;
  // A drive prefix is refused even without a separator after it, as in "C:x".
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) return false;
  const std::vector<std::string> parts = name_parts(name);
  if (parts.empty()) return false;
  // Whole parts are compared, so "a/../b" is refused although it would end inside the target,
  // while "..a" passes.
  return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

int extract_archive(const std::string& archive_path, const std::string& directory, bool overwrite, std::FILE* out) {
  const std::string shown = base_name(archive_path);
  message(out, "Searching ZIP: " + shown);
  struct stat st;
  if (::stat(archive_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    message(out, "PKUNZIP: archive not found: " + shown);
    return kArchiveNotFound;
  }
  FileDescriptor target(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target.ok()) {
    message(out, "PKUNZIP: target directory not found: " + directory);
    return kArchiveNotFound;
  }
  int error = 0;
  Archive archive(zip_open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    zip_error_t why;
    zip_error_init_with_code(&why, error);
    message(out, "PKUNZIP: damaged archive: " + shown + " (" + zip_error_strerror(&why) + ")");
    zip_error_fini(&why);
    return kArchiveDamaged;
  }

  // Every entry is checked before anything is written: an archive with a
  // damaged entry, or with one that would lead outside the target, unpacks
  // nothing, so the marker file it carries never vouches for an unpack that
  // left files out.
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  const zip_uint64_t count = entries > 0 ? static_cast<zip_uint64_t>(entries) : 0;
  Check worst = Check::sound;
  for (zip_uint64_t i = 0; i < count; ++i) worst = std::max(worst, check_entry(archive.get(), i, out));
  switch (worst) {
    case Check::sound:
      break;
    case Check::refused:
      message(out, "PKUNZIP: refused archive: " + shown + " (nothing unpacked)");
      return kArchiveDamaged;
    case Check::damaged:
      message(out, "PKUNZIP: damaged archive: " + shown + " (nothing unpacked)");
      return kArchiveDamaged;
  }
  return Extractor(archive.get(), target.get(), overwrite, out).unpack(count, shown);
}

void remove_temporary_file_on_signals() {
  struct sigaction action{};
  action.sa_handler = end_by_signal;
  action.sa_flags = SA_RESETHAND;
  ::sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) ::sigaddset(&action.sa_mask, signal);
  for (int signal : kEndingSignals) {
    struct sigaction before{};
    // A signal ignored when the program started (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int run_pkunzip(int argc, char** argv, std::FILE* out) {
  bool overwrite = false;
  std::vector<std::string> names;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word(argv[i]);
    // Options may stand before, between or after the names. A lone "-" is too short for an option
    // and is taken as a name.
    if (word.size() >= 2 && word[0] == '-') {
      if (word == "-o" || word == "-O") {
        overwrite = true;
        continue;
      }
      message(out, "PKUNZIP: unknown option " + std::string(word));
      return kUsage;
    }
    names.emplace_back(word);
  }
  if (names.empty() || names.size() > 2) {
    message(out, "Usage: PKUNZIP [-O] archive [directory]");
    return kUsage;
  }
  return extract_archive(names[0], names.size() == 2 ? names[1] : ".", overwrite, out);
}

}  // namespace pkunzip
