// PKUNZIP over libzip: the entries of one archive into one directory.
#include "unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace pkunzip {

namespace {

// A file descriptor that is closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  // An empty or moved-from Descriptor holds -1, which the check skips, so one descriptor is not
  // closed by two owners.
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // Swaps instead of closing: the old descriptor moves into `other` and is closed when that goes.
  // In open_directories this is how the parent directory is closed after each step down.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when closing failed (a write that did not reach the disk).
  bool close() {
    // fd_ is cleared before the close, so the destructor cannot close the same number again, even
    // when closing fails. By then the system may have given that number to another file.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

// The outcome of one entry; the worst decides the exit code.
enum class Outcome { unpacked, skipped, damaged };

// Opens the directories below base one by one, making those that are
// missing, and never through a symbolic link.
Descriptor open_directories(int base, const std::vector<std::string>& parts, std::size_t count, std::string& why) {
  // Works on a duplicate of base, so the result has its own descriptor to close and the caller's
  // base stays open. With count 0 the loop does not run and the duplicate itself is returned.
  Descriptor dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && dir.ok(); ++i) {
    // A name that already exists is no error yet; the openat below finds out whether it is a
    // directory that can be entered.
    if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      why = parts[i] + ": " + std::strerror(errno);
      return Descriptor();
    }
    // Each part is opened relative to the directory just entered, with O_NOFOLLOW, so a link
    // planted at any level makes the open fail. One open of the whole joined path would check the
    // last part alone.
    Descriptor next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) {
      why = parts[i] + ": not a directory";
      return Descriptor();
    }
    dir = std::move(next);
  }
  if (!dir.ok()) why = std::strerror(errno);
  return dir;
}

bool write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted call is
  // repeated; any other failure ends the loop and leaves errno for the caller's message.
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// An entry's details; a message names the entry when they cannot be read.
bool stat_entry(zip_t* archive, zip_uint64_t index, zip_stat_t& st, std::FILE* out) {
  zip_stat_init(&st);
  // libzip marks in `valid` which fields it filled. The name is required here because the callers
  // build a string from st.name without checking it again.
  if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
    message(out, "  Damaged: entry " + std::to_string(index) + " (" + zip_strerror(archive) + ")");
    return false;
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

class Extractor {
 public:
  // The archive and the target descriptor are borrowed, not owned. Both must outlive the
  // Extractor, which extract_archive ensures by declaring them first.
  Extractor(zip_t* archive, int target, bool overwrite, std::FILE* out)
      : archive_(archive), target_(target), overwrite_(overwrite), out_(out) {}

  Outcome extract(zip_uint64_t index);

 private:
  Outcome write_file(zip_uint64_t index, const std::string& name, int dir, const std::string& leaf, mode_t mode,
                     bool stored);
  // Writes the message and hands the outcome back, so that a caller can report and return in one
  // statement.
  Outcome report(std::string_view what, const std::string& name, const std::string& why, Outcome outcome) {
    message(out_, "  " + std::string(what) + ": " + name + " (" + why + ")");
    return outcome;
  }

  zip_t* archive_;
  int target_;
  bool overwrite_;
  std::FILE* out_;
  // Counts the temporary files of this run, so two entries with the same name still get different
  // temporary names.
  unsigned temporaries_ = 0;
};

Outcome Extractor::extract(zip_uint64_t index) {
  zip_stat_t st;
  if (!stat_entry(archive_, index, st, out_)) return Outcome::damaged;
  const std::string name(st.name);
  // This check must come first. It also guarantees a name that is not empty and has at least one
  // part, which name.back(), parts.back() and parts.size() - 1 below depend on.
  if (!entry_name_safe(name)) return report("Refused", name, "outside the target directory", Outcome::skipped);

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  mode_t mode = 0644;
  bool directory = is_separator(name.back());
  if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    // Entries made on Unix keep their mode in the upper 16 bits: 0x81ED0000 gives 0100755, a
    // regular file with permissions 0755.
    const mode_t unix_mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(unix_mode)) return report("Refused", name, "symbolic link", Outcome::skipped);
    if (S_ISDIR(unix_mode)) directory = true;
    // Set-user-ID, set-group-ID and sticky bits are dropped by the mask. An entry without
    // permission bits keeps the default 0644, since it would otherwise become a file nobody could
    // read.
    if ((unix_mode & 0777) != 0) mode = unix_mode & 0777;
  }

  const std::vector<std::string> parts = name_parts(name);
  std::string why;
  if (directory) {
    // For a directory entry every part is made, and one that already exists counts as unpacked.
    // The mode from the archive is not applied to directories.
    Descriptor dir = open_directories(target_, parts, parts.size(), why);
    return dir.ok() ? Outcome::unpacked : report("Failed", name, why, Outcome::skipped);
  }
  // The last part is the file itself, so "a/b/c.txt" opens a and b and leaves "c.txt" as the leaf.
  Descriptor dir = open_directories(target_, parts, parts.size() - 1, why);
  if (!dir.ok()) return report("Failed", name, why, Outcome::skipped);
  const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE;
  return write_file(index, name, dir.get(), parts.back(), mode, stored);
}

Outcome Extractor::write_file(zip_uint64_t index, const std::string& name, int dir, const std::string& leaf, mode_t mode,
                              bool stored) {
  struct stat existing;
  // With AT_SYMLINK_NOFOLLOW even a dangling link counts as existing. Under -O the rename below
  // then replaces the link itself and leaves the file it points to untouched.
  if (::fstatat(dir, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!overwrite_) return report("Kept", name, "exists; -O replaces it", Outcome::skipped);
    if (S_ISDIR(existing.st_mode)) return report("Failed", name, "a directory of that name exists", Outcome::skipped);
  }

  // The temporary file lies in the same directory as the final one, so the rename stays within one
  // file system and replaces the old file in one step. The process number separates runs that work
  // at the same time.
  const std::string temporary = "." + leaf + ".pkunzip-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_);
  // O_EXCL refuses a name that is already there, links included. Until the entry is complete the
  // file is open to its owner alone (0600).
  Descriptor file(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.ok()) return report("Failed", name, std::strerror(errno), Outcome::skipped);
  auto discard = [&](std::string_view what, const std::string& why, Outcome outcome) {
    file.close();
    ::unlinkat(dir, temporary.c_str(), 0);
    return report(what, name, why, outcome);
  };

  std::string why;
  // Shares `why` with read_entry: a failed write stores its reason here, a failed read stores it
  // there, and the switch below passes on whichever was set.
  auto write_piece = [&](std::span<const char> piece) {
    if (write_all(file.get(), piece.data(), piece.size())) return true;
    why = std::strerror(errno);
    return false;
  };
  switch (read_entry(archive_, index, write_piece, why)) {
    case ReadResult::read:
      break;
    case ReadResult::damaged:
      return discard("Damaged", why, Outcome::damaged);
    // The write failed, not the archive, so the entry counts as skipped and leads to exit code 1
    // instead of 3.
    case ReadResult::refused:
      return discard("Failed", why, Outcome::skipped);
  }
  // fchmod is not narrowed by the umask, unlike the mode given to openat. The close must succeed
  // before the rename, because some write errors show up only then.
  if (::fchmod(file.get(), mode) != 0 || !file.close()) {
    // errno is saved before unlinkat, which may change it.
    why = std::strerror(errno);
    ::unlinkat(dir, temporary.c_str(), 0);
    return report("Failed", name, why, Outcome::skipped);
  }
  if (::renameat(dir, temporary.c_str(), dir, leaf.c_str()) != 0) {
    why = std::strerror(errno);
    ::unlinkat(dir, temporary.c_str(), 0);
    return report("Failed", name, why, Outcome::skipped);
  }
  message(out_, std::string(stored ? "  Extracting: " : "  Inflating: ") + name);
  return Outcome::unpacked;
}

// Whether an entry's data can be read to their end and match their CRC;
// reports the entry when they cannot.
bool entry_data_sound(zip_t* archive, zip_uint64_t index, std::FILE* out) {
  zip_stat_t st;
  if (!stat_entry(archive, index, st, out)) return false;
  std::string why;
  // The sink accepts and drops every piece, so the whole entry is unpacked in memory and checked
  // without touching the disk.
  if (read_entry(archive, index, [](std::span<const char>) { return true; }, why) == ReadResult::read) return true;
  message(out, "  Damaged: " + std::string(st.name) + " (" + why + ")");
  return false;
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
  // The target must exist already; it is not created. It may itself be a symbolic link, since
  // O_NOFOLLOW applies to the directories below it.
  Descriptor target(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

  // Every entry's data are read and checked before anything is written: an
  // archive with a damaged entry unpacks nothing, so the marker file it
  // carries never vouches for an unpack that left files out.
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // Stops at the first damaged entry, so later ones are not reported.
  for (zip_int64_t i = 0; i < count; ++i) {
    if (!entry_data_sound(archive.get(), static_cast<zip_uint64_t>(i), out)) {
      message(out, "PKUNZIP: damaged archive: " + shown + " (nothing unpacked)");
      return kArchiveDamaged;
    }
  }

  Extractor extractor(archive.get(), target.get(), overwrite, out);
  Outcome worst = Outcome::unpacked;
  for (zip_int64_t i = 0; i < count; ++i) {
    const Outcome outcome = extractor.extract(static_cast<zip_uint64_t>(i));
    // Damaged outranks skipped, and skipped outranks unpacked. The outcomes unpacked, skipped,
    // unpacked therefore end as skipped, exit code 1.
    if (outcome == Outcome::damaged || (outcome == Outcome::skipped && worst == Outcome::unpacked)) worst = outcome;
  }
  switch (worst) {
    case Outcome::unpacked:
      return kUnpacked;
    case Outcome::skipped:
      return kEntriesSkipped;
    case Outcome::damaged:
      break;
  }
  return kArchiveDamaged;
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
