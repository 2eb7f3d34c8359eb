// Our PKUNZIP on archives the test makes with libzip: every entry into the
// target directory with its permissions, the first entry last, files
// replaced only with -O, names and links that would lead outside refused,
// damaged and missing archives reported with their exit codes, nothing
// unpacked from an archive with a damaged or refused entry, nothing left of
// an unpack that a full disk stopped, and no temporary file left by one that
// a signal ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

#include "small_disk.h"
#include "temp_dir.h"
#include "unzip.h"

namespace {

using common::testing::read_file;
using common::testing::TempDir;
using common::testing::write_file;
namespace fs = std::filesystem;

// Builds small archives from lists of entries, unpacks them and checks the exit code, the messages
// and the files on disk. make_zip turns each entry into one archive member; the fixture's unzip
// hands the archive and the target directory to extract_archive and keeps the text it writes,
// while the command-line test goes through run_pkunzip instead. An entry's mode holds the file
// type as well as the permissions, so the same struct describes a file, a directory or a symbolic
// link, whose data is then the path it points at.
struct Entry {
  std::string name;
  std::string data;
  mode_t mode = S_IFREG | 0644;
  bool store = false;
};

// A failed ASSERT returns from this helper only, so the calling test carries on with whatever file
// is at the path.
void make_zip(const std::string& path, const std::vector<Entry>& entries) {
  int error = 0;
  // Truncating lets a test build a second archive under the same name without entries of the first
  // one surviving in it.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const Entry& e : entries) {
    zip_int64_t i;
    if (S_ISDIR(e.mode)) {
      i = zip_dir_add(zip, e.name.c_str(), 0);
    } else {
      // With the last argument 0 libzip neither copies nor frees the buffer, and it reads it only
      // in zip_close; the entries must therefore stay alive and unchanged until then, which the
      // caller's list does.
      zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
      i = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // Stored data appear byte for byte in the archive, which lets a test find and alter them
      // there; it also decides between the messages Extracting and Inflating.
      if (e.store) zip_set_file_compression(zip, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_GE(i, 0) << e.name;
    // For a Unix entry the upper 16 bits of the external attributes hold the mode: a regular file
    // with 0644 is 0x81A4, kept as 0x81A40000. Without this the permissions and the link type
    // would not reach the archive.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(e.mode) << 16);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

class Pkunzip : public ::testing::Test {
 protected:
  Pkunzip() { fs::create_directories(target); }

  // Runs the unpack; its messages are kept in output().
  int unzip(const std::string& archive, bool overwrite = true) {
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), std::fclose);
    const int rc = pkunzip::extract_archive(archive, target, overwrite, out.get());
    std::rewind(out.get());
    messages.clear();
    for (int ch = std::fgetc(out.get()); ch != EOF; ch = std::fgetc(out.get())) messages.push_back(static_cast<char>(ch));
    return rc;
  }
  // Every name below the directory, temporary files included, sorted.
  static std::vector<std::string> tree(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(directory))
      names.push_back(e.path().lexically_relative(directory).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t permissions(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  TempDir dir{"korax-pkunzip"};
  std::string target = dir.file("target");
  std::string archive = dir.file("ARCHIVE.ZIP");
  std::string messages;
};

TEST(PkunzipNames, OnlyNamesThatStayInsideAreSafe) {
  // The check goes by whole path components, with both slashes as separators: "a..b" and "..." are
  // plain names, while a component that is exactly ".." is refused even in "a\..\x", which would
  // resolve to x inside the target. A drive prefix is refused, and so are names such as "./" that
  // leave no file name.
  const std::pair<const char*, bool> cases[] = {
      {"V0301007", true}, {"sub/dir/file", true}, {"./file", true}, {"sub\\file", true}, {"...", true},
      {"a..b", true},     {"dir/", true},         {"../x", false},  {"a/../../x", false}, {"a\\..\\x", false},
      {"/etc/x", false},  {"\\x", false},         {"C:x", false},   {"c:\\x", false},    {"", false},
      {"./", false},      {"..", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(pkunzip::entry_name_safe(name), safe) << name;
}

TEST_F(Pkunzip, UnpacksEveryEntryWithItsPermissions) {
  make_zip(archive, {{"V0301007", "V0301007\r\n", S_IFREG | 0644, true},
                     {"veltrix", std::string(5000, 'x'), S_IFREG | 0755},
                     {"docs/", "", S_IFDIR | 0755},
                     {"docs/deep/README.TXT", "read me\r\n"}});
  EXPECT_EQ(unzip(archive), pkunzip::kUnpacked);
  EXPECT_EQ(read_file(target + "/V0301007"), "V0301007\r\n");
  EXPECT_EQ(read_file(target + "/veltrix"), std::string(5000, 'x'));
  EXPECT_EQ(permissions(target + "/veltrix"), 0755u);
  EXPECT_EQ(permissions(target + "/V0301007"), 0644u);
  EXPECT_EQ(read_file(target + "/docs/deep/README.TXT"), "read me\r\n");
  // The first entry, the marker, comes last: it stands for a whole unpack.
  EXPECT_EQ(messages,
            "Searching ZIP: ARCHIVE.ZIP\r\n  Inflating: veltrix\r\n"
            "  Extracting: docs/deep/README.TXT\r\n"  // too short to gain by deflating
            "  Extracting: V0301007\r\n");
  // Nothing but the entries: no temporary file is left behind.
  EXPECT_EQ(tree(target), (std::vector<std::string>{"V0301007", "docs", "docs/deep", "docs/deep/README.TXT", "veltrix"}));
}

TEST_F(Pkunzip, ExistingFilesAreReplacedOnlyWithTheOption) {
  make_zip(archive, {{"FILE", "new"}});
  write_file(target + "/FILE", "old");
  EXPECT_EQ(unzip(archive, false), pkunzip::kFilesKept);
  EXPECT_EQ(read_file(target + "/FILE"), "old");
  EXPECT_NE(messages.find("  Kept: FILE"), std::string::npos);
  EXPECT_EQ(unzip(archive, true), pkunzip::kUnpacked);
  EXPECT_EQ(read_file(target + "/FILE"), "new");
}

TEST_F(Pkunzip, NothingIsWrittenOutsideTheTargetDirectory) {
  fs::create_directories(dir.file("outside"));
  write_file(dir.file("outside/victim"), "untouched");
  fs::create_symlink(dir.file("outside"), target + "/link");
  // An entry that would lead outside refuses the whole archive before
  // anything is written, wherever it stands.
  struct Refused {
    Entry entry;
    std::string why;
  };
  const Refused cases[] = {
      {{"../escaped", "x"}, "  Refused: ../escaped (outside the target directory)"},
      {{"/tmp/absolute-from-pkunzip-test", "x"}, "  Refused: /tmp/absolute-from-pkunzip-test (outside"},
      {{"C:\\escaped", "x"}, "  Refused: C:\\escaped (outside"},
      {{"sub/../../escaped2", "x"}, "  Refused: sub/../../escaped2 (outside"},
      {{"evil-link", dir.file("outside"), S_IFLNK | 0777}, "  Refused: evil-link (symbolic link)"},
  };
  for (const Refused& k : cases) {
    make_zip(archive, {{"V0301007", "V0301007\r\n"}, {"GOOD", "good"}, k.entry, {"LATER", "later"}});
    EXPECT_EQ(unzip(archive), pkunzip::kArchiveDamaged) << k.entry.name;
    EXPECT_NE(messages.find(k.why), std::string::npos) << messages;
    EXPECT_NE(messages.find("PKUNZIP: refused archive: ARCHIVE.ZIP (nothing unpacked)"), std::string::npos) << messages;
    EXPECT_EQ(tree(target), std::vector<std::string>{"link"}) << k.entry.name;
  }
  EXPECT_FALSE(fs::exists(dir.file("escaped")));
  EXPECT_FALSE(fs::exists(dir.file("escaped2")));
  EXPECT_FALSE(fs::exists("/tmp/absolute-from-pkunzip-test"));

  // Through a link in the target the entry cannot be written: the unpack
  // stops there, and what it wrote goes again.
  make_zip(archive, {{"V0301007", "V0301007\r\n"}, {"GOOD", "good"}, {"link/victim", "overwritten"}});
  EXPECT_EQ(unzip(archive), pkunzip::kWriteFailed);
  EXPECT_NE(messages.find("  Failed: link/victim (link: not a directory)"), std::string::npos) << messages;
  EXPECT_EQ(tree(target), std::vector<std::string>{"link"});
  EXPECT_EQ(read_file(dir.file("outside/victim")), "untouched");

  // A file entry named like a link replaces the link, not what it points at.
  make_zip(archive, {{"link", "a file now"}});
  EXPECT_EQ(unzip(archive), pkunzip::kUnpacked);
  EXPECT_EQ(read_file(target + "/link"), "a file now");
  EXPECT_FALSE(fs::is_symlink(target + "/link"));
  EXPECT_EQ(read_file(dir.file("outside/victim")), "untouched");
}

TEST_F(Pkunzip, AFullDiskLeavesOnlyWhatWasThere) {
  // The marker first, as the disk builder puts it; BIG does not fit.
  make_zip(archive, {{"V0301007", "V0301007\r\n"},
                     {"OLD", "new"},  // replaces a file that was there: that stays
                     {"NEW", "new"},
                     {"sub/", "", S_IFDIR | 0755},
                     {"sub/deeper/FILE", "x"},
                     {"was/FILE", "x"},  // into a directory that was there
                     {"BIG", std::string(600000, 'b')},
                     {"AFTER", "x"}});
  common::testing::SmallDisk disk(256 * 1024);
  target = disk.path().string();
  write_file(target + "/OLD", "old");
  fs::create_directories(target + "/was");
  EXPECT_EQ(unzip(archive), pkunzip::kWriteFailed);
  EXPECT_EQ(tree(target), (std::vector<std::string>{"OLD", "was"}));
  EXPECT_EQ(read_file(target + "/OLD"), "new");
  EXPECT_NE(messages.find(disk.mounted() ? "  Failed: BIG (No space left on device)" : "  Failed: BIG (File too large)"),
            std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("AFTER"), std::string::npos) << messages;
  EXPECT_NE(messages.find("PKUNZIP: write failed: ARCHIVE.ZIP (what it made is removed)"), std::string::npos)
      << messages;
}

TEST_F(Pkunzip, DamagedAndMissingArchives) {
  make_zip(archive, {{"V0301007", "V0301007\r\n"}, {"DATA", std::string(20000, 'd')}});
  const std::string whole = read_file(archive);
  struct Case {
    std::string what, bytes;
  };
  // A ZIP file keeps its central directory at the end, so the first half has lost the index of its
  // entries.
  const Case cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"empty", ""},
      {"not a ZIP file", "This is a text file, not an archive.\r\n"},
  };
  for (const Case& k : cases) {
    write_file(archive, k.bytes);
    EXPECT_EQ(unzip(archive), pkunzip::kArchiveDamaged) << k.what;
    EXPECT_NE(messages.find("PKUNZIP: damaged archive: ARCHIVE.ZIP"), std::string::npos) << k.what;
    // This holds for each case in turn because none of them may leave a file behind for the next.
    EXPECT_TRUE(fs::is_empty(target)) << k.what;
  }
  EXPECT_EQ(unzip(dir.file("NOSUCH.ZIP")), pkunzip::kArchiveNotFound);
  EXPECT_EQ(messages, "Searching ZIP: NOSUCH.ZIP\r\nPKUNZIP: archive not found: NOSUCH.ZIP\r\n");
  // The sound archive is put back so that the missing target directory is the only thing wrong; it
  // gives the same exit code as a missing archive.
  write_file(archive, whole);
  target = dir.file("no-such-directory");
  EXPECT_EQ(unzip(archive), pkunzip::kArchiveNotFound);
}

TEST_F(Pkunzip, ADamagedEntryUnpacksNothing) {
  // The marker comes first and is sound: it must not appear when an entry
  // after it is damaged, or the installer would count the archive installed.
  const std::string data(3000, 'A');
  // FILE is stored, not deflated, so that its 3000 letters can be found in the archive as they
  // are.
  make_zip(archive, {{"V0301007", "V0301007\r\n"}, {"FILE", data, S_IFREG | 0644, true}, {"OTHER", "fine"}});
  std::string bytes = read_file(archive);
  // Offset 1000 lies well inside the run of 3000, so the headers and the length stay intact and
  // only the checksum can reveal the change.
  bytes[bytes.find(data) + 1000] = 'B';  // the stored data no longer match their CRC
  write_file(archive, bytes);
  write_file(target + "/FILE", "old");
  EXPECT_EQ(unzip(archive), pkunzip::kArchiveDamaged);
  // The run had leave to overwrite, so the old text survives only because the damage was found
  // before any file was replaced.
  EXPECT_EQ(read_file(target + "/FILE"), "old");
  EXPECT_FALSE(fs::exists(target + "/V0301007"));
  EXPECT_FALSE(fs::exists(target + "/OTHER"));
  EXPECT_NE(messages.find("  Damaged: FILE"), std::string::npos);
  EXPECT_NE(messages.find("PKUNZIP: damaged archive: ARCHIVE.ZIP"), std::string::npos);
}

// The program ended by a signal in the middle of an entry: strace sends the
// signal as the program enters fchmod on the entry's temporary file, whose
// data are written by then.
TEST_F(Pkunzip, ASignalLeavesNoTemporaryFile) {
  if (std::system("command -v strace > /dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  make_zip(archive, {{"V0301007", "V0301007\r\n"}, {"FILE", std::string(100000, 'f')}, {"OTHER", "x"}});
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    const std::string inject = "inject=fchmod:signal=" + std::to_string(signal) + ":when=1";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fchmod", "-e", inject.c_str(),
               PKUNZIP_BINARY, "-O", archive.c_str(), target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
    EXPECT_EQ(tree(target), std::vector<std::string>{}) << "signal " << signal;
  }
}

TEST_F(Pkunzip, CommandLine) {
  make_zip(archive, {{"FILE", "data"}});
  struct Case {
    std::vector<std::string> words;
    int rc;
  };
  const Case cases[] = {
      {{"-O", archive, target}, pkunzip::kUnpacked},
      {{"-o", archive, target}, pkunzip::kUnpacked},
      {{archive, target}, pkunzip::kFilesKept},  // FILE exists by now
      {{"-x", archive, target}, pkunzip::kUsage},
      {{}, pkunzip::kUsage},
      {{archive, target, "extra"}, pkunzip::kUsage},
  };
  for (const Case& k : cases) {
    std::vector<std::string> words = k.words;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), std::fclose);
    EXPECT_EQ(pkunzip::run_pkunzip(static_cast<int>(argv.size()), argv.data(), out.get()), k.rc)
        << (words.empty() ? "" : words[0]);
  }
  EXPECT_EQ(read_file(target + "/FILE"), "data");
}

}  // namespace
