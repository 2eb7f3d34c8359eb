// The directory table over a scratch drive table: the entry paths built from
// the install root, the probe statuses, the creation of a directory level by
// level (in order, seen through a recording CBL_CREATE_DIR), and the current
// drive and directories put back after every probe and creation.
#include "installer_fixture.h"
#include "library_routines.h"

namespace installer::testing {
namespace {

std::vector<std::string>& created() {
  static std::vector<std::string> names;
  return names;
}

// CBL_CREATE_DIR as the run time has it, each name recorded.
class RecordingCreateDir : public rt::Module {
 public:
  int entry(rt::Params params) override {
    created().push_back(rt::item_text(params[0]));
    return rt::cbl_create_dir(params[0]);
  }
};

class Directories : public InstallerTest {
 protected:
  Directories() {
    created().clear();
    programs.add("CBL_CREATE_DIR", [] { return std::unique_ptr<rt::Module>(std::make_unique<RecordingCreateDir>()); });
    std::filesystem::create_directories(disk + "/OLD");
    EXPECT_EQ(rt::drive_table().change_dir("A:\\OLD"), 0);
  }

  void set_target(char drive, std::string_view directory, std::string_view subdirectory) {
    parameters().target.drive = drive;
    put_padded(parameters().target.directory, directory);
    put_padded(parameters().target.subdirectory, subdirectory);
  }
  std::string statuses() {
    std::string s;
    for (const DirectoryEntry& e : data().directories.entries) s.push_back(e.status);
    return s;
  }
  // The start drive and directory, and the other drive's directory, as they were.
  void expect_locations_restored(const std::string& what) {
    EXPECT_EQ(rt::drive_table().current_drive(), 'C') << what;
    EXPECT_EQ(rt::drive_table().current_directory('C'), "START") << what;
    EXPECT_EQ(rt::drive_table().current_directory('A'), "OLD") << what;
    EXPECT_EQ(std::filesystem::current_path(), c + "/START") << what;
  }
};

TEST_F(Directories, ProbeBuildsThePathsAndFindsWhatExists) {
  std::filesystem::create_directories(c + "/KORAX/ISPF");
  std::filesystem::create_directories(c + "/KORAX/CATALOG");
  std::filesystem::create_directories(c + "/ISPFPROF");
  std::filesystem::create_directories(disk + "/ENV/TEST/VENTACBL");
  struct Case {
    char drive;
    std::string directory, subdirectory;
    std::string first_path, last_path, statuses;
  };
  const Case cases[] = {
      {'C', "KORAX", "", "C:\\KORAX\\ISPF", "C:\\KORAX\\VENTACBL", "O     O    "},
      {'C', "", "IGNORED", "C:\\ISPF", "C:\\VENTACBL", " O         "},
      {'C', "KORAX", "V31", "C:\\KORAX\\V31\\ISPF", "C:\\KORAX\\V31\\VENTACBL", "           "},
      {'A', "ENV", "TEST", "A:\\ENV\\TEST\\ISPF", "A:\\ENV\\TEST\\VENTACBL", "          O"},
      {'c', "MY DIR", "", "c:\\MY\\ISPF", "c:\\MY\\VENTACBL", "           "},
      // The longest: 29 characters.
      {'C', "DDDDDDDD", "SSSSSSSS", "C:\\DDDDDDDD\\SSSSSSSS\\ISPF", "C:\\DDDDDDDD\\SSSSSSSS\\VENTACBL", "           "},
      // A drive that is no drive: every entry missing.
      {'D', "KORAX", "", "D:\\KORAX\\ISPF", "D:\\KORAX\\VENTACBL", "           "},
      // Back to an existing root: the statuses are found afresh.
      {'C', "KORAX", "", "C:\\KORAX\\ISPF", "C:\\KORAX\\VENTACBL", "O     O    "},
  };
  for (const Case& k : cases) {
    set_target(k.drive, k.directory, k.subdirectory);
    program().probe_directories();
    const std::string what = k.first_path;
    EXPECT_EQ(str(data().directories.entries.front().path), padded(k.first_path, 30)) << what;
    EXPECT_EQ(str(data().directories.entries.back().path), padded(k.last_path, 30)) << what;
    EXPECT_EQ(statuses(), k.statuses) << what;
    expect_locations_restored(what);
  }
  EXPECT_EQ(str(data().directories.entry(8).path), padded("C:\\KORAX\\ZERUVADI", 30));
  EXPECT_EQ(str(data().install_root), padded("C:\\KORAX\\", 120));
}

TEST_F(Directories, ProbeLocationRestoresTheTargetDrivesDirectory) {
  std::filesystem::create_directories(disk + "/KORAX");
  struct Case {
    std::string path;
    char status;
  };
  for (const Case& k : {Case{"A:\\KORAX", 'O'}, Case{"A:\\", 'O'}, Case{"A:\\NONE", ' '}, Case{"Q:\\KORAX", ' '},
                        Case{"C:\\START", 'O'}}) {
    char status = ' ';
    program().probe_location(padded(k.path, 30), status, DIR_EXISTS);
    EXPECT_EQ(status, k.status) << k.path;
    expect_locations_restored(k.path);
  }
}

TEST_F(Directories, CreationMakesEachLevelInOrder) {
  std::filesystem::create_directories(c + "/KORAX/ISPF");
  write_file(c + "/BLOCKED", "a file where a directory should be");
  struct Case {
    char drive;
    std::string directory, subdirectory, leaf;
    std::vector<std::string> made;
    char status;
  };
  const Case cases[] = {
      {'C', "KORAX", "V31", "VENTACBL", {"C:\\KORAX", "C:\\KORAX\\V31", "C:\\KORAX\\V31\\VENTACBL"}, 'C'},
      {'C', "", "V31", "ISPF", {"C:\\ISPF"}, 'C'},
      // An existing directory: the creations fail, entering succeeds.
      {'C', "KORAX", "", "ISPF", {"C:\\KORAX", "C:\\KORAX\\ISPF"}, 'C'},
      {'C', "BLOCKED", "", "ISPF", {"C:\\BLOCKED", "C:\\BLOCKED\\ISPF"}, 'E'},
      {'D', "KORAX", "", "ISPF", {"D:\\KORAX", "D:\\KORAX\\ISPF"}, 'E'},
  };
  for (const Case& k : cases) {
    created().clear();
    DirectoryLocation work;
    work.status = ' ';
    work.drive = k.drive;
    put_padded(work.directory, k.directory);
    put_padded(work.subdirectory, k.subdirectory);
    put_padded(work.leaf, k.leaf);
    program().create_directory(work);
    EXPECT_EQ(created(), k.made) << k.made.back();
    EXPECT_EQ(work.status, k.status) << k.made.back();
    EXPECT_EQ(str(work.path), padded(k.made.back(), 30)) << k.made.back();
    expect_locations_restored(k.made.back());
    // The last routine is the restore of the start directory.
    EXPECT_EQ(programs.return_code(), 0) << k.made.back();
  }
  EXPECT_TRUE(std::filesystem::is_directory(c + "/KORAX/V31/VENTACBL"));
}

TEST_F(Directories, AnEntrysCreationStoresItsStatus) {
  set_target('C', "KORAX", "");
  program().probe_directories();
  program().create_directory_entry(kVentacblDirectory);
  EXPECT_EQ(data().directories.entry(kVentacblDirectory).status, 'C');
  EXPECT_EQ(created(), (std::vector<std::string>{"C:\\KORAX", "C:\\KORAX\\VENTACBL"}));
  EXPECT_EQ(statuses(), "          C");
  EXPECT_TRUE(std::filesystem::is_directory(c + "/KORAX/VENTACBL"));
}

}  // namespace
}  // namespace installer::testing
