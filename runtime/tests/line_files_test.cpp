#include "line_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

using common::testing::read_file;
using rt::testing::ScratchDir;
using common::testing::write_file;

// A module's file as the callers have it: a space-padded name area and a
// fixed record area attached to one control block.
struct LineFile : ::testing::Test {
  ScratchDir dir;
  char name[79];
  char record[12];
  rt::FileControlBlock file;

  LineFile() {
    file.file_name = rt::item(name);
    file.record_area = rt::item(record);
    set_name("");
  }
  void set_name(const std::string& text) {
    std::fill(std::begin(name), std::end(name), ' ');
    std::copy(text.begin(), text.end(), name);
  }
  void set_record(const std::string& text) {
    std::fill(std::begin(record), std::end(record), ' ');
    std::copy(text.begin(), text.end(), record);
  }
  std::string op(rt::FileOperationCode code) { return std::string(rt::rt_file_operation(code, file).text()); }
  std::string text() const { return std::string(record, sizeof record); }
  // Reads the whole file: the records, then the status that ended the reading.
  std::vector<std::string> read_all(const std::string& file_name) {
    set_name(file_name);
    std::vector<std::string> seen;
    EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
    for (std::string s = op(rt::FILE_READ_NEXT); s == "00"; s = op(rt::FILE_READ_NEXT)) seen.push_back(text());
    seen.push_back(std::string(file.status.text()));
    EXPECT_EQ(op(rt::FILE_CLOSE), "00");
    return seen;
  }
};

TEST_F(LineFile, ReadsLinesEndedByLfOrCrLfPaddedWithBlanks) {
  write_file("in.txt", "ONE\r\nTWO\nA\rB\n\r\nLAST");
  std::vector<std::string> expected = {"ONE         ", "TWO         ", "A\rB         ", "            ",
                                       "LAST        ", "10"};
  EXPECT_EQ(read_all("in.txt"), expected);
}

TEST_F(LineFile, LongLinesAreCutAndTheRestSkipped) {
  write_file("in.txt", "ABCDEFGHIJKLMNOP\r\nNEXT\r\nABCDEFGHIJKL\r\n");
  std::vector<std::string> expected = {"ABCDEFGHIJKL", "NEXT        ", "ABCDEFGHIJKL", "10"};
  EXPECT_EQ(read_all("in.txt"), expected);
}

TEST_F(LineFile, EmptyFileEndsAtOnceAndReadingOnFails) {
  write_file("empty.txt", "");
  set_name("empty.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "10");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "46");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
}

TEST_F(LineFile, WritesLinesWithoutTrailingBlanksEndedByCrLf) {
  set_name("out.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  for (const char* line : {"SET A=B", "", "  X  Y", "FULL-RECORD!"}) {
    set_record(line);
    EXPECT_EQ(op(rt::FILE_WRITE), "00");
  }
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_EQ(read_file("out.txt"), "SET A=B\r\n\r\n  X  Y\r\nFULL-RECORD!\r\n");

  // OPEN OUTPUT replaces what was there.
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  set_record("NEW");
  EXPECT_EQ(op(rt::FILE_WRITE), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_EQ(read_file("out.txt"), "NEW\r\n");
}

TEST_F(LineFile, OpenStatuses) {
  write_file("exists.txt", "X\n");
  std::filesystem::create_directory("adir");
  struct Case {
    const char* name;
    rt::FileOperationCode op;
    const char* status;
  };
  const Case cases[] = {
      {"exists.txt", rt::FILE_OPEN_INPUT, "00"},
      {"exists.txt", rt::FILE_OPEN_IO, "00"},
      {"missing.txt", rt::FILE_OPEN_INPUT, "35"},
      {"missing.txt", rt::FILE_OPEN_IO, "35"},  // I-O does not create
      {"nodir/new.txt", rt::FILE_OPEN_OUTPUT, "30"},
      {"adir", rt::FILE_OPEN_INPUT, "37"},
      {"adir", rt::FILE_OPEN_IO, "37"},
      {"", rt::FILE_OPEN_INPUT, "31"},
      {"Q:\\X.TXT", rt::FILE_OPEN_INPUT, "35"},  // no such drive
  };
  for (const Case& c : cases) {
    set_name(c.name);
    EXPECT_EQ(op(c.op), c.status) << c.name << " " << int(c.op);
    EXPECT_EQ(file.is_open(), std::string(c.status) == "00");
    if (file.is_open()) op(rt::FILE_CLOSE);
  }
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));
}

TEST_F(LineFile, OpenIoOfAFileThatMayNotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  write_file("readonly.txt", "X\n");
  chmod("readonly.txt", 0444);
  set_name("readonly.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_IO), "37");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
}

TEST_F(LineFile, OperationsInTheWrongState) {
  write_file("in.txt", "X\n");
  EXPECT_EQ(op(rt::FILE_CLOSE), "42");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "47");
  EXPECT_EQ(op(rt::FILE_WRITE), "48");
  set_name("in.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "41");
  EXPECT_EQ(op(rt::FILE_WRITE), "48");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  set_name("out.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "47");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_EQ(file.status, "00");
}

TEST_F(LineFile, NameEndsAtItsFirstBlankAndAfter65Characters) {
  // A command line such as "SORT01.JCL PAUSE" names the file SORT01.JCL.
  write_file("SORT01.JCL", "//SORTIN DD\n");
  set_name("SORT01.JCL PAUSE");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");

  std::string long_name(65, 'n');
  write_file(long_name, "X\n");
  set_name(long_name + "IGNORED");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
}

TEST_F(LineFile, NamesAreFoundIgnoringCaseAndNewFilesKeepTheirName) {
  write_file("sort01.jcl", "CARD\n");
  EXPECT_EQ(read_all("SORT01.JCL").front(), "CARD        ");
  set_name("NewFile.Txt");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_TRUE(std::filesystem::exists("NewFile.Txt"));
  // Replacing a file that exists under another case writes that file.
  set_name("SORT01.JCL");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_EQ(read_file("sort01.jcl"), "");
  EXPECT_FALSE(std::filesystem::exists("SORT01.JCL"));
}

TEST_F(LineFile, TheBlockClosesItsFileWhenItGoes) {
  write_file("in.txt", "X\n");
  int before;
  {
    rt::FileControlBlock other;
    char other_name[8] = {'i', 'n', '.', 't', 'x', 't', ' ', ' '};
    other.file_name = rt::item(other_name);
    other.record_area = rt::item(record);
    ASSERT_EQ(rt::rt_file_operation(rt::FILE_OPEN_INPUT, other), "00");
    before = dup(0);
    close(before);
  }
  int after = dup(0);
  close(after);
  EXPECT_LT(after, before);  // the file's descriptor became free again
}

}  // namespace
