// Record formats: the readers over input bytes, the header inspections of the
// first input and the trailers and finishing steps of the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "fault_services.h"
#include "temp_dir.h"

namespace engine {
namespace {

using testing::Op;

// Calls single steps of the engine on small made-up inputs, with no control text and no whole job:
// a test sets the format fields on an Engine directly, runs a step and looks at the fields, status
// and bytes it leaves. The reader tests pass a string through scan(), which cuts it into records
// until the reader stops. The header tests write a real file, point the engine's input list at it
// and inspect it. The trailer tests create an output, put bytes in it and run the two closing
// steps in order. A fault-injecting services object under each engine makes a chosen system call
// fail and counts the handles still open.
struct Scan {
  std::vector<std::string> records;
  RecordScan last;  // what stopped the reading: an end marker or an incomplete record
  uint32_t left;    // bytes unread at that point
};

// Reads records one after another as split_records would, until the reader
// reports an end marker or an incomplete record.
Scan scan(Engine& e, const std::string& input) {
  // Start values only; both fields are set before the one return.
  Scan out{{}, RecordScan::incomplete, 0};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(input.data());
  uint32_t unread = static_cast<uint32_t>(input.size());
  for (;;) {
    // Cleared before each read, so that the check below sees what this call did and not an earlier
    // one.
    e.end_marker_seen = 0;
    uint32_t length = 0;
    RecordScan r = e.read_record(p, unread, &length);
    if (r != RecordScan::whole) {
      out.last = r;
      out.left = unread;
      // The flag and the result must agree: set for an end marker, untouched for an incomplete
      // record.
      EXPECT_EQ(e.end_marker_seen, r == RecordScan::end_marker ? 1 : 0);
      return out;
    }
    // A whole record has to move the reading forward; with a length of 0 the loop would look at
    // the same bytes again.
    EXPECT_GT(length, 0u);
    // A length above the unread count would make the unsigned subtraction below wrap around.
    EXPECT_LE(length, unread);
    // The bytes are copied, because callers often pass a temporary string that is gone once scan()
    // has returned.
    out.records.emplace_back(reinterpret_cast<const char*>(p), length);
    p += length;
    unread -= length;
  }
}

class ReaderTest : public ::testing::Test {
 protected:
  // Declared before the engine that is built on it: members are constructed in this order and
  // destroyed in reverse.
  testing::FaultInjectingServices services;
  Engine e{services};
};

// A record keeps its CR LF. The unread count is taken from the start of the unfinished line, not
// from the marker: in the third case 11 bytes come in, "AB\r\n" takes 4, and 7 are left although
// the Ctrl-Z stands two bytes further on.
TEST_F(ReaderTest, Text) {
  e.format_index = FORMAT_TXT;
  const struct {
    std::string input;
    std::vector<std::string> records;
    RecordScan last;
    uint32_t left;
  } cases[] = {
      {"AB\r\nCD\rE\r\n", {"AB\r\n", "CD\rE\r\n"}, RecordScan::incomplete, 0},
      {"AB\r\nCD", {"AB\r\n"}, RecordScan::incomplete, 2},
      {"AB\r\nCD\x1A" "EF\r\n", {"AB\r\n"}, RecordScan::end_marker, 7},
      {"AB\r", {}, RecordScan::incomplete, 3},
      {"\x1A", {}, RecordScan::end_marker, 1},
      {"\r\n\r\n", {"\r\n", "\r\n"}, RecordScan::incomplete, 0},
      {"", {}, RecordScan::incomplete, 0},
      // An LF without a CR in front is data, also as the first byte.
      {"\nA\nB\r\nC", {"\nA\nB\r\n"}, RecordScan::incomplete, 1},
      {"A\r\r\n", {"A\r\r\n"}, RecordScan::incomplete, 0},
      // Ctrl-Z ends the input wherever it stands before the line's end.
      {"AB\r\x1A\n", {}, RecordScan::end_marker, 5},
      {"A\x1A\r\n", {}, RecordScan::end_marker, 4},
      {"AB\r\nC\x1A", {"AB\r\n"}, RecordScan::end_marker, 2},
      {"AB\n", {}, RecordScan::incomplete, 3},
  };
  for (const auto& c : cases) {
    // Names the failing input in the test output.
    SCOPED_TRACE(c.input);
    Scan s = scan(e, c.input);
    EXPECT_EQ(s.records, c.records);
    EXPECT_EQ(s.last, c.last);
    EXPECT_EQ(s.left, c.left);
  }
}

TEST_F(ReaderTest, FixedAndEndByte) {
  e.format_index = FORMAT_FIX;
  e.fixed_record_length = 3;
  // Seven bytes at length 3 give two records and one byte that is too few for a third.
  Scan s = scan(e, "ABCDEFG");
  EXPECT_EQ(s.records, (std::vector<std::string>{"ABC", "DEF"}));
  EXPECT_EQ(s.left, 1u);
  e.format_index = FORMAT_PRE;
  // The length is still 3 from above, so the three Ctrl-Z bytes are one ordinary record.
  EXPECT_EQ(scan(e, "\x1A\x1A\x1A").records.size(), 1u);  // PRE has no end marker

  e.format_index = FORMAT_FE;
  e.fixed_record_length = 4;
  // The end byte is not set before this point, so the engine's own starting value has to be 0x1A.
  // It is found at offset 4, where the second record would begin.
  s = scan(e, "ABCD\x1AXYZ");
  EXPECT_EQ(s.records, (std::vector<std::string>{"ABCD"}));
  EXPECT_EQ(s.last, RecordScan::end_marker);
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape. "EF" stays behind as an incomplete record.
  s = scan(e, "A\x1A" "CDEF");  // the end byte counts only at a record's start
  EXPECT_EQ(s.records, (std::vector<std::string>{"A\x1A" "CD"}));
  e.end_byte = '#';
  EXPECT_EQ(scan(e, "#").last, RecordScan::end_marker);

  e.format_index = FORMAT_DB3;
  // Set back from '#', since the same engine runs through all the formats of this test.
  e.end_byte = 0x1A;
  e.fixed_record_length = 2;
  // Both records come back whole, whether they begin with a blank or with an asterisk, the dBASE
  // mark of a deleted record.
  s = scan(e, " A*B\x1A");
  EXPECT_EQ(s.records, (std::vector<std::string>{" A", "*B"}));
  EXPECT_EQ(s.last, RecordScan::end_marker);
}

// With a length of 0 the reader must report something other than a whole record, or a loop such as
// the one in scan() would not end.
TEST_F(ReaderTest, ZeroRecordLengthGivesNoRecord) {
  e.format_index = FORMAT_FIX;
  e.fixed_record_length = 0;
  EXPECT_EQ(scan(e, "ABC").records.size(), 0u);
}

TEST_F(ReaderTest, LengthPrefixed) {
  e.format_index = FORMAT_VS;
  // The length is a 2-byte number, low byte first, and stays in the record. "AB" takes 2 + 2 bytes
  // and the empty record 2; the last one announces 3 data bytes but has 2, so its 4 bytes stay
  // unread. The explicit size 10 is needed because the literal holds NULs.
  Scan s = scan(e, std::string("\x02\x00" "AB" "\x00\x00" "\x03\x00" "XY", 10));
  EXPECT_EQ(s.records, (std::vector<std::string>{std::string("\x02\x00" "AB", 4), std::string("\x00\x00", 2)}));
  EXPECT_EQ(s.left, 4u);
  // One byte is less than the length field itself.
  EXPECT_EQ(scan(e, "\x01").left, 1u);

  e.format_index = FORMAT_RV;
  e.record_prefix_size = 1;
  // An RV record has further bytes behind its data, shown here as '?': 1 + 2 + 1 = 4 bytes, then 1
  // + 0 + 1 = 2. The lone 5 at the end has no data after it.
  s = scan(e, std::string("\x02" "AB?" "\x00?" "\x05", 7));
  EXPECT_EQ(s.records, (std::vector<std::string>{"\x02" "AB?", std::string("\x00?", 2)}));
  EXPECT_EQ(s.left, 1u);
  e.record_prefix_size = 2;
  // The bytes behind the data are as many as the prefix has: 2 + 257 + 2 = 261. The single byte at
  // the end is too short for a 2-byte prefix.
  s = scan(e, std::string("\x01\x01", 2) + std::string(257, 'x') + "??" + "\x02");
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0].size(), 261u);
}

TEST_F(ReaderTest, CobolVariable) {
  e.format_index = FORMAT_CVS;
  e.record_prefix_size = 2;
  // Data length 5: 7 bytes padded to 8. The high bits of a 2-byte header are
  // not part of the length.
  std::string first = std::string("\x40\x05", 2) + "HELLO" + '\0';
  // The length is stored high byte first, so 00 02 means 2; 2 + 2 is already a multiple of four
  // and gets no padding.
  std::string four = std::string("\x00\x02", 2) + "OK";  // exactly four bytes, at the very end
  Scan s = scan(e, first + four);
  EXPECT_EQ(s.records, (std::vector<std::string>{first, four}));
  EXPECT_EQ(s.left, 0u);
  // The padding belongs to the record: without the eighth byte it is incomplete and all 7 bytes
  // stay unread.
  EXPECT_EQ(scan(e, std::string("\x00\x05" "HELLO", 7)).left, 7u);

  e.record_prefix_size = 4;
  // A 4-byte header has its length in the first two bytes: 10 00 is 4096, and 4 + 4096 = 4100
  // needs no padding.
  std::string big = std::string("\x10\x00\x00\x00", 4) + std::string(4096, 'd');
  // The last two header bytes are not part of the length, so this is a record of no data and four
  // bytes.
  s = scan(e, big + std::string("\x00\x00\x77\x77", 4));
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.records[0].size(), 4100u);
  EXPECT_EQ(s.records[1].size(), 4u);
}

// Record end and file end are byte lists held in the engine, each with its own count, and the
// count decides how much of a list is used.
TEST_F(ReaderTest, BytePatterns) {
  e.format_index = FORMAT_GP;
  e.record_end_bytes[0] = 13;
  e.record_end_bytes[1] = 10;
  e.record_end_count = 2;
  e.file_end_bytes[0] = 26;
  e.file_end_count = 1;
  Scan s = scan(e, "A\r\nB\x1A");
  EXPECT_EQ(s.records, (std::vector<std::string>{"A\r\n"}));
  EXPECT_EQ(s.last, RecordScan::end_marker);
  EXPECT_EQ(s.left, 2u);
  // Record end before file end at the same position.
  e.file_end_bytes[0] = 13;
  // At offset 1 both lists match: CR LF as the record end and CR as the file end.
  EXPECT_EQ(scan(e, "A\r\n").records.size(), 1u);
  e.file_end_count = 0;  // no end marker at all
  // The file end list still holds CR from above, and the input ends in one; with a count of 0 it
  // must not be matched.
  s = scan(e, "A\r\nB\x1A\r");
  EXPECT_EQ(s.records, (std::vector<std::string>{"A\r\n"}));
  EXPECT_EQ(s.last, RecordScan::incomplete);
  e.record_end_count = 0;  // refused by FILE; never a record here
  EXPECT_EQ(scan(e, "A\r\n").records.size(), 0u);
}

// ----- header inspections -----

class HeaderTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and makes it the one entry of the input list, for `engine` if given
  // and else for the fixture's own.
  void input(const std::string& bytes, Engine* engine = nullptr) {
    name_ = dir.file("IN.DAT");
    common::testing::write_file(name_, bytes);
    list(name_, engine);
  }
  void list(const std::string& text, Engine* engine = nullptr) {
    // The engine gets a pointer and a length, so the text has to live in the fixture. Each call
    // replaces it, which ends the use of a list set earlier.
    list_ = text;
    Engine& target = engine ? *engine : e;
    target.input_list = reinterpret_cast<const uint8_t*>(list_.data());
    target.input_list_length = static_cast<uint32_t>(list_.size());
  }
  // A block of NULs with `field` laid over it at `offset`. The field must fit inside, or the
  // result grows beyond `size`.
  static std::string header_with(size_t size, size_t offset, std::string field) {
    std::string h(size, '\0');
    h.replace(offset, field.size(), field);
    return h;
  }

  common::testing::TempDir dir;
  testing::FaultInjectingServices services;
  Engine e{services};
  std::string name_;
  std::string list_;
};

// The maximum record length stands at offset 2, low byte first. FF 00 is 255 and fits a 1-byte
// prefix; 00 01 is 256 and needs two.
TEST_F(HeaderTest, RelativeVariable) {
  const struct {
    std::string max;
    uint16_t prefix;
  } cases[] = {{std::string("\xFF\x00", 2), 1}, {std::string("\x00\x01", 2), 2}};
  for (const auto& c : cases) {
    e.format_index = FORMAT_RV;
    input(header_with(4, 2, c.max) + "data");
    ASSERT_TRUE(e.inspect_format_header());
    EXPECT_EQ(e.record_prefix_size, c.prefix);
    EXPECT_EQ(e.skip_count, 4u);
    EXPECT_EQ(e.keep_skipped, 1);
    EXPECT_EQ(e.conflict[FLAG_BYPA], 1);
    EXPECT_EQ(services.open_handles(), 0);
  }
}

// The maximum stands at offset 56, high byte first: 0F FF is 4095 and gives 2-byte record headers,
// 10 00 is 4096 and gives 4-byte ones.
TEST_F(HeaderTest, CobolVariable) {
  const struct {
    std::string max;
    uint16_t prefix;
  } cases[] = {{"\x0F\xFF", 2}, {std::string("\x10\x00", 2), 4}};
  for (const auto& c : cases) {
    e.format_index = FORMAT_CVS;
    input(header_with(128, 56, c.max));
    ASSERT_TRUE(e.inspect_format_header());
    EXPECT_EQ(e.record_prefix_size, c.prefix);
    EXPECT_EQ(e.skip_count, 128u);
    EXPECT_EQ(e.conflict[FLAG_BYPA], 1);
  }
}

TEST_F(HeaderTest, DbaseAndPreset) {
  e.format_index = FORMAT_DB3;
  // Offset 8 holds the header length 0x61 = 97 and offset 10 the record length 0x1E = 30, both low
  // byte first. 12 + 85 bytes make the file exactly that header.
  input(header_with(12, 8, std::string("\x61\x00\x1E\x00", 4)) + std::string(85, ' '));
  ASSERT_TRUE(e.inspect_format_header());
  EXPECT_EQ(e.fixed_record_length, 30);
  EXPECT_EQ(e.skip_count, 97u);
  EXPECT_EQ(e.keep_skipped, 1);

  e.format_index = FORMAT_PRE;
  // For PRE the inspection takes the size of the whole first input, whatever it contains.
  input(std::string(1234, 'p'));
  ASSERT_TRUE(e.inspect_format_header());
  EXPECT_EQ(e.preset_size, 1234u);
  EXPECT_EQ(services.open_handles(), 0);
}

// No input list is set here, so a format that looked for a first input could not succeed.
TEST_F(HeaderTest, FormatsWithoutHeaderNeedNoInput) {
  for (uint16_t f : {FORMAT_FIX, FORMAT_FE, FORMAT_TXT, FORMAT_VS, FORMAT_BT, FORMAT_GP}) {
    e.format_index = f;
    EXPECT_TRUE(e.inspect_format_header()) << f;
  }
  EXPECT_EQ(services.calls(Op::open_read), 0);
}

TEST_F(HeaderTest, Failures) {
  const struct {
    const char* name;
    uint16_t format;
    Op op;
    // Which call of this kind on the file fails, counted from 1.
    int nth;
    uint16_t status;
  } cases[] = {
      {"RV open", FORMAT_RV, Op::open_read, 1, STATUS_INPUT_OPEN_FAILED},
      {"RV seek", FORMAT_RV, Op::seek, 1, STATUS_INPUT_READ_FAILED},
      {"RV read", FORMAT_RV, Op::read, 1, STATUS_INPUT_READ_FAILED},
      {"RV close", FORMAT_RV, Op::close, 1, STATUS_HEADER_CLOSE_FAILED},
      {"CVS read", FORMAT_CVS, Op::read, 1, STATUS_INPUT_READ_FAILED},
      {"DB3 second seek", FORMAT_DB3, Op::seek, 2, STATUS_INPUT_READ_FAILED},
      {"DB3 close", FORMAT_DB3, Op::close, 1, STATUS_HEADER_CLOSE_FAILED},
      {"PRE end", FORMAT_PRE, Op::seek, 1, STATUS_INPUT_SEEK_FAILED},
      {"PRE start", FORMAT_PRE, Op::seek, 2, STATUS_INPUT_SEEK_FAILED},
      {"PRE close", FORMAT_PRE, Op::close, 1, STATUS_INPUT_CLOSE_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new services object and engine for each case, so that neither call counts nor status carry
    // over.
    testing::FaultInjectingServices faulty;
    Engine engine{faulty};
    engine.format_index = c.format;
    // A DB3 header that gives its records a length, so that its steps go on.
    input(c.format == FORMAT_DB3 ? header_with(200, 10, "\x1E") : std::string(200, '\0'), &engine);
    faulty.fail(c.op, c.nth, "IN.DAT");
    EXPECT_FALSE(engine.inspect_format_header());
    EXPECT_EQ(engine.status, c.status);
    EXPECT_EQ(engine.step_failed, 1);
    // The first input is not left open (but for a close that failed).
    if (c.op != Op::close) {
      EXPECT_EQ(faulty.open_handles(), 0);
    }
  }
}

TEST_F(HeaderTest, NoInputAndShortInput) {
  e.format_index = FORMAT_CVS;
  // Text in brackets is a comment in the list, so no file name remains.
  list(" [only a comment] ");
  EXPECT_FALSE(e.inspect_format_header());
  EXPECT_EQ(e.status, STATUS_NO_INPUT);
  list(dir.file("MISSING.DAT"));
  EXPECT_FALSE(e.inspect_format_header());
  EXPECT_EQ(e.status, STATUS_INPUT_OPEN_FAILED);
  // A first input that ends before its header field is refused as unreadable.
  const struct {
    // Each size but the last is one byte short of the field's end: RV's ends at byte 4, CVS's at
    // 58, DB3's at 12.
    uint16_t format;
    size_t size;
  } shorts[] = {{FORMAT_RV, 3}, {FORMAT_CVS, 57}, {FORMAT_DB3, 11}, {FORMAT_DB3, 0}};
  for (const auto& c : shorts) {
    e.format_index = c.format;
    // The engine is shared by the cases; an old status would let the check below pass on its own.
    e.status = 0;
    input(std::string(c.size, '\x01'));
    EXPECT_FALSE(e.inspect_format_header()) << c.format << " " << c.size;
    EXPECT_EQ(e.status, STATUS_INPUT_READ_FAILED);
    EXPECT_EQ(services.open_handles(), 0);
  }
  // So is a DB3 header that gives its records no bytes: not one could be read.
  e.format_index = FORMAT_DB3;
  e.status = 0;
  input(header_with(12, 8, std::string("\x61\x00\x00\x00", 4)) + std::string(85, ' ') + "\x1A");
  EXPECT_FALSE(e.inspect_format_header());
  EXPECT_EQ(e.status, STATUS_INPUT_READ_FAILED);
  EXPECT_EQ(services.open_handles(), 0);
}

// ----- trailers and finishing steps -----

class TrailerTest : public ::testing::Test {
 protected:
  // Opens the output with `written` already in it, runs the trailer and the
  // finishing step, and gives back the file.
  std::string finish(Engine& engine, const std::string& written, bool* ok = nullptr) {
    std::string name = dir.file("OUT.DAT");
    // The handle comes from the fixture's services, so `engine` must have been built on them too.
    engine.output_handle = services.create(name.c_str());
    // Counts as the first write to OUT.DAT, which makes the trailer's own first write number 2.
    services.write(engine.output_handle, written.data(), static_cast<uint32_t>(written.size()));
    // The finishing step runs only if the trailer succeeded.
    bool done = engine.write_format_trailer() && engine.finish_format_output();
    if (ok) *ok = done;
    services.close(engine.output_handle);
    return common::testing::read_file(name);
  }

  common::testing::TempDir dir;
  testing::FaultInjectingServices services;
  Engine e{services};
};

// FE writes its end byte in any case, TXT and GP only if the input had a marker, and the other
// four none even then.
TEST_F(TrailerTest, EndBytesPerFormat) {
  const struct {
    uint16_t format;
    bool marker_seen;
    std::string expected;
  } cases[] = {
      {FORMAT_FIX, true, "R"},  {FORMAT_VS, true, "R"},        {FORMAT_RV, true, "R"},
      {FORMAT_CVS, true, "R"},  {FORMAT_FE, false, "R\x1A"},   {FORMAT_TXT, false, "R"},
      {FORMAT_TXT, true, "R\x1A"}, {FORMAT_GP, false, "R"}, {FORMAT_GP, true, "R\xFE\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    e.format_index = c.format;
    e.end_marker_seen = c.marker_seen;
    // Set for every format, to show that GP alone writes these bytes.
    e.file_end_bytes[0] = 0xFE;
    e.file_end_bytes[1] = 0xFF;
    e.file_end_count = 2;
    EXPECT_EQ(finish(e, "R"), c.expected);
  }
  e.format_index = FORMAT_FE;
  e.end_byte = '$';
  EXPECT_EQ(finish(e, ""), "$");
}

TEST_F(TrailerTest, PresetPadsToTheFirstInputsSize) {
  e.format_index = FORMAT_PRE;
  // 3 bytes are there, so 1497 NULs are added.
  e.preset_size = 1500;
  std::string out = finish(e, "ABC");
  ASSERT_EQ(out.size(), 1500u);
  EXPECT_EQ(out.substr(0, 3), "ABC");
  EXPECT_EQ(out.find_first_not_of('\0', 3), std::string::npos);
  // An output already longer than the first input is left as it is, not cut.
  e.preset_size = 2;
  EXPECT_EQ(finish(e, "ABC"), "ABC");
}

TEST_F(TrailerTest, DbaseRecordCount) {
  e.format_index = FORMAT_DB3;
  // The count goes to offset 4, low byte first, so these four bytes appear as 04 03 02 01.
  e.output_record_count = 0x01020304;
  std::string header(12, '\0');
  std::string out = finish(e, header + "rec");
  EXPECT_EQ(out, std::string("\0\0\0\0\x04\x03\x02\x01\0\0\0\0", 12) + "rec\x1A");
  e.output_record_count = 0;  // no record written: the header alone, count 0, and the end byte
  // The count field is filled with 9s to show that a count of 0 is really written, and that the
  // four bytes before it stay.
  out = finish(e, std::string("\x03\x01\x01\x01\x09\x09\x09\x09", 8));
  EXPECT_EQ(out, std::string("\x03\x01\x01\x01\0\0\0\0\x1A", 9));
}

TEST_F(TrailerTest, EarlierLevel) {
  Engine earlier{services, kEarlierDos};
  earlier.format_index = FORMAT_FE;
  EXPECT_EQ(finish(earlier, "ABCD"), "ABCD");  // no end byte
  earlier.format_index = FORMAT_TXT;
  earlier.end_marker_seen = 1;
  EXPECT_EQ(finish(earlier, "A\r\n"), "A\r\n\x1A");
}

TEST_F(TrailerTest, Failures) {
  const struct {
    const char* name;
    uint16_t format;
    Op op;
    // Counted with the write that finish() makes itself: for DB3 that is write 1, the end byte
    // write 2 and the record count write 3.
    int nth;
    bool short_write;
    uint16_t status;
  } cases[] = {
      {"FE write", FORMAT_FE, Op::write, 2, false, STATUS_TRAILER_WRITE_FAILED},
      {"TXT write", FORMAT_TXT, Op::write, 2, false, STATUS_TRAILER_WRITE_FAILED},
      {"GP short", FORMAT_GP, Op::write, 2, true, STATUS_TRAILER_WRITE_FAILED},
      {"PRE seek", FORMAT_PRE, Op::seek, 1, false, STATUS_TRAILER_WRITE_FAILED},
      {"PRE write", FORMAT_PRE, Op::write, 3, false, STATUS_TRAILER_WRITE_FAILED},
      {"DB3 trailer", FORMAT_DB3, Op::write, 2, false, STATUS_TRAILER_WRITE_FAILED},
      {"DB3 seek", FORMAT_DB3, Op::seek, 1, false, STATUS_RECORD_COUNT_WRITE_FAILED},
      {"DB3 count", FORMAT_DB3, Op::write, 3, false, STATUS_RECORD_COUNT_WRITE_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine{services};
    engine.format_index = c.format;
    engine.end_marker_seen = 1;
    engine.file_end_bytes[0] = 1;
    engine.file_end_bytes[1] = 2;
    engine.file_end_count = 2;
    // 2000 - 12 = 1988 bytes of padding, enough to need a second padding write, which is the one
    // that fails in "PRE write".
    engine.preset_size = 2000;
    if (c.short_write) {
      services.short_write(c.nth, "OUT.DAT");
    } else {
      services.fail(c.op, c.nth, "OUT.DAT");
    }
    // Starts as true, so that the check below proves that the steps reported the failure.
    bool ok = true;
    finish(engine, std::string(12, 'h'), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.status, c.status);
  }
}

}  // namespace
}  // namespace engine
