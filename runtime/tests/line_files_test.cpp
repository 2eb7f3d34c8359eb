/*
 * Checks line-sequential files by running operations on one control block and comparing the
 * two-character status, the record and the host file's bytes. The block is tied once to the
 * fixture's name and record arrays, so a test fills those and then calls op. Host operations pass
 * through a double in which a test queues a failure before the call that should meet it. A file
 * has to be opened before reading or writing and closed before the block opens another; a breach
 * gives a status in the forties.
 */
#include "line_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fault_file_services.h"
#include "scratch_dir.h"

namespace {

using common::testing::read_file;
using rt::testing::FileOp;
using rt::testing::ScratchDir;
using common::testing::write_file;

// A module's file as the callers have it: a space-padded name area and a
// fixed record area attached to one control block, whose host files go
// through a double that can make any operation fail.
struct LineFile : ::testing::Test {
  ScratchDir dir;
  char name[79];
  char record[12];
  // services is declared before file and therefore destroyed after it. A block still open at the
  // end of a test closes its file through services, which must still exist then.
  rt::testing::FaultFileServices services;
  rt::FileControlBlock file{services};

  LineFile() {
    file.file_name = rt::item(name);
    file.record_area = rt::item(record);
    set_name("");
  }
  void set_name(const std::string& text) {
    // The copy below does not check the size: a name may have at most 79 characters, and in
    // set_record a record at most 12. The blanks remove what a longer earlier text left behind.
    std::fill(std::begin(name), std::end(name), ' ');
    std::copy(text.begin(), text.end(), name);
  }
  void set_record(const std::string& text) {
    std::fill(std::begin(record), std::end(record), ' ');
    std::copy(text.begin(), text.end(), record);
  }
  std::string op(rt::FileOperationCode code) { return std::string(rt::rt_file_operation(code, file).text()); }
  // The record has no terminating zero, so its size is given and its padding blanks are part of
  // the result.
  std::string text() const { return std::string(record, sizeof record); }
  // Reads the whole file: the records, then the status that ended the reading.
  std::vector<std::string> read_all(const std::string& file_name) {
    set_name(file_name);
    std::vector<std::string> seen;
    EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
    // The record is copied after each "00" because the next read reuses the same area. The first
    // other status ends the loop and is added as the last element, so callers also see why the
    // reading stopped.
    for (std::string s = op(rt::FILE_READ_NEXT); s == "00"; s = op(rt::FILE_READ_NEXT)) seen.push_back(text());
    seen.push_back(std::string(file.status.text()));
    EXPECT_EQ(op(rt::FILE_CLOSE), "00");
    return seen;
  }
};

TEST_F(LineFile, ReadsLinesEndedByLfOrCrLfPaddedWithBlanks) {
  // A carriage return is dropped only directly before a line feed, so "A\rB" keeps its own. The
  // bare CR LF gives a blank record, and LAST counts as a record although no line end follows.
  write_file("in.txt", "ONE\r\nTWO\nA\rB\n\r\nLAST");
  std::vector<std::string> expected = {"ONE         ", "TWO         ", "A\rB         ", "            ",
                                       "LAST        ", "10"};
  EXPECT_EQ(read_all("in.txt"), expected);
}

TEST_F(LineFile, LongLinesAreCutAndTheRestSkipped) {
  // The first line has 16 characters: 12 are kept and MNOP must not turn up as a record. The third
  // fills the record exactly, and its line end must not yield an extra blank one.
  write_file("in.txt", "ABCDEFGHIJKLMNOP\r\nNEXT\r\nABCDEFGHIJKL\r\n");
  std::vector<std::string> expected = {"ABCDEFGHIJKL", "NEXT        ", "ABCDEFGHIJKL", "10"};
  EXPECT_EQ(read_all("in.txt"), expected);
}

TEST_F(LineFile, EmptyFileEndsAtOnceAndReadingOnFails) {
  write_file("empty.txt", "");
  set_name("empty.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "10");
  // The end of the file is reported once as "10"; reading past it is an error of its own.
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "46");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
}

TEST_F(LineFile, WritesLinesWithoutTrailingBlanksEndedByCrLf) {
  set_name("out.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  // These cover an all-blank record, which leaves just a line end, leading blanks, which are kept,
  // and a record of exactly 12 characters with nothing to trim.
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
    // A block left open would answer the next case with "41" instead of the status under test.
    if (file.is_open()) op(rt::FILE_CLOSE);
  }
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));
}

TEST_F(LineFile, OpenIoOfAFileThatMayNotBeWritten) {
  write_file("readonly.txt", "X\n");
  chmod("readonly.txt", 0444);
  // Permissions do not bind the super-user: for one, the host's refusal is played.
  if (geteuid() == 0) services.fail(FileOp::open, EACCES, 1, rt::FileServices::OpenMode::read_write);
  set_name("readonly.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_IO), "37");
  // The refused open leaves the block closed and usable, and reading the same file is still
  // allowed.
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
}

TEST_F(LineFile, HostFailuresGiveTheirFileStatus) {
  write_file("in.txt", "ONE\nTWO\n");
  set_name("in.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  // A read that fails ends the reading.
  services.fail(FileOp::read, EIO);
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "30");
  // After the failed read there is no valid next record, so a further read is refused although the
  // host would now deliver.
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "46");
  // A close that fails: the block is closed all the same.
  services.fail(FileOp::close, EIO);
  EXPECT_EQ(op(rt::FILE_CLOSE), "30");
  EXPECT_FALSE(file.is_open());
  // The failed close already counted, so a second one finds nothing open.
  EXPECT_EQ(op(rt::FILE_CLOSE), "42");

  // A full disk, then another failure; the file keeps the lines written.
  set_name("out.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_OUTPUT), "00");
  set_record("X");
  EXPECT_EQ(op(rt::FILE_WRITE), "00");
  services.fail(FileOp::write, ENOSPC);
  EXPECT_EQ(op(rt::FILE_WRITE), "34");
  services.fail(FileOp::write, EIO);
  EXPECT_EQ(op(rt::FILE_WRITE), "30");
  // Both queued failures are used up, and the file is still open without a new OPEN. The record
  // stayed "X" throughout, so four writes with two failures leave two lines.
  EXPECT_EQ(op(rt::FILE_WRITE), "00");
  EXPECT_EQ(op(rt::FILE_CLOSE), "00");
  EXPECT_EQ(read_file("out.txt"), "X\r\nX\r\n");

  // Opens the host refuses.
  struct Case {
    rt::FileOperationCode op;
    int error;
    const char* status;
  } cases[] = {
      {rt::FILE_OPEN_OUTPUT, EACCES, "37"}, {rt::FILE_OPEN_OUTPUT, EROFS, "37"},
      {rt::FILE_OPEN_OUTPUT, ENOENT, "30"}, {rt::FILE_OPEN_OUTPUT, ENOSPC, "30"},
      {rt::FILE_OPEN_INPUT, ENOENT, "35"},  {rt::FILE_OPEN_INPUT, EMFILE, "30"},
  };
  // The name is still out.txt, which exists, so a refusal comes from the queued error alone. The
  // status depends on the operation too: ENOENT gives "35" for input but "30" for output.
  for (const Case& c : cases) {
    services.fail(FileOp::open, c.error);
    EXPECT_EQ(op(c.op), c.status) << int(c.op) << " " << c.error;
    EXPECT_FALSE(file.is_open());
  }
  // Includes the descriptor whose close reported a failure; a leak on any path above would leave
  // the count over zero.
  EXPECT_EQ(services.open_descriptors(), 0);
}

TEST_F(LineFile, OperationsInTheWrongState) {
  write_file("in.txt", "X\n");
  // The block has never been opened here, so each kind of operation shows its own status.
  EXPECT_EQ(op(rt::FILE_CLOSE), "42");
  EXPECT_EQ(op(rt::FILE_READ_NEXT), "47");
  EXPECT_EQ(op(rt::FILE_WRITE), "48");
  set_name("in.txt");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "00");
  EXPECT_EQ(op(rt::FILE_OPEN_INPUT), "41");
  // The refused second open did not disturb the first. Writing to a file open for input gives the
  // same "48" as writing with no file open, and reading an output file below likewise gives "47".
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

  // With the added text the name has 72 characters and no blank among them, so only the length
  // limit can cut it. It still fits the area of 79.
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
  // The open for output emptied the file found under its lower-case name, and nothing was written
  // since.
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
    // dup returns the lowest free descriptor, so it shows which numbers are taken without asking
    // the block. If the open file has 5, this gives 6, and once the block is gone the same call
    // gives 5.
    before = dup(0);
    close(before);
  }
  int after = dup(0);
  close(after);
  EXPECT_LT(after, before);  // the file's descriptor became free again
}

}  // namespace
