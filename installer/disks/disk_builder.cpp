// The distribution disks: the archives written with libzip, the disk files
// copied, every file also into ALL.
#include "disk_builder.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "distribution.h"

namespace disks {

namespace {

namespace fs = std::filesystem;
using installer::kArchiveRows;

// Every entry carries the same time, so that the same inputs give the same
// archives byte for byte.
constexpr std::time_t kEntryTime = 725846400;  // 1993-01-01 00:00 UTC

// DOS line end for the text the builder makes itself. write_text opens its files in binary mode,
// so these two bytes reach the disk as they are.
constexpr std::string_view kEnd = "\r\n";

// The marker file holds its own name as its one record: the eight characters of V0301007 and a
// line end, ten bytes.
std::string marker_text() { return std::string(installer::kMarkerFileName) + std::string(kEnd); }

// What a directory holds, for the archives that carry no deliverable of ours.
struct Description {
  // Must equal a file_name of kArchiveRows exactly, since description_of compares the whole name,
  // case included.
  std::string_view archive;
  std::string_view text;
};
constexpr Description kDescriptions[] = {
    {"ISPF.ZIP", "The ISPF directory: the programs of the KORAX environment, the start-up procedures that DRAVINST "
                 "writes, and the installation log DRAVINST.LOG."},
    {"ISPFPROF.ZIP", "The ISPF profiles (ISPPROF)."},
    {"ISPMLIB.ZIP", "The ISPF message library (ISPMLIB)."},
    {"ISPPLIB.ZIP", "The ISPF panel library (ISPPLIB)."},
    {"ISPSLIB.ZIP", "The ISPF skeleton library (ISPSLIB)."},
    {"ISPTLIB.ZIP", "The ISPF table library (ISPTLIB and ISPTABL)."},
    {"CATALOG.ZIP", "The system catalog (SYSCATLG)."},
    {"TELMORA.ZIP", "The TELMORA directory (TELMORA, and part of COBDIR)."},
    {"COBCFG.ZIP", "The COBOL configuration, menu and transfer files (in VENTACBL)."},
    {"COBBASE1.ZIP", "The COBOL base system (in VENTACBL, COBDIR)."},
    {"COBBASE2.ZIP", "The second part of the COBOL base system (in VENTACBL)."},
    {"COBOS2.ZIP", "The COBOL support for OS/2 (in VENTACBL)."},
    {"COBWIN.ZIP", "The COBOL support for Windows (in VENTACBL): the Windows build of ZEMBAK, ZEMBAK.DLL, belongs "
                   "here; it had not been built when these disks were made."},
    {"COBREF.ZIP", "The COBOL online reference (in VENTACBL, COBHNF)."},
};

// Empty when the archive is not in the table, as with ZERUVADI.ZIP and SAMPJCL.ZIP; write_archive
// then puts a general sentence in its place.
std::string description_of(std::string_view archive) {
  for (const Description& d : kDescriptions)
    if (d.archive == archive) return std::string(d.text);
  return {};
}

// Cuts at the first dot, so ISPF.ZIP gives ISPF.TXT; a name without a dot is kept whole and gets
// .TXT appended.
std::string text_file_name(std::string_view archive) {
  return std::string(archive.substr(0, archive.find('.'))) + ".TXT";
}

// One archive being written. The texts of in-memory entries must live until
// the archive is closed.
class ArchiveWriter {
 public:
  // ZIP_TRUNCATE ignores what an older archive at this path holds, so a rebuild starts empty. When
  // zip_open fails there is no archive to ask for the reason, so its code is turned into text
  // through a temporary zip_error_t, which must be finished after use.
  bool open(const std::string& path, std::string& error) {
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive_ == nullptr) {
      zip_error_t why;
      zip_error_init_with_code(&why, code);
      error = path + ": " + zip_error_strerror(&why);
      zip_error_fini(&why);
    }
    path_ = path;
    return archive_ != nullptr;
  }
  // Reached with an archive still set when a step failed before or in close; discarding drops all
  // pending entries without writing them. This body runs before the members are destroyed, so the
  // buffers in texts_ outlive the archive that points to them.
  ~ArchiveWriter() {
    if (archive_ != nullptr) zip_discard(archive_);
  }

  bool add_text(const std::string& name, std::string text, std::string& error) {
    texts_.push_back(std::move(text));
    // The source only points at the string's bytes; the last argument 0 tells libzip not to free
    // them. texts_ is a deque because push_back there leaves earlier elements where they are; a
    // vector could move them and leave earlier sources pointing at freed memory.
    zip_source_t* source = zip_source_buffer(archive_, texts_.back().data(), texts_.back().size(), 0);
    return add(name, source, 0644, error);
  }
  bool add_file(const std::string& name, const std::string& file, std::string& error) {
    // Checked here because libzip reads the data only when the archive is closed; this way a
    // missing file or a directory is reported at once and under its own name.
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      error = file + ": no such file";
      return false;
    }
    zip_source_t* source = zip_source_file(archive_, file.c_str(), 0, -1);
    // Only two modes are ever stored: any execute bit gives 0755, none gives 0644. A file of mode
    // 0700 is stored as 0755 and one of 0600 as 0644, so the umask of the building machine does
    // not change the archive.
    return add(name, source, (st.st_mode & 0111) != 0 ? 0755 : 0644, error);
  }
  // Here libzip reads the sources and writes the file. After a failure the archive still exists,
  // so archive_ stays set for the message and for the destructor to discard; after success libzip
  // has freed it, and the pointer must be cleared or it would be freed twice.
  bool close(std::string& error) {
    if (zip_close(archive_) != 0) {
      error = path_ + ": " + zip_strerror(archive_);
      return false;
    }
    archive_ = nullptr;
    return true;
  }

 private:
  // Shared end of add_text and add_file. A null source is accepted and reported here, so that
  // neither caller has to test for it.
  bool add(const std::string& name, zip_source_t* source, mode_t mode, std::string& error) {
    if (source == nullptr) {
      error = path_ + ": " + zip_strerror(archive_);
      return false;
    }
    // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first instead of failing.
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
      // to free.
      zip_source_free(source);
      error = path_ + ": " + zip_strerror(archive_);
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // For Unix the upper 16 bits of the attributes hold the file mode: a regular file with 0755 is
    // 0x81ED, stored as 0x81ED0000.
    zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFREG | mode) << 16);
    zip_file_set_mtime(archive_, i, kEntryTime, 0);
    return true;
  }

  zip_t* archive_ = nullptr;
  std::string path_;
  std::deque<std::string> texts_;
};

// Drops the directories, so that entries lie at the top level of the archive. Two inputs with the
// same last name therefore share one entry, and the later one wins.
std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

// The sample jobs, their data and the sample COBOL program, in name order.
bool sample_files(const std::string& dir, std::vector<fs::path>& files, std::string& error) {
  // If the directory cannot be opened, the iterator equals the end, the loop does nothing and ec
  // holds the reason.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    const std::string ext = entry.path().extension().string();
    // The comparison is case-sensitive and subdirectories are not entered: A.JCL is taken, a.jcl
    // is not.
    if (entry.is_regular_file() && (ext == ".JCL" || ext == ".DAT" || ext == ".CBL")) files.push_back(entry.path());
  }
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; without the sort the same samples could give archives with a
  // different entry order.
  std::sort(files.begin(), files.end());
  return true;
}

// Every early return leaves the archive unclosed, so the writer's destructor discards it and
// nothing is written at the path.
bool write_archive(const std::string& path, std::string_view archive, const DiskInputs& in, std::string& error) {
  ArchiveWriter zip;
  if (!zip.open(path, error)) return false;
  if (!zip.add_text(std::string(installer::kMarkerFileName), marker_text(), error)) return false;
  // Stays false when a branch had nothing to add, for example COBBASE1.ZIP without an engine
  // library; the archive then gets the explaining text instead.
  bool deliverables = false;
  if (archive == "ZERUVADI.ZIP") {
    for (const std::string& file : in.sort_utility)
      if (!zip.add_file(file_name_of(file), file, error)) return false;
    deliverables = !in.sort_utility.empty();
  } else if (archive == "SAMPJCL.ZIP" && !in.samples.empty()) {
    std::vector<fs::path> files;
    if (!sample_files(in.samples, files, error)) return false;
    for (const fs::path& file : files)
      if (!zip.add_file(file.filename().string(), file.string(), error)) return false;
    deliverables = !files.empty();
  } else if (archive == "COBBASE1.ZIP") {
    for (const std::string& file : in.engine_libraries)
      if (!zip.add_file(file_name_of(file), file, error)) return false;
    deliverables = !in.engine_libraries.empty();
  } else if (archive == "COBWIN.ZIP" && !in.zembak_dll.empty() && fs::is_regular_file(in.zembak_dll)) {
    // The entry name is fixed, whatever the input file is called.
    if (!zip.add_file("ZEMBAK.DLL", in.zembak_dll, error)) return false;
    deliverables = true;
  }
  if (!deliverables) {
    std::string text = description_of(archive);
    if (text.empty()) text = "Files of the KORAX environment.";
    text += std::string(kEnd) + "This distribution of KORAX sort carries no files of its own for it." +
            std::string(kEnd);
    if (!zip.add_text(text_file_name(archive), text, error)) return false;
  }
  return zip.close(error);
}

bool write_text(const fs::path& path, const std::string& text, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // The file is closed even after a short write, and its result counts, because buffered bytes may
  // fail only at that point. release() hands the file over so that the unique_ptr does not close
  // it a second time.
  ok = file && std::fclose(file.release()) == 0 && ok;
  if (!ok) error = path.string() + ": cannot be written";
  return ok;
}

bool copy_into(const fs::path& from, const fs::path& dir, std::string& error) {
  std::error_code ec;
  fs::copy_file(from, dir / from.filename(), fs::copy_options::overwrite_existing, ec);
  if (ec) error = (dir / from.filename()).string() + ": " + ec.message();
  return !ec;
}

std::string vandril_doc() {
  const char* lines[] = {
      "KORAX 3.1 - the distribution disks",
      "",
      "Disk 1 holds VERSION, PKUNZIP.EXE and the archives of the KORAX base system and",
      "the COBOL configuration; disks 2 to 4 hold the archives of the COBOL base system,",
      "the COBOL support for OS/2 and Windows and the COBOL Online Reference.",
      "",
      "Run DRAVINST from any directory and insert each disk when it asks for it.",
  };
  std::string text;
  for (const char* line : lines) text += std::string(line) + std::string(kEnd);
  return text;
}

}  // namespace

bool build_disks(const std::string& out, const DiskInputs& in, std::string& error) {
  std::error_code ec;
  const fs::path root(out);
  const fs::path all = root / "ALL";
  std::vector<fs::path> disk_dirs;
  for (int disk = 1; disk <= installer::kDiskCount; ++disk) disk_dirs.push_back(root / ("DISK" + std::to_string(disk)));
  // Success is judged by ec, since create_directories also returns false for a directory that
  // already exists.
  auto make_directory = [&](const fs::path& dir) {
    fs::create_directories(dir, ec);
    if (ec) error = out + ": " + ec.message();
    return !ec;
  };
  for (const fs::path& dir : disk_dirs)
    if (!make_directory(dir)) return false;
  if (!make_directory(all)) return false;

  const fs::path disk1 = disk_dirs[0];
  // The record keeps the trailing blank of kSupportedVersion, which the marker file's name lacks.
  if (!write_text(disk1 / installer::kVersionFileName, std::string(installer::kSupportedVersion) + std::string(kEnd),
                  error))
    return false;
  if (!write_text(disk1 / "VANDRIL.DOC", vandril_doc(), error)) return false;
  fs::copy_file(in.pkunzip, disk1 / installer::kUnzipToolName, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = in.pkunzip + ": " + ec.message();
    return false;
  }
  // Copied from disk 1 rather than made again, so ALL holds the same bytes, and PKUNZIP.EXE
  // already has its final name.
  for (std::string_view name : {installer::kVersionFileName, std::string_view("VANDRIL.DOC"), installer::kUnzipToolName})
    if (!copy_into(disk1 / name, all, error)) return false;

  for (const installer::ArchiveRow& row : kArchiveRows) {
    // Disks count from 1 and the vector from 0: COBBASE1.ZIP on disk 2 uses index 1, which is
    // DISK2. A disk number above kDiskCount in the table would read past the end.
    const fs::path path = disk_dirs[static_cast<std::size_t>(row.disk - 1)] / row.file_name;
    if (!write_archive(path.string(), row.file_name, in, error)) return false;
    if (!copy_into(path, all, error)) return false;
  }
  return true;
}

// Expects the arguments without the program name, as main passes them. Returns 0 on success, 1
// when building fails and 2 for a wrong command line.
int run_disk_builder(int argc, char** argv) {
  std::string out;
  DiskInputs in;
  for (int i = 0; i < argc; ++i) {
    const std::string_view option(argv[i]);
    // Every option takes a value, and this is tested before the option's name, so an unknown word
    // at the very end is also reported as needing one.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "make_disks: %s needs a value\n", argv[i]);
      return 2;
    }
    // Moves i on to the value; that is why the message for an unknown option looks back at argv[i
    // - 1].
    const std::string value(argv[++i]);
    if (option == "--out")
      out = value;
    else if (option == "--pkunzip")
      in.pkunzip = value;
    else if (option == "--sort-utility")
      in.sort_utility.push_back(value);
    else if (option == "--samples")
      in.samples = value;
    else if (option == "--engine-library")
      in.engine_libraries.push_back(value);
    else if (option == "--zembak-dll")
      in.zembak_dll = value;
    else {
      std::fprintf(stderr, "make_disks: unknown option %s\n", argv[i - 1]);
      return 2;
    }
  }
  if (out.empty() || in.pkunzip.empty()) {
    std::fprintf(stderr,
                 "usage: make_disks --out DIR --pkunzip FILE [--sort-utility FILE]... [--samples DIR]\n"
                 "                  [--engine-library FILE]... [--zembak-dll FILE]\n");
    return 2;
  }
  std::string error;
  if (!build_disks(out, in, error)) {
    std::fprintf(stderr, "make_disks: %s\n", error.c_str());
    return 1;
  }
  // The condition repeats the one write_archive uses for COBWIN.ZIP; the two must stay alike for
  // the message to match what the archive holds.
  std::printf("make_disks: the distribution disks are in %s (DISK1 ... DISK4, and ALL)%s\n", out.c_str(),
              !in.zembak_dll.empty() && fs::is_regular_file(in.zembak_dll) ? "" : "; COBWIN.ZIP without ZEMBAK.DLL");
  return 0;
}

}  // namespace disks
