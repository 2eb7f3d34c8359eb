// The input list, runs, LIMI/ORIG, INCLUDE/OMIT and the kept header, as jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

// Runs whole jobs over small input files and compares the status and the output bytes with what
// the control text asks for. A test writes its inputs with in(), joins the paths into an input
// list, and passes list and control text to run(); out() then gives the output. Failing system
// calls go through expect_faults() with a table of calls and statuses. One test instead sets up an
// engine by hand and calls fill_run() directly, to reach a state that no job text produces here.
class InputRunsTest : public FlowTest {
 protected:
  // Text lines "<prefix><i>\r\n" for i in [from, to).
  static std::string lines(const std::string& prefix, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += prefix + std::to_string(i) + "\r\n";
    return out;
  }
};

TEST_F(InputRunsTest, TheListNamesFilesReadAsOneStream) {
  std::string a = in("a.dat", "a\r\n"), b = in("b.dat", "b\r\n"), c = in("c.dat", "c\r\n"), d = in("d.dat", "d\r\n");
  in("my file.dat", "m\r\n");
  uint32_t count = 0;
  // Comma, blank, plus and tab all separate names. The bracketed d is a comment, so d is read once
  // and the count is 4, not 5.
  ASSERT_EQ(run(a + "," + b + " +" + c + " [" + d + "] \t" + d, "", &count), 0);
  EXPECT_EQ(out(), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(count, 4u);
  // Quotes keep the blank inside the name.
  ASSERT_EQ(run("\"" + dir.file("my file.dat") + "\" " + b, ""), 0);
  EXPECT_EQ(out(), "m\r\nb\r\n");
  // A bracket that is not closed takes in the rest of the list, so no name is left.
  EXPECT_EQ(run("[" + a, ""), STATUS_NO_INPUT);
  EXPECT_EQ(run(" , ", ""), STATUS_NO_INPUT);
}

// Record numbers run on across the files. LIMI names the last record number to read, not an
// amount: ORIG(2) LIMI(3) gives two records. It acts on the input, before sorting: the descending
// sort with LIMI(3) has r1 to r3, not r4. An origin past the end gives an empty output and no
// error.
TEST_F(InputRunsTest, SequenceNumbersLimitAndOrigin) {
  std::string inputs = in("one", "r1\r\nr2\r\n") + " " + in("two", "r3\r\nr4\r\n");
  struct Case {
    const char* control;
    std::string expected;
  } cases[] = {
      {"OUTR(ARRN,1,E)", "0000001r1\r\n0000002r2\r\n0000003r3\r\n0000004r4\r\n"},
      {"LIMI(3)", "r1\r\nr2\r\nr3\r\n"},
      {"ORIG(3)", "r3\r\nr4\r\n"},
      {"ORIG(2) LIMI(3)", "r2\r\nr3\r\n"},
      {"ORIG(9)", ""},
      {"SORT(2,1,CHA,D) LIMI(3)", "r3\r\nr2\r\nr1\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(inputs, c.control), 0) << c.control;
    EXPECT_EQ(out(), c.expected) << c.control;
  }
}

TEST_F(InputRunsTest, FullDescriptorArraysAndFullMemoryLoseNoRecord) {
  // CORE(40) with 30 handles: 1024-byte blocks, room for 853 descriptors.
  std::string data = lines("line ", 0, 5000);
  // The first line end from offset 20000 on, plus 2 to step over the CR LF, so both files hold
  // whole lines.
  size_t split = data.find("\r\n", 20000) + 2;
  std::string inputs = in("x", data.substr(0, split)) + " " + in("y", data.substr(split));
  // 5000 records need at least six fillings of 853 descriptors, even for a plain copy.
  ASSERT_EQ(run(inputs, "CORE(40)"), 0);
  EXPECT_EQ(out(), data);
  ASSERT_EQ(run(inputs, "CORE(40) SORT(1,10,CHA,A)"), 0);
  std::vector<std::string> sorted;
  for (int i = 0; i < 5000; ++i) sorted.push_back("line " + std::to_string(i) + "\r\n");
  std::sort(sorted.begin(), sorted.end());
  std::string expected;
  for (const std::string& s : sorted) expected += s;
  EXPECT_EQ(out(), expected);
  // Memory fills before the descriptors do: 28 KB of 100-byte records.
  std::string wide;
  // 94 letters, 4 digits and CR LF make 100 bytes; numbers from 1000 to 2999 keep the width. 28 KB
  // hold about 286 of these, well below 853 descriptors.
  for (int i = 0; i < 2000; ++i) wide += std::string(94, static_cast<char>('a' + i % 26)) + std::to_string(1000 + i) + "\r\n";
  ASSERT_EQ(run(in("w", wide), "CORE(40)"), 0);
  EXPECT_EQ(out(), wide);
}

TEST_F(InputRunsTest, ARecordLongerThanABlockIs245) {
  // 1030 + 2 = 1032 bytes do not fit a block of 1024.
  ASSERT_EQ(run(in("long", std::string(1030, 'x') + "\r\n"), "CORE(40)"), STATUS_RECORD_EXCEEDS_BLOCK);
}

// INCL(1,1,CHA,EQ,2,1) compares two fields of the same record, and no record here begins with a
// doubled letter. Selecting nothing is a success with an empty output.
TEST_F(InputRunsTest, IncludeAndOmitSelectRecords) {
  std::string inputs = in("sel", "NY1\r\nNJ2\r\nNY3\r\nCA4\r\n");
  struct Case {
    const char* control;
    const char* expected;
  } cases[] = {
      {"INCL(1,2,CHA,EQ,\"NY\")", "NY1\r\nNY3\r\n"},
      {"OMIT(1,2,CHA,EQ,\"NY\")", "NJ2\r\nCA4\r\n"},
      {"INCL(1,2,CHA,EQ,\"NY\",OR,3,1,CHA,EQ,\"4\")", "NY1\r\nNY3\r\nCA4\r\n"},
      {"INCL(1,1,CHA,EQ,2,1)", ""},
      {"OMIT(1,1,CHA,GE,\"A\")", ""},
      {"INCL(1,1,CHA,GE,\"A\")", "NY1\r\nNJ2\r\nNY3\r\nCA4\r\n"},
      {"SORT(3,1,CHA,D) OMIT(1,1,CHA,EQ,\"C\")", "NY3\r\nNJ2\r\nNY1\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(inputs, c.control), 0) << c.control;
    EXPECT_EQ(out(), c.expected) << c.control;
  }
}

TEST_F(InputRunsTest, NumberFieldsPastTheRecordEndAreLesser) {
  // A numeric field that a record holds only in part (or not at all) is cut
  // there and compares as less than a constant or second field of the full
  // length: it equals none of them.
  const std::string whole = std::string("\x00\x05", 2) + "xxxxxxx" + std::string("\x00\x05", 2) + "\r\n";
  // Four bytes: the number, CR at position 3 and LF at 4. A field at 4 of length 2 therefore gets
  // just the LF, and a field at 10 gets nothing.
  const std::string pair = std::string("\x00\x05", 2) + "\r\n";
  std::string inputs = in("cut", "A\r\n" + pair + whole);
  struct Case {
    const char* control;
    std::string expected;
  } cases[] = {
      {"INCL(10,2,BIN,EQ,\"5\")", whole},
      {"OMIT(10,2,BIN,EQ,\"5\")", "A\r\n" + pair},
      {"INCL(10,2,BIN,LT,\"5\")", "A\r\n" + pair},
      {"INCL(4,2,W,EQ,\"10\")", ""},  // the 0x0A of a CR LF is no 2-byte 10
      {"INCL(1,2,BIN,EQ,10,2)", whole},
      {"INCL(1,2,BIN,GT,10,2)", "A\r\n" + pair},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(inputs, c.control), 0) << c.control;
    EXPECT_EQ(out(), c.expected) << c.control;
  }
}

TEST_F(InputRunsTest, SkippedAndKeptHeaders) {
  std::string inputs = in("h1", "HEADr1\r\n") + " " + in("h2", "HEADr2\r\n");
  // The 4 bytes are skipped in every input, but only the first input's header reaches the output.
  ASSERT_EQ(run(inputs, "BYPA(4,R)"), 0);
  EXPECT_EQ(out(), "HEADr1\r\nr2\r\n");
  ASSERT_EQ(run(inputs, "BYPA(4,D) SORT(1,2,CHA,D)"), 0);
  EXPECT_EQ(out(), "r2\r\nr1\r\n");
  // The header also comes when nothing else does.
  ASSERT_EQ(run(inputs, "BYPA(4,R) OMIT(1,1,CHA,EQ,\"r\")"), 0);
  EXPECT_EQ(out(), "HEAD");
  // An input shorter than the skipped bytes gives no records and no error.
  ASSERT_EQ(run(in("short", "ab"), "BYPA(4,D)"), 0);
  EXPECT_EQ(out(), "");
  // A header that is to be kept must be there in full: 2 bytes are fewer than 4.
  EXPECT_EQ(run(dir.file("short"), "BYPA(4,R)"), STATUS_INPUT_SHORTER_THAN_HEADER);
  EXPECT_TRUE(std::filesystem::exists(work_name('z')));  // a failed job leaves it
}

TEST_F(InputRunsTest, KeptHeaderGoesAgainAtTheEndOfAnAppendedOutput) {
  std::string inputs = in("h", "HEADr1\r\n");
  // The old output ends in Ctrl-Z, which has to go when records are appended, or it would stand in
  // the middle of the data.
  common::testing::write_file(dir.file("out"), "old\r\n\x1A");
  ASSERT_EQ(run(inputs, "BYPA(4,R) APPE"), 0);
  EXPECT_EQ(out(), "old\r\nHEADr1\r\n");
}

TEST_F(InputRunsTest, InputFailures) {
  // 10 lines of 4 bytes, 90 of 5 and 500 of 6 make 3490 bytes, more than three blocks of 1024, so
  // a second read of this file takes place.
  std::string data = lines("x", 0, 600);  // several blocks with CORE(40)
  std::string inputs = in("in", data) + " " + in("in2", "y\r\n");
  // Each row gives a label, the call, the file, which call of its kind fails, the control text and
  // the expected status. ".00z" is the work file that holds the kept header.
  expect_faults(inputs,
                {
                    {"open", Op::open_read, "in", 1, "", STATUS_INPUT_OPEN_FAILED},
                    {"open the second file", Op::open_read, "in2", 1, "", STATUS_INPUT_OPEN_FAILED},
                    {"read", Op::read, "in", 2, "CORE(40)", STATUS_INPUT_READ_FAILED},
                    {"close", Op::close, "in", 1, "", STATUS_INPUT_CLOSE_FAILED},
                    {"skip to the records", Op::seek, "in", 1, "BYPA(2,D)", STATUS_INPUT_SEEK_FAILED},
                    {"seek back", Op::seek, "in", 1, "CORE(40)", STATUS_SEEK_BACK_FAILED},
                    {"keep: open", Op::open_read, "in", 1, "BYPA(2,R)", STATUS_INPUT_OPEN_FAILED},
                    {"keep: create", Op::create, ".00z", 1, "BYPA(2,R)", STATUS_HEADER_CREATE_FAILED},
                    {"keep: read", Op::read, "in", 1, "BYPA(2,R)", STATUS_INPUT_READ_FAILED},
                    {"keep: write", Op::write, ".00z", 1, "BYPA(2,R)", STATUS_HEADER_WRITE_FAILED},
                    {"keep: close the input", Op::close, "in", 1, "BYPA(2,R)", STATUS_INPUT_CLOSE_FAILED},
                    {"keep: close", Op::close, ".00z", 1, "BYPA(2,R)", STATUS_HEADER_CLOSE_FAILED},
                });
  // A write that takes fewer bytes than asked has a status of its own, apart from a write that
  // fails.
  services.short_write(1, ".00z");
  EXPECT_EQ(run(inputs, "BYPA(2,R)"), STATUS_HEADER_WRITE_SHORT);
}

TEST_F(InputRunsTest, NoMemoryBlockForANewRunIs342) {
  ready("", 6);
  set_inputs(in("in", "a\r\n"));
  // Kept so that the block can be put back below; the engine's table holds the pointer to it.
  uint8_t* first = e().memory_blocks[0];
  e().memory_blocks[0] = nullptr;
  // Called directly, after the slot of the first block has been emptied.
  EXPECT_FALSE(e().fill_run());
  EXPECT_EQ(e().status, STATUS_NO_MEMORY_BLOCK);
  e().memory_blocks[0] = first;
}

TEST_F(InputRunsTest, RecordsOfNoBytesAreRefusedNotDropped) {
  // No whole record of no bytes can ever be read: such a job would drop its
  // whole input and report success. It is refused before any output exists.
  for (const char* data : {"abc", ""}) {
    EXPECT_EQ(run(in("z", data), "RECO(0)"), argument_status(9));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
  std::string table(32, '\0');
  table[8] = 32;  // header length 32, record length 0
  // Here the length of 0 comes from the file and not from the control text, so the job fails with
  // a read status instead of an argument status.
  EXPECT_EQ(run(in("t.dbf", table + "abc\x1A"), "FILE(DB3)"), STATUS_INPUT_READ_FAILED);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

}  // namespace
}  // namespace engine
