// The distribution disks built from small stand-in deliverables: what each
// disk holds, the VERSION file, the marker and the contents of every archive,
// COBWIN.ZIP with and without the Windows build of ZEMBAK, a missing input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "disk_builder.h"
#include "distribution.h"
#include "temp_dir.h"

namespace {

using common::testing::read_file;
using common::testing::TempDir;
using common::testing::write_file;
namespace fs = std::filesystem;

// The entries of an archive with their Unix permissions.
std::map<std::string, unsigned> entries_of(const std::string& path) {
  std::map<std::string, unsigned> entries;
  int error = 0;
  // ZIP_CHECKCONS makes the open fail on an archive whose directory and entry headers disagree, so
  // a damaged file counts as unreadable.
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // An archive that cannot be opened gives an empty map. The callers expect at least the marker
  // entry, so they fail on it without a separate check.
  if (zip == nullptr) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    // The upper 16 bits of the external attributes hold the Unix mode, and the mask drops the file
    // type: mode 0100755 becomes 0755. Two entries of the same name would collapse into one here.
    entries[zip_get_name(zip, static_cast<zip_uint64_t>(i), 0)] = (attributes >> 16) & 0777;
  }
  // The archive was only read, so it is released without writing anything back.
  zip_discard(zip);
  return entries;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared with
  // a literal list. The order is by character code: ISPF.ZIP comes before ISPFPROF.ZIP because '.'
  // sorts below 'P'.
  std::sort(names.begin(), names.end());
  return names;
}

class DiskBuilder : public ::testing::Test {
 protected:
  DiskBuilder() {
    auto program = [&](const std::string& name) {
      write_file(dir.file("in/" + name), "#!/bin/sh\n");
      chmod(dir.file("in/" + name).c_str(), 0755);
      return dir.file("in/" + name);
    };
    inputs.pkunzip = program("pkunzip");
    inputs.sort_utility = {program("veltrix"), program("pveltrix")};
    inputs.engine_libraries = {program("libsortengine.so"), program("ZEMBAK.so")};
    inputs.samples = dir.file("examples");
    // Each file holds its own name. NOTES.TXT is the one that must not reach SAMPJCL.ZIP.
    for (const char* name : {"SORT01.JCL", "SORT01.DAT", "SORT02.JCL", "ZEMSAMP.CBL", "NOTES.TXT"})
      write_file(dir.file("examples/") + name, name);
    inputs.zembak_dll = dir.file("win/ZEMBAK.DLL");  // not built
  }
  bool build(std::string& error) { return disks::build_disks(out, inputs, error); }

  // Must stay ahead of out, whose initializer calls dir.file(); members are initialized in the
  // order they are declared.
  TempDir dir{"korax-disks"};
  disks::DiskInputs inputs;
  std::string out = dir.file("disks");
};

TEST_F(DiskBuilder, EachDiskHoldsItsArchives) {
  std::string error;
  ASSERT_TRUE(build(error)) << error;
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"ALL", "DISK1", "DISK2", "DISK3", "DISK4"}));
  EXPECT_EQ(names_in(out + "/DISK1"),
            (std::vector<std::string>{"CATALOG.ZIP", "COBCFG.ZIP", "ISPF.ZIP", "ISPFPROF.ZIP", "ISPMLIB.ZIP",
                                      "ISPPLIB.ZIP", "ISPSLIB.ZIP", "ISPTLIB.ZIP", "PKUNZIP.EXE", "SAMPJCL.ZIP",
                                      "TELMORA.ZIP", "VANDRIL.DOC", "VERSION", "ZERUVADI.ZIP"}));
  EXPECT_EQ(names_in(out + "/DISK2"), (std::vector<std::string>{"COBBASE1.ZIP"}));
  EXPECT_EQ(names_in(out + "/DISK3"), (std::vector<std::string>{"COBBASE2.ZIP", "COBOS2.ZIP"}));
  EXPECT_EQ(names_in(out + "/DISK4"), (std::vector<std::string>{"COBREF.ZIP", "COBWIN.ZIP"}));
  // ALL gathers the files of the four disks in one directory: 14 + 1 + 2 + 2 = 19.
  EXPECT_EQ(names_in(out + "/ALL").size(), 19u);
  EXPECT_EQ(read_file(out + "/DISK1/VERSION"), "V0301007 \r\n");
  EXPECT_EQ(read_file(out + "/ALL/PKUNZIP.EXE"), read_file(inputs.pkunzip));
  // Comparing contents does not cover permissions, so the owner's execute bit is checked
  // separately.
  EXPECT_NE(fs::status(out + "/DISK1/PKUNZIP.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);

  for (const installer::ArchiveRow& row : installer::kArchiveRows) {
    const std::string name(row.file_name);
    const auto entries = entries_of(out + "/DISK" + std::to_string(row.disk) + "/" + name);
    EXPECT_EQ(entries.count("V0301007"), 1u) << name;
    EXPECT_EQ(read_file(out + "/ALL/" + name), read_file(out + "/DISK" + std::to_string(row.disk) + "/" + name))
        << name;
  }
  using Entries = std::map<std::string, unsigned>;
  // The whole map is compared, so an extra entry or a changed mode fails as well as a missing one.
  EXPECT_EQ(entries_of(out + "/ALL/ZERUVADI.ZIP"), (Entries{{"V0301007", 0644}, {"veltrix", 0755}, {"pveltrix", 0755}}));
  EXPECT_EQ(entries_of(out + "/ALL/SAMPJCL.ZIP"),
            (Entries{{"V0301007", 0644},
                     {"SORT01.DAT", 0644},
                     {"SORT01.JCL", 0644},
                     {"SORT02.JCL", 0644},
                     {"ZEMSAMP.CBL", 0644}}));
  EXPECT_EQ(entries_of(out + "/ALL/COBBASE1.ZIP"),
            (Entries{{"V0301007", 0644}, {"libsortengine.so", 0755}, {"ZEMBAK.so", 0755}}));
  // The fixture names a DLL path but creates no file there, so the archive carries a text file in
  // its place.
  EXPECT_EQ(entries_of(out + "/ALL/COBWIN.ZIP"), (Entries{{"V0301007", 0644}, {"COBWIN.TXT", 0644}}));
  EXPECT_EQ(entries_of(out + "/ALL/ISPFPROF.ZIP"), (Entries{{"V0301007", 0644}, {"ISPFPROF.TXT", 0644}}));
}

TEST_F(DiskBuilder, TheWindowsBuildOfZembakWhenItExists) {
  write_file(inputs.zembak_dll, "MZ");
  std::string error;
  ASSERT_TRUE(build(error)) << error;
  // With the DLL present, COBWIN.TXT must be gone, not merely joined by the DLL.
  EXPECT_EQ(entries_of(out + "/DISK4/COBWIN.ZIP"),
            (std::map<std::string, unsigned>{{"V0301007", 0644}, {"ZEMBAK.DLL", 0644}}));
  // The same inputs give the same archives.
  const std::string first = read_file(out + "/DISK1/ZERUVADI.ZIP");
  // The second build writes over the output of the first, so an existing output directory must be
  // accepted too.
  ASSERT_TRUE(build(error)) << error;
  EXPECT_EQ(read_file(out + "/DISK1/ZERUVADI.ZIP"), first);
}

TEST_F(DiskBuilder, AMissingInputIsReported) {
  // Unlike the absent ZEMBAK.DLL, which the build tolerates, a missing sort utility must fail it.
  inputs.sort_utility.push_back(dir.file("in/nosuch"));
  std::string error;
  EXPECT_FALSE(build(error));
  // The message has to name the missing file, not just say that the build failed.
  EXPECT_NE(error.find("nosuch"), std::string::npos) << error;
}

}  // namespace
