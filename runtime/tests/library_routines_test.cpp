/*
 * Checks the library routines by calling them by name through a program table and comparing their
 * results with a real directory tree. The fixture maps drives A: and C: to scratch directories and
 * starts in C:\START. Drives and current directories are state of the process, so one call's
 * change is seen by the next, and several tests depend on that order. A result of 0 means success.
 */
#include "library_routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "byte_order.h"
#include "scratch_dir.h"

namespace {

using rt::testing::ScratchDir;
using common::testing::write_file;

// The installer's view: routines called by name through the program table,
// with space-padded text items.
struct Routines : ::testing::Test {
  // dir stands before a and c because members are initialised in the order of declaration and both
  // paths are built from it.
  ScratchDir dir;
  std::string a, c;
  rt::ProgramTable programs;

  Routines() : a(dir.file("disk1")), c(dir.file("korax")) {
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(c + "/KORAX/ISPF");
    std::filesystem::create_directories(c + "/START");
    // Replaces the process-wide table for each test, so directory changes made by an earlier test
    // do not carry over.
    rt::reset_drive_table("A=" + a + ";C=" + c, c + "/START");
  }

  template <std::size_t N>
  static void set(char (&field)[N], const std::string& text) {
    // Blanks go in first, so a short text ends up padded; a long one is cut at N. No terminating
    // zero is written. C:\KORAX in a field of 30 gives 8 characters and 22 blanks.
    std::fill(field, field + N, ' ');
    std::copy_n(text.begin(), std::min(text.size(), N), field);
  }
  int call(const char* name, std::initializer_list<rt::Item> params) { return programs.call(name, params); }
  int change_dir(const std::string& path) {
    char field[57];
    set(field, path);
    return call("CBL_CHANGE_DIR", {rt::item(field)});
  }
  int exists(const std::string& path) {
    char field[43];
    set(field, path);
    return call("CBL_CHECK_FILE_EXIST", {rt::item(field)});
  }
  // StartLocation: drive letter, ":\", the current directory (53 characters).
  std::string location() {
    char start[56];
    set(start, "?:\\");
    uint8_t length[2];
    // The length is passed high byte first and counts only the part behind "?:\", 56 less 3.
    common::store_u16_be(length, 53);
    // Only the first character is handed over, so the drive letter replaces the question mark and
    // ":\" stays.
    call("PC_READ_DRIVE", {rt::item(reinterpret_cast<uint8_t*>(start), 1)});
    EXPECT_EQ(call("CBL_READ_DIR", {rt::item(reinterpret_cast<uint8_t*>(start + 3), 53), rt::item(length)}), 0);
    return std::string(start, 56);
  }
};

TEST_F(Routines, ReadDriveAndDirectory) {
  std::string start = location();
  EXPECT_EQ(start, "C:\\START" + std::string(48, ' '));
  ASSERT_EQ(change_dir("C:\\KORAX\\ISPF"), 0);
  EXPECT_EQ(location().substr(0, 16), "C:\\KORAX\\ISPF   ");
  // A directory longer than the area is cut, and the result says so.
  char small[5];
  uint8_t length[2];
  common::store_u16_be(length, 5);
  EXPECT_NE(call("CBL_READ_DIR", {rt::item(small), rt::item(length)}), 0);
  // KORAX\ISPF has 10 characters, of which the area of 5 keeps the first ones.
  EXPECT_EQ(std::string(small, 5), "KORAX");
}

// The installer's directory probe: select the drive, save its directory, try
// the path, put everything back.
TEST_F(Routines, ProbeLeavesDrivesAndDirectoriesAsTheyWere) {
  std::filesystem::create_directories(a + "/OLD");
  // Moves A: off its root while C: stays the current drive, so the test can tell whether the probe
  // restores both.
  ASSERT_EQ(change_dir("A:\\OLD"), 0);
  std::string start = location();

  auto probe = [&](const std::string& path) {
    char drive = path[0];
    char status = ' ';
    if (call("PC_SET_DRIVE", {rt::item(reinterpret_cast<uint8_t*>(&drive), 1)}) == 0) {
      std::string save = location();
      if (change_dir(path) == 0) status = 'O';
      change_dir(save);
    }
    char start_drive = start[0];
    // Changing a directory does not change the current drive, so the starting drive has to be
    // selected again separately.
    call("PC_SET_DRIVE", {rt::item(reinterpret_cast<uint8_t*>(&start_drive), 1)});
    change_dir(start);
    return status;
  };
  EXPECT_EQ(probe("C:\\KORAX\\ISPF"), 'O');
  EXPECT_EQ(probe("C:\\KORAX\\ISPFPROF"), ' ');
  EXPECT_EQ(probe("A:\\"), 'O');
  EXPECT_EQ(probe("D:\\KORAX"), ' ');
  EXPECT_EQ(location(), start);
  EXPECT_EQ(rt::drive_table().current_directory('A'), "OLD");
  EXPECT_EQ(std::filesystem::current_path(), c + "/START");
}

TEST_F(Routines, CreateCheckAndDelete) {
  char path[30];
  // One level is made per call, since missing parents are not created. The fixture already made
  // C:\KORAX, so the first call's result is not checked.
  for (const char* level : {"C:\\KORAX", "C:\\KORAX\\V31", "C:\\KORAX\\V31\\VENTACBL"}) {
    set(path, level);
    call("CBL_CREATE_DIR", {rt::item(path)});
  }
  EXPECT_TRUE(std::filesystem::is_directory(c + "/KORAX/V31/VENTACBL"));
  set(path, "C:\\KORAX");
  EXPECT_NE(call("CBL_CREATE_DIR", {rt::item(path)}), 0);  // exists already
  set(path, "C:\\NO\\SUCH\\LEVELS");
  EXPECT_NE(call("CBL_CREATE_DIR", {rt::item(path)}), 0);

  write_file(a + "/PKUNZIP.EXE", "1234567");
  // Without a backslash the name is looked up in A:'s current directory, here its root.
  EXPECT_EQ(exists("A:PKUNZIP.EXE"), 0);
  EXPECT_EQ(exists("a:pkunzip.exe"), 0);
  EXPECT_NE(exists("A:VERSION"), 0);
  EXPECT_NE(exists("Q:VERSION"), 0);
  EXPECT_NE(exists(""), 0);
  EXPECT_EQ(programs.return_code(), exists("A:VERSION"));

  char name[15];
  set(name, "A:PKUNZIP.EXE");
  uint8_t details[16] = {};
  EXPECT_EQ(call("CBL_CHECK_FILE_EXIST", {rt::item(name), rt::item(details)}), 0);
  // The size is four bytes, high byte first; seven characters were written to the file.
  EXPECT_EQ(common::load_u32_be(details + 4), 7u);
  EXPECT_GE(common::load_u16_be(details + 10), 1980);
  EXPECT_GE(details[9], 1);

  EXPECT_EQ(call("CBL_DELETE_FILE", {rt::item(name)}), 0);
  EXPECT_NE(exists("A:PKUNZIP.EXE"), 0);
  EXPECT_NE(call("CBL_DELETE_FILE", {rt::item(name)}), 0);
}

TEST_F(Routines, SetDriveRefusesLettersThatAreNoDrive) {
  for (char letter : {'B', 'D', 'z', '1', ' '}) {
    EXPECT_NE(call("PC_SET_DRIVE", {rt::item(reinterpret_cast<uint8_t*>(&letter), 1)}), 0) << letter;
  }
  for (char letter : {'a', 'C'}) {
    EXPECT_EQ(call("PC_SET_DRIVE", {rt::item(reinterpret_cast<uint8_t*>(&letter), 1)}), 0) << letter;
  }
}

TEST_F(Routines, ToUpperTakesTheGivenLength) {
  char text[127];
  set(text, "sort01.jcl /d pause");
  uint8_t length[4];
  // This length is stored low byte first, unlike the one for CBL_READ_DIR. Its 13 characters end
  // just after "/d", so "pause" keeps its case.
  common::store_u32_le(length, 13);
  EXPECT_EQ(call("CBL_TOUPPER", {rt::item(text), rt::item(length)}), 0);
  EXPECT_EQ(std::string(text, 19), "SORT01.JCL /D pause");
  common::store_u32_le(length, 1000);  // never beyond the item
  call("CBL_TOUPPER", {rt::item(text), rt::item(length)});
  EXPECT_EQ(std::string(text, 19), "SORT01.JCL /D PAUSE");
}

TEST_F(Routines, OsInfoReportsDos) {
  uint8_t block[14];
  std::fill(std::begin(block), std::end(block), 0xEE);
  // The first two bytes tell the routine how long the block is; the EE filling around them reveals
  // which bytes it wrote.
  common::store_u16_be(block, 14);
  EXPECT_EQ(call("CBL_GET_OS_INFO", {rt::item(block)}), 0);
  EXPECT_EQ(block[2], rt::kOsTypeDos);
  EXPECT_EQ(block[13], 0);
  // A short length clears no more than it names.
  uint8_t shorter[6] = {0, 3, 0xEE, 0xEE, 0xEE, 0xEE};
  // The length 3 covers bytes 0 to 2 only, so byte 3 must keep its filling.
  EXPECT_EQ(call("CBL_GET_OS_INFO", {rt::item(shorter)}), 0);
  EXPECT_EQ(shorter[2], rt::kOsTypeDos);
  EXPECT_EQ(shorter[3], 0xEE);
}

TEST_F(Routines, OsInfoReportsOs2ProtectedModeOnlyWhenSetSo) {
  struct Case {
    const char* setting;
    uint8_t os_type;
  };
  for (const Case& k : {Case{"OS2", rt::kOsTypeOs2Protected}, Case{"os2", rt::kOsTypeOs2Protected},
                        Case{"DOS", rt::kOsTypeDos}, Case{"OS/2", rt::kOsTypeDos}, Case{"", rt::kOsTypeDos}}) {
    // The program table exists before the setting changes, so the routine has to read the setting
    // at the call. Only the word OS2, in either case, selects the other type.
    common::testing::ScopedEnv os(rt::kOsSetting, k.setting);
    uint8_t block[14];
    std::fill(std::begin(block), std::end(block), 0xEE);
    common::store_u16_be(block, 14);
    EXPECT_EQ(call("CBL_GET_OS_INFO", {rt::item(block)}), 0) << k.setting;
    EXPECT_EQ(block[2], k.os_type) << k.setting;
  }
}

}  // namespace
