#include "drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_dir.h"

namespace {

using rt::testing::ScratchDir;
using common::testing::write_file;

// The engine takes the resolver as its NameResolver.
[[maybe_unused]] std::string (*const kResolver)(std::string_view, bool) = rt::resolve_name;

// Drives A: and C: in the scratch directory, with a small tree on C:.
struct Drives : ::testing::Test {
  ScratchDir dir;
  std::string a, c;

  Drives() : a(dir.file("disk1")), c(dir.file("korax")) {
    std::filesystem::create_directories(c + "/KORAX/ISPF");
    std::filesystem::create_directories(a);
    write_file(a + "/VERSION", "V0301007 \r\n");
    write_file(c + "/KORAX/ISPF/KoraxSet.Bat", "");
  }
  rt::DriveTable table() { return rt::DriveTable("A=" + a + ";C=" + c, dir.path().string()); }
};

TEST_F(Drives, DosPathsMapToHostPaths) {
  rt::DriveTable t = table();
  ASSERT_EQ(t.change_dir("C:\\KORAX"), 0);
  struct Case {
    const char* name;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\KORAX\\ISPF", c + "/KORAX/ISPF"},
      {"c:\\korax\\ispf", c + "/KORAX/ISPF"},              // found ignoring case
      {"C:\\KORAX\\ISPF\\KORAXSET.BAT", c + "/KORAX/ISPF/KoraxSet.Bat"},
      {"C:\\KORAX\\ISPF\\DRAVINST.LOG", c + "/KORAX/ISPF/DRAVINST.LOG"},  // new: as written
      {"C:\\NEW\\SUB\\FILE", c + "/NEW/SUB/FILE"},
      {"C:ISPF", c + "/KORAX/ISPF"},                        // from C:'s current directory
      {"C:..\\..\\..\\X", c + "/X"},                        // never above the root
      {"C:\\KORAX\\.\\ISPF\\..\\X", c + "/KORAX/X"},
      {"C:/KORAX/ISPF", c + "/KORAX/ISPF"},
      {"A:VERSION", a + "/VERSION"},
      {"a:version", a + "/VERSION"},
      {"A:\\", a},
      {"D:SW000123.001", ""},                               // no such drive
      {"\\KORAX", c + "/KORAX"},                            // the current drive's root
      {"..\\X", c + "/X"},
      {"ISPF\\KORAXSET.BAT", c + "/KORAX/ISPF/KoraxSet.Bat"},
  };
  for (const Case& k : cases) EXPECT_EQ(t.host_path(k.name), k.host) << k.name;
}

TEST_F(Drives, NamesWithoutDriveAreHostPaths) {
  rt::DriveTable t = table();
  write_file("data/Input.Dat", "");
  EXPECT_EQ(t.host_path("data/Input.Dat"), "data/Input.Dat");
  EXPECT_EQ(t.host_path("DATA/INPUT.DAT"), "data/Input.Dat");
  EXPECT_EQ(t.host_path(c + "/korax/ispf"), c + "/KORAX/ISPF");
  EXPECT_EQ(t.host_path("out.txt", true), "out.txt");
  EXPECT_EQ(t.host_path("/no/such/place"), "/no/such/place");
}

TEST_F(Drives, TheCaseRuleTakesOnlyOneMatch) {
  write_file("Twice.txt", "");
  write_file("TWICE.TXT", "");
  write_file("once.txt", "");
  EXPECT_EQ(rt::match_case("twice.txt"), "twice.txt");  // two candidates: as written
  EXPECT_EQ(rt::match_case("TWICE.TXT"), "TWICE.TXT");  // exists as written
  EXPECT_EQ(rt::match_case("ONCE.TXT"), "once.txt");
  EXPECT_EQ(rt::match_case("./ONCE.TXT"), "./once.txt");
  EXPECT_EQ(rt::match_case("MISSING/ONCE.TXT"), "MISSING/ONCE.TXT");
}

TEST_F(Drives, EachDriveKeepsItsOwnCurrentDirectory) {
  std::filesystem::create_directories(a + "/SUB");
  rt::DriveTable t = table();
  EXPECT_EQ(t.current_drive(), 'C');
  ASSERT_EQ(t.change_dir("c:\\korax\\ispf"), 0);
  EXPECT_EQ(t.current_directory('C'), "KORAX\\ISPF");  // the names as on disk
  EXPECT_EQ(std::filesystem::current_path(), c + "/KORAX/ISPF");

  // Another drive's directory changes, the current one stays.
  ASSERT_EQ(t.change_dir("A:\\SUB"), 0);
  EXPECT_EQ(t.current_directory('A'), "SUB");
  EXPECT_EQ(std::filesystem::current_path(), c + "/KORAX/ISPF");
  EXPECT_EQ(t.host_path("A:FILE"), a + "/SUB/FILE");

  ASSERT_EQ(t.set_drive('a'), 0);
  EXPECT_EQ(t.current_drive(), 'A');
  EXPECT_EQ(std::filesystem::current_path(), a + "/SUB");
  ASSERT_EQ(t.set_drive('C'), 0);
  EXPECT_EQ(std::filesystem::current_path(), c + "/KORAX/ISPF");

  EXPECT_NE(t.set_drive('D'), 0);
  EXPECT_NE(t.change_dir("C:\\NOSUCH"), 0);
  EXPECT_NE(t.change_dir("C:\\KORAX\\ISPF\\KORAXSET.BAT"), 0);  // a file
  EXPECT_NE(t.change_dir("D:\\"), 0);
  EXPECT_NE(t.change_dir(""), 0);
  EXPECT_EQ(t.current_drive(), 'C');
  EXPECT_EQ(t.current_directory('C'), "KORAX\\ISPF");
  ASSERT_EQ(t.change_dir("C:\\"), 0);
  EXPECT_EQ(t.current_directory('C'), "");
}

TEST_F(Drives, HostPathsChangeTheDirectoryOfTheDriveThatHoldsThem) {
  rt::DriveTable t = table();
  ASSERT_EQ(t.change_dir(c + "/KORAX"), 0);
  EXPECT_EQ(t.current_directory('C'), "KORAX");
  ASSERT_EQ(t.change_dir("ISPF"), 0);  // relative to the host's current directory
  EXPECT_EQ(t.current_directory('C'), "KORAX\\ISPF");
  EXPECT_NE(t.change_dir("/"), 0);  // on no drive
}

TEST_F(Drives, StartDirectoryAndTableSettings) {
  struct Case {
    std::string setting;
    std::string start;
    char drive;
    std::string directory;
    std::string c_root;  // host path of C:\ ("" when C: is no drive)
  };
  const std::string start = dir.path().string();
  const Case cases[] = {
      {"", start, 'C', "", start},                                   // C: is the start directory
      {"A=" + a + ";C=" + c, start, 'C', "", c},                    // the start is on no drive
      {"A=" + a + ";C=" + c, c + "/KORAX/ISPF", 'C', "KORAX\\ISPF", c},
      {"A=" + a + ";C=" + c, a, 'A', "", c},
      {" a = " + a + " ; c=" + c + ";", start, 'C', "", c},         // "a =" is no letter=directory
      {"A=" + a, start, 'A', "", ""},                                // without C: the first drive
      {"bad;=x;1=/tmp", start, 'C', "", start},                      // nothing valid: as if not set
      {"C=korax", start, 'C', "", c},                                // relative to the start directory
  };
  for (const Case& k : cases) {
    rt::DriveTable t(k.setting, k.start);
    EXPECT_EQ(t.current_drive(), k.drive) << k.setting << " @ " << k.start;
    EXPECT_EQ(t.current_directory(t.current_drive()), k.directory) << k.setting;
    EXPECT_EQ(t.host_path("C:\\"), k.c_root) << k.setting;
  }
}

TEST_F(Drives, TheProcessTableFollowsTheEnvironment) {
  common::testing::ScopedEnv env("KORAX_DRIVES", "A=" + a);
  rt::reset_drive_table();
  EXPECT_EQ(rt::resolve_name("A:version", false), a + "/VERSION");
  EXPECT_EQ(rt::resolve_name("C:\\X", false), "");
}

}  // namespace
