// Output building and writing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

// Drives the engine's output side against real files in the test directory and compares the bytes
// that arrive there. ready() sets up a job from control text, a test may then change the target
// flags, and open_output() opens the file that write_output_record() fills through the output
// buffer. written() runs the whole path of open, write, flush, close and read back. Flags such as
// writing_work_file must be set before the first record, because they decide how each record is
// built.
class OutputTest : public FlowTest {
 protected:
  // Opens the output file "out" as the job's output.
  void open_output(const std::string& name = "out") {
    // open_output_file() takes its path from file_name, so the name has to be in place before the
    // call.
    std::strcpy(e().file_name, dir.file(name).c_str());
    e().target_is_output = 1;
    e().open_output_file();
    // A failed ASSERT returns only from this helper, so the calling test goes on.
    ASSERT_GT(e().output_handle, 0);
  }
  // Writes the records (sequence numbers from `first_sequence`) and returns
  // what the output file then holds.
  std::string written(const std::vector<std::string>& records, uint32_t first_sequence = 1) {
    open_output();
    uint32_t sequence = first_sequence;
    for (const std::string& r : records) {
      // The descriptor points straight at the caller's string without copying it, and the length
      // must fit in 16 bits.
      RecordDescriptor d{reinterpret_cast<uint8_t*>(const_cast<char*>(r.data())), static_cast<uint16_t>(r.size()),
                         sequence++, 1};
      EXPECT_TRUE(e().write_output_record(d)) << e().status;
    }
    // Records may still sit in the output buffer, so the flush has to come before the close.
    EXPECT_TRUE(e().flush_output());
    EXPECT_EQ(services.close(e().output_handle), 0);
    // The file was closed through services behind the engine's back; clearing the handle keeps the
    // engine from using it again.
    e().output_handle = kNoHandle;
    return common::testing::read_file(dir.file("out"));
  }
};

// RECL is two bytes, low byte first, and leaves itself out: in the second row 12 bytes are built
// and 10 is stored. ARRN is seven digits wide and keeps the leading ones, so 12345678 becomes
// 1234567. In the row with blanks, 3,4 gives "CD" and two blanks, 0,2 gives a blank and "A", and
// 9,E starts past the end and adds nothing.
TEST_F(OutputTest, OutrBuildsEachRecordFromItsItems) {
  struct Case {
    const char* outr;
    std::vector<std::string> records;
    uint32_t first_sequence;
    std::string expected;
  } cases[] = {
      {"OUTR(\"X\",1,3,CRLF)", {"ABCDEF"}, 1, "XABC\r\n"},
      {"OUTR(RECL,5,10)", {"ABCDEFGHIJKLMN"}, 1, std::string("\x0A\x00", 2) + "EFGHIJKLMN"},
      {"OUTR(3,E)", {"ABCDE", "ABCDEFGH"}, 1, "CDECDEFGH"},
      {"OUTR(ARRN)", {"A"}, 42, "0000042"},
      {"OUTR(ARRN)", {"A"}, 12345678, "1234567"},
      {"OUTR(RRN,RBA)", {"A"}, 0x01020304, "\x04\x03\x02\x01\x04\x03\x02\x01"},
      {"OUTR(\"&H0D0A\",1,1)", {"Q"}, 1, "\r\nQ"},
      // Bytes outside the record are blanks; BT-R and HL-R are zero bytes.
      {"OUTR(3,4,0,2,9,E)", {"ABCD"}, 1, "CD   A"},
      {"OUTR(BT-R,HL-R,1,1)", {"Z"}, 1, std::string(7, '\0') + "Z"},
      {"OUTR(RECL,DUPC)", {"A"}, 1, std::string("\x07\x00", 2) + "0000000"},
  };
  for (const Case& c : cases) {
    ready(c.outr, 6);
    EXPECT_EQ(written(c.records, c.first_sequence), c.expected) << c.outr;
  }
}

TEST_F(OutputTest, DupcShowsTheGroupCountOrNotyet) {
  ready("OUTR(DUPC,1,1)", 6);
  e().group_count = 3;
  EXPECT_EQ(written({"A"}), "0000003A");
  ready("OUTR(DUPC,1,1)", 6, kEarlierDos);
  e().group_count = 3;
  // Both levels fill seven bytes, here "notyet" and a zero byte. The explicit length 8 is needed
  // because the string would otherwise end at that zero.
  EXPECT_EQ(written({"A"}), std::string("notyet\0A", 8));
}

TEST_F(OutputTest, WorkFilesGetAHeaderAndNoOutr) {
  ready("OUTR(1,1)", 6);
  // With this flag OUTR(1,1) is not applied: "ABC" is stored whole, and even an empty record gets
  // a header and counts as a record.
  e().writing_work_file = 1;
  std::string bytes = written({"ABC", ""}, 70000);
  EXPECT_EQ(work_file_records(bytes), (std::vector<WorkRecord>{{"ABC", 70000}, {"", 70001}}));
  EXPECT_EQ(e().output_record_count, 2u);

  // The holding file of a record-level sort without SORT keeps built records.
  ready("OUTR(2,2)", 6);
  // This pass combines both forms: the record is first built by OUTR, so "ABC" becomes "BC", and
  // then gets the work file header.
  e().holding_file_pass = 1;
  EXPECT_EQ(work_file_records(written({"ABC"})), (std::vector<WorkRecord>{{"BC", 1}}));
}

TEST_F(OutputTest, ARecordMustFitTheWholeBuffer) {
  ready("CORE(16)", 6);  // 16 / 16 kilobytes: blocks and output buffer of 1024 bytes
  ASSERT_EQ(e().output_buffer_size, 1024u);
  std::string exact(1024, 'x');
  EXPECT_EQ(written({"a", exact, "b"}), "a" + exact + "b");
  // "a" is written out because the next record does not fit behind it, the 1024-byte record fills
  // the buffer by itself, and "b" leaves with the final flush.
  EXPECT_EQ(services.calls(Op::write), 3);  // the full record went alone

  ready("CORE(16)", 6);
  open_output();
  std::string big(1025, 'y');
  RecordDescriptor d{reinterpret_cast<uint8_t*>(big.data()), 1025, 1, 1};
  EXPECT_FALSE(e().write_output_record(d));
  EXPECT_EQ(e().status, STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER);

  ready("CORE(16)", 6);
  e().writing_work_file = 1;  // with its header a 1019-byte record is too long
  open_output();
  // The header takes 6 bytes, so 1019 + 6 = 1025 is one more than the buffer holds; 1018 would be
  // the longest record.
  d.length = 1019;
  EXPECT_FALSE(e().write_output_record(d));
  EXPECT_EQ(e().status, STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER);
}

TEST_F(OutputTest, FlushFailuresAre240) {
  for (bool short_write : {false, true}) {
    ready("", 6);
    open_output();
    std::string r = "ABC";
    // Three bytes stay in the buffer, so this succeeds and the planned failure shows up only at
    // the flush.
    ASSERT_TRUE(e().write_output_record({reinterpret_cast<uint8_t*>(r.data()), 3, 1, 1}));
    if (short_write) {
      // A write that reports fewer bytes than asked must be treated like one that fails.
      services.short_write(1, "out");
    } else {
      services.fail(Op::write, 1, "out");
    }
    EXPECT_FALSE(e().flush_output());
    EXPECT_EQ(e().status, STATUS_OUTPUT_WRITE_FAILED);
  }
}

TEST_F(OutputTest, AppendContinuesTheExistingOutput) {
  struct Case {
    const char* what;
    const char* control;
    EngineVariant variant;
    const char* existing;  // nullptr: no file
    std::string expected;  // after writing "new"; empty: the open fails
  } cases[] = {
      {"text ending with Ctrl-Z", "APPE", kLaterDos, "old\x1A", "oldnew"},
      {"text without Ctrl-Z", "APPE", kLaterDos, "old", "oldnew"},
      {"empty text file", "APPE", kLaterDos, "", ""},
      {"missing file", "APPE", kLaterDos, nullptr, "new"},
      {"fixed records keep the Ctrl-Z", "APPE FILE(FIX,3)", kLaterDos, "old\x1A", "old\x1Anew"},
      {"without APPE", "", kLaterDos, "old", "new"},
  };
  for (const Case& c : cases) {
    ready(c.control, 6, c.variant);
    // Each case starts without the file the one before it left, which the missing file case
    // depends on.
    std::filesystem::remove(dir.file("out"));
    if (c.existing != nullptr) common::testing::write_file(dir.file("out"), c.existing);
    std::strcpy(e().file_name, dir.file("out").c_str());
    e().target_is_output = 1;
    e().open_output_file();
    if (c.expected.empty()) {
      EXPECT_EQ(e().output_handle, kBadHandle) << c.what;
      // A refused append must also close whatever it opened to look at the existing file.
      EXPECT_EQ(services.open_handles(), 0) << c.what;
      continue;
    }
    ASSERT_GT(e().output_handle, 0) << c.what;
    // Writing through services skips the output buffer, so the result shows where the open left
    // the file position.
    ASSERT_EQ(services.write(e().output_handle, "new", 3), 3);
    services.close(e().output_handle);
    EXPECT_EQ(common::testing::read_file(dir.file("out")), c.expected) << c.what;
  }
}

TEST_F(OutputTest, WorkFilesAreAlwaysCreatedAnew) {
  ready("APPE", 6);
  common::testing::write_file(work_name('1'), "stale");
  std::strcpy(e().file_name, work_name('1').c_str());
  // With the flag at 0 the target is a work file and APPE has no effect: "stale" is gone although
  // nothing is written.
  e().target_is_output = 0;
  e().open_output_file();
  ASSERT_GT(e().output_handle, 0);
  services.close(e().output_handle);
  EXPECT_EQ(common::testing::read_file(work_name('1')), "");
}

TEST_F(OutputTest, PausAsksOnTheConsole) {
  ready("PAUS", 6);
  // The first character is not a return, yet it satisfies the prompt.
  services.set_console_input("xy");
  e().prompt_before_output();
  EXPECT_EQ(services.console_lines(),
            (std::vector<std::string>{"Ready to create output file", "change diskettes and press return"}));
  EXPECT_EQ(services.console_read_char(), 'y');  // exactly one character was read
}

TEST_F(OutputTest, KeptHeaderCopyFailures) {
  struct Case {
    Op op;
    uint16_t status;
  } cases[] = {{Op::open_read, STATUS_HEADER_COPY_OPEN_FAILED},
               {Op::read, STATUS_HEADER_COPY_READ_FAILED},
               {Op::write, STATUS_HEADER_COPY_WRITE_FAILED},
               {Op::close, STATUS_HEADER_COPY_CLOSE_FAILED}};
  for (const Case& c : cases) {
    ready("", 6);
    common::testing::write_file(work_name('z'), "HEADER");
    open_output();
    // The copy reads the kept header file and writes to the job's output, so only the write
    // failure is tied to "out".
    services.fail(c.op, 1, c.op == Op::write ? "out" : "00z");
    EXPECT_FALSE(e().copy_kept_header());
    EXPECT_EQ(e().status, c.status) << e().file_name << " " << std::filesystem::exists(work_name('z'));
  }
  ready("CORE(16)", 6);
  // With 1024-byte buffers the copy takes loads of 1024, 1024 and 452 bytes, so the last one is
  // partial.
  std::string header(2500, 'h');  // more than two buffer loads
  common::testing::write_file(work_name('z'), header);
  open_output();
  ASSERT_TRUE(e().copy_kept_header());
  // There is no flush before this close, so the copy must have written all its bytes itself.
  services.close(e().output_handle);
  EXPECT_EQ(common::testing::read_file(dir.file("out")), header);
}

}  // namespace
}  // namespace engine
