// What the control-statement handlers record in the engine state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_fixture.h"
#include "temp_dir.h"

namespace engine {
namespace {

using StatementsTest = ParseFixture;

// The length comes from the item, not from a terminator, so a literal holding zero bytes or CR LF
// is compared whole.
std::string literal(const OutrecItem& item) { return std::string(reinterpret_cast<const char*>(item.literal), item.length); }

// The three keys use the three ways to give a field: position and length (1,10), a numbered
// delimited field (#3), and a position that runs to a NUL (21,Z). All of them land in the same
// position and length pair, with reserved length values marking the last two.
TEST_F(StatementsTest, SortKeysAreRecordedInOrder) {
  ASSERT_EQ(parse("SORT(1,10,CHA,A,#3,NUM,D,21,Z,ALP,A)"), 0);
  ASSERT_EQ(e().keys.count, 3);
  const auto& k = e().keys.entries;
  EXPECT_EQ(k[0].position, 1);
  EXPECT_EQ(k[0].length, 10);
  EXPECT_EQ(k[0].key_type, KEY_CHA);
  // Order is stored as 0 for A and 1 for D, which the NUM key below confirms.
  EXPECT_EQ(k[0].order, 0);
  EXPECT_EQ(k[1].position, 3);
  // A # item carries no length of its own: position holds the field number 3 and the length is the
  // marker kLengthDelimited.
  EXPECT_EQ(k[1].length, kLengthDelimited);
  EXPECT_EQ(k[1].key_type, KEY_NUM);
  EXPECT_EQ(k[1].order, 1);
  EXPECT_EQ(k[2].position, 21);
  EXPECT_EQ(k[2].length, kLengthToNul);
  EXPECT_EQ(k[2].key_type, KEY_ALP);
  EXPECT_EQ(e().conflict[FLAG_SORT], 1);
  // CHA, NUM and ALP keys leave this at 0.
  EXPECT_EQ(e().alt_key_used, 0);
}

// A second keyword that fills the same table replaces the entries instead of adding to them. SORT
// and MERG share the key table, and DUPO and DUPE share the duplicate field table, so the later
// keyword wins even when its name differs.
TEST_F(StatementsTest, RepeatedTableKeywordsStartAgain) {
  ASSERT_EQ(parse("SORT(1,10,CHA,A,20,5,BIN,D) MERG(7,3,PD,D)"), 0);
  ASSERT_EQ(e().keys.count, 1);
  EXPECT_EQ(e().keys.entries[0].position, 7);
  EXPECT_EQ(e().keys.entries[0].key_type, KEY_PD);

  // The first OUTR leaves two items, a field and a literal. A count of 1 with position 5 shows
  // that both were dropped before the second list was read.
  ASSERT_EQ(parse("APOS OUTR(1,10,'X') OUTR(5,2)"), 0);
  ASSERT_EQ(e().outrec.count, 1);
  EXPECT_EQ(e().outrec.entries[0].kind, OUTREC_FIELD);
  EXPECT_EQ(e().outrec.entries[0].position, 5);

  ASSERT_EQ(parse("DUPO(1,10,20,5) DUPE(3,4)"), 0);
  ASSERT_EQ(e().dup_fields.count, 1);
  EXPECT_EQ(e().dup_fields.entries[0].position, 3);
  // Only the field list starts again. The given marks of both keywords stay set, so later code can
  // still see that DUPO appeared.
  EXPECT_EQ(e().given[GIVEN_DUPO], 1);
  EXPECT_EQ(e().given[GIVEN_DUPE], 1);
}

// Each kind of OUTR item is checked for the number of output bytes it records. Keywords such as
// RRN and RECL have no position and keep 0 there. CRLF has no kind of its own and becomes a
// two-byte literal, while 21,E keeps length 0 because its end is not known at parse time.
TEST_F(StatementsTest, OutrItems) {
  ASSERT_EQ(parse("APOS OUTR(1,10,'-',RRN,21,E,CRLF,RECL,RBA,BT-R,HL-R,ARRN,0,3)"), 0);
  struct Item {
    uint8_t kind;
    uint16_t position, length;
  } expected[] = {
      {OUTREC_FIELD, 1, 10},  {OUTREC_LITERAL, 0, 1}, {OUTREC_RRN, 0, 4},  {OUTREC_TO_END, 21, 0},
      {OUTREC_LITERAL, 0, 2}, {OUTREC_RECL, 0, 2},    {OUTREC_RBA, 0, 4},  {OUTREC_BT_R, 0, 5},
      {OUTREC_HL_R, 0, 2},    {OUTREC_ARRN, 0, 7},    {OUTREC_FIELD, 0, 3},
  };
  // The count must match before the loop, since the loop indexes the entries by the size of the
  // expected table.
  ASSERT_EQ(e().outrec.count, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const OutrecItem& item = e().outrec.entries[i];
    EXPECT_EQ(item.kind, expected[i].kind) << i;
    EXPECT_EQ(item.position, expected[i].position) << i;
    EXPECT_EQ(item.length, expected[i].length) << i;
  }
  EXPECT_EQ(literal(e().outrec.entries[1]), "-");
  EXPECT_EQ(literal(e().outrec.entries[4]), "\r\n");
  EXPECT_EQ(e().conflict[FLAG_OUTR], 1);
}

// A literal may be hex pairs in either case (&H), text translated to EBCDIC (&E, so that ABC
// becomes C1 C2 C3), or plain text. An empty literal is not skipped: it still takes an entry, with
// length 0.
TEST_F(StatementsTest, OutrLiteralForms) {
  ASSERT_EQ(parse("APOS OUTR('&H0D0A','&h41ff','&EABC','ABCDEFGHIJKLMNOPQRST','')"), 0);
  const auto& items = e().outrec.entries;
  EXPECT_EQ(literal(items[0]), "\r\n");
  EXPECT_EQ(literal(items[1]), "\x41\xff");
  EXPECT_EQ(literal(items[2]), "\xC1\xC2\xC3");
  EXPECT_EQ(literal(items[3]), "ABCDEFGHIJKLMNOPQRST");
  // The byte after the 20 characters is zero, and the length of 20 does not count it.
  EXPECT_EQ(items[3].literal[20], 0);
  EXPECT_EQ(items[4].kind, OUTREC_LITERAL);
  EXPECT_EQ(items[4].length, 0);

  // The earlier level has no "&E" literals: the text stays as written.
  ASSERT_EQ(parse("APOS OUTR('&EABC','&H0D0A')", kEarlierDos), 0);
  EXPECT_EQ(literal(e().outrec.entries[0]), "&EABC");
  EXPECT_EQ(literal(e().outrec.entries[1]), "\r\n");
}

// DUPC without an argument means a minimum of 1, but an explicit 0 is kept as 0. In the earlier
// level the number is cut to 16 bits: 70000 - 65536 = 4464. When DUPC is repeated the last one
// decides, so DUPC(5),DUPC gives 1 and not 5.
TEST_F(StatementsTest, DupcMinimumGroupSize) {
  struct Case {
    const char* text;
    EngineVariant variant;
    uint32_t minimum;
  } cases[] = {
      {"OUTR(DUPC(5))", kLaterDos, 5},
      {"OUTR(DUPC)", kLaterDos, 1},
      {"OUTR(DUPC(0))", kLaterDos, 0},
      {"OUTR(DUPC(70000))", kLaterDos, 70000},
      {"OUTR(DUPC(70000))", kEarlierDos, 4464},  // 16-bit there
      {"OUTR(DUPC(5),DUPC)", kLaterDos, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text, c.variant), 0) << c.text;
    EXPECT_EQ(e().group_minimum, c.minimum) << c.text;
    EXPECT_EQ(e().outrec.entries[0].kind, OUTREC_DUPC) << c.text;
    // The item's length is 7 whatever the minimum is, even for 70000.
    EXPECT_EQ(e().outrec.entries[0].length, 7) << c.text;
  }
}

TEST_F(StatementsTest, FileFormatsAndArguments) {
  ASSERT_EQ(parse("FILE(FIX,80)"), 0);
  EXPECT_EQ(e().format_index, FORMAT_FIX);
  // FIX and PRE, and RECO as well, put their number in the same field, so the format index is
  // needed to tell what the length applies to.
  EXPECT_EQ(e().fixed_record_length, 80);
  EXPECT_EQ(e().conflict[FLAG_FIX], 1);
  EXPECT_EQ(e().conflict[FLAG_TXT], 0);

  ASSERT_EQ(parse("FILE(PRE,512)"), 0);
  EXPECT_EQ(e().format_index, FORMAT_PRE);
  EXPECT_EQ(e().fixed_record_length, 512);

  ASSERT_EQ(parse("FILE(FE,59) RECO(10)"), 0);
  EXPECT_EQ(e().format_index, FORMAT_FE);
  EXPECT_EQ(e().end_byte, 59);
  ASSERT_EQ(parse("FILE(FE) RECO(10)"), 0);
  // Without an argument FE ends at 0x1A. The 59 given in the previous parse does not carry over.
  EXPECT_EQ(e().end_byte, 0x1A);

  // Keywords and format names are accepted in lower case.
  ASSERT_EQ(parse("file(cvs)"), 0);
  EXPECT_EQ(e().format_index, FORMAT_CVS);
  EXPECT_EQ(e().conflict[FLAG_CVS], 1);

  // The first list holds the bytes that end a record and the second the bytes that end the file.
  // The order of the two lists is the only thing that tells them apart.
  ASSERT_EQ(parse("FILE(GP,(13,10),(26))"), 0);
  EXPECT_EQ(e().format_index, FORMAT_GP);
  ASSERT_EQ(e().record_end_count, 2);
  EXPECT_EQ(e().record_end_bytes[0], 13);
  EXPECT_EQ(e().record_end_bytes[1], 10);
  ASSERT_EQ(e().file_end_count, 1);
  EXPECT_EQ(e().file_end_bytes[0], 26);
}

// The GP lists hold 16 and 15 bytes; a longer list is refused.
TEST_F(StatementsTest, GpListsAreBounded) {
  EXPECT_EQ(parse("FILE(GP,(" + repeat("1", 16) + "),(" + repeat("2", 15) + "))"), 0);
  EXPECT_EQ(e().record_end_count, 16);
  EXPECT_EQ(e().file_end_count, 15);
  // One value too many in either list gives the same status, so the caller cannot tell from it
  // which list was too long.
  EXPECT_EQ(parse("FILE(GP,(" + repeat("1", 17) + "),(26))"), argument_status(19));
  EXPECT_EQ(parse("FILE(GP,(13),(" + repeat("2", 16) + "))"), argument_status(19));
  EXPECT_EQ(parse("FILE(GP,(269,0),())"), 0);
  EXPECT_EQ(e().record_end_bytes[0], 13);  // the low byte of 269
  EXPECT_EQ(e().record_end_bytes[1], 0);
  // An empty second list is accepted and leaves no file end bytes, and 0 is an ordinary value in
  // the first list.
  EXPECT_EQ(e().file_end_count, 0);
}

// D clears keep_skipped and R sets it, in either case of the letter. A plain BYPA also sets it,
// and marks itself in plain_bypa so that it can be told from a BYPA with a count.
TEST_F(StatementsTest, BypaForms) {
  struct Case {
    const char* text;
    EngineVariant variant;
    uint32_t count;
    uint8_t keep, plain;
  } cases[] = {
      {"BYPA", kLaterDos, 0, 1, 1},
      {"BYPA(100,D)", kLaterDos, 100, 0, 0},
      {"BYPA(100,R)", kLaterDos, 100, 1, 0},
      {"BYPA(70000,R)", kLaterDos, 70000, 1, 0},
      {"BYPA(70000,R)", kEarlierDos, 4464, 1, 0},  // 16-bit there
      {"BYPA(100,d)", kLaterDos, 100, 0, 0},
      // A count given after a plain BYPA replaces it.
      {"BYPA RECO(80) BYPA(10,D)", kLaterDos, 10, 0, 0},
      {"BYPA(10,D) RECO(80) BYPA", kLaterDos, 80, 1, 1},
  };
  // The last case ends with 80 and not 10: a plain BYPA discards the earlier count and takes the
  // record length given by RECO. With no RECO, as in the first case, the count is 0.
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text, c.variant), 0) << c.text;
    EXPECT_EQ(e().skip_count, c.count) << c.text;
    EXPECT_EQ(e().keep_skipped, c.keep) << c.text;
    EXPECT_EQ(e().plain_bypa, c.plain) << c.text;
    EXPECT_EQ(e().conflict[FLAG_BYPA], 1) << c.text;
  }
}

TEST_F(StatementsTest, OneValueOptions) {
  // DELI takes a character code, so 59 is the semicolon. The path holds single backslashes once
  // the C++ escapes are read, and its final one must survive up to the closing parenthesis.
  ASSERT_EQ(parse("CORE(600) DELI(59) LIMI(70000) ORIG(5) OPEN(64) RECO(12) WORK(C:\\TEMP\\)"), 0);
  EXPECT_EQ(e().core_kilobytes, 600);
  EXPECT_EQ(e().field_delimiter, ';');
  EXPECT_EQ(e().limit_count, 70000u);
  EXPECT_EQ(e().origin_number, 5u);
  EXPECT_EQ(e().share_mode, 64);
  EXPECT_EQ(e().fixed_record_length, 12);
  EXPECT_EQ(e().conflict[FLAG_RECO], 1);
  // A record length given by RECO alone raises its own conflict flag but not the one for the TXT
  // format.
  EXPECT_EQ(e().conflict[FLAG_TXT], 0);
  EXPECT_EQ(e().conflict[FLAG_LIMI], 1);
  EXPECT_STREQ(e().work_directory, "C:\\TEMP\\");
  for (uint8_t g : {GIVEN_CORE, GIVEN_DELI, GIVEN_ORIG, GIVEN_OPEN, GIVEN_WORK}) EXPECT_EQ(e().given[g], 1) << int(g);

  ASSERT_EQ(parse("CORE(0) DELI(9) DELI LAST(3)"), 0);
  EXPECT_EQ(e().core_kilobytes, 0);
  EXPECT_EQ(e().field_delimiter, '\t');  // DELI alone changes nothing
  // LAST writes the same limit as LIMI.
  EXPECT_EQ(e().limit_count, 3u);

  // An empty statement shows the defaults. The delimiter is a comma again after the tab of the
  // previous parse, so each parse starts from fresh state.
  ASSERT_EQ(parse(""), 0);
  EXPECT_EQ(e().field_delimiter, ',');
  EXPECT_EQ(e().quote_character, '"');
}

TEST_F(StatementsTest, FlagKeywords) {
  ASSERT_EQ(parse("PAUS EQUA APOS APPE OVER NOYI VERB"), 0);
  for (uint8_t g : {GIVEN_PAUS, GIVEN_EQUA, GIVEN_APOS, GIVEN_APPE, GIVEN_OVER, GIVEN_NOYI, GIVEN_VERB}) {
    EXPECT_EQ(e().given[g], 1) << int(g);
  }
  // APOS turns the quote character into an apostrophe, which is why the OUTR tests with '...'
  // literals begin with it.
  EXPECT_EQ(e().quote_character, '\'');
  ASSERT_EQ(parse("ADDR(RRN)"), 0);
  EXPECT_EQ(e().conflict[FLAG_ADDR], 1);
  ASSERT_EQ(parse("KEYO"), 0);
  EXPECT_EQ(e().conflict[FLAG_KEYO], 1);
}

TEST_F(StatementsTest, DuplicateFieldLists) {
  ASSERT_EQ(parse("DUPO(B3000,1,10,#3,41,E)"), 0);
  // The B item sets the buffer size and takes no place in the field list, so the six arguments
  // give three fields.
  EXPECT_EQ(e().held_buffer_size, 3000u);
  EXPECT_EQ(e().duplicate_filter_active, 1);
  ASSERT_EQ(e().dup_fields.count, 3);
  const auto& f = e().dup_fields.entries;
  EXPECT_EQ(f[0].position, 1);
  EXPECT_EQ(f[0].length, 10);
  EXPECT_EQ(f[1].position, 3);
  EXPECT_EQ(f[1].length, kLengthDelimited);
  EXPECT_EQ(f[2].position, 41);
  // E is stored as kLengthToEnd, a different marker from the kLengthToNul that Z gives in a sort
  // key.
  EXPECT_EQ(f[2].length, kLengthToEnd);

  // With no fields given, the list becomes one field from position 1 to the end of the record, and
  // with no B item the buffer is 1000. A later B replaces an earlier one, so B100 followed by B200
  // gives 200.
  struct Case {
    const char* text;
    uint32_t buffer;
    std::vector<DupField> fields;
  } cases[] = {
      {"DUPI", 1000, {{1, kLengthToEnd}}},
      {"DUPE(b2000)", 2000, {{1, kLengthToEnd}}},
      // A final B item keeps the fields given before it.
      {"DUPO(1,10,21,5,B500)", 500, {{1, 10}, {21, 5}}},
      {"DUPO(B100,1,10,B200,3,e)", 200, {{1, 10}, {3, kLengthToEnd}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), 0) << c.text;
    EXPECT_EQ(e().held_buffer_size, c.buffer) << c.text;
    // A wrong count stops the test here, before the loop indexes past the recorded entries.
    ASSERT_EQ(e().dup_fields.count, c.fields.size()) << c.text;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(e().dup_fields.entries[i].position, c.fields[i].position) << c.text;
      EXPECT_EQ(e().dup_fields.entries[i].length, c.fields[i].length) << c.text;
    }
  }
}

// SUM fields come in threes of position, length and type, so nine arguments give three entries.
TEST_F(StatementsTest, SumFields) {
  ASSERT_EQ(parse("SORT(1,5,CHA,A) SUM(21,5,ZD,31,4,BIN,40,8,NUM)"), 0);
  ASSERT_EQ(e().sum_fields.count, 3);
  const auto& f = e().sum_fields.entries;
  EXPECT_EQ(f[0].position, 21);
  EXPECT_EQ(f[0].length, 5);
  EXPECT_EQ(f[0].sum_type, SUM_ZD);
  EXPECT_EQ(f[1].sum_type, SUM_BIN);
  EXPECT_EQ(f[2].sum_type, SUM_NUM);
  EXPECT_EQ(e().given[GIVEN_SUM], 1);
  // A bare SUM after a list empties it, leaving no fields to add.
  ASSERT_EQ(parse("SORT(1,5,CHA,A) SUM(1,2,ZD) SUM"), 0);
  EXPECT_EQ(e().sum_fields.count, 0);
}

class AltsTest : public ParseFixture {
 protected:
  // An alternate sequence file: the marker, 8 unused bytes, the weights.
  std::string altseq(uint8_t marker, size_t weights, uint8_t base) {
    // The weights start at offset 9, after the marker and the filler. Each is base + v cut to one
    // byte, so with base 7 the weight for 250 is 257 - 256 = 1.
    std::string bytes(1, static_cast<char>(marker));
    bytes += std::string(8, 'x');
    for (size_t v = 0; v < weights; ++v) bytes += static_cast<char>(base + v);
    return bytes;
  }
  common::testing::TempDir dir;
};

TEST_F(AltsTest, ReadsTheWeights) {
  std::string name = dir.file("seq.alt");
  common::testing::write_file(name, altseq(0xAC, 256, 7));
  ASSERT_EQ(parse("ALTS(" + name + ") SORT(1,5,ALT,A)"), 0);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(e().alt_weights[v], static_cast<uint8_t>(7 + v)) << v;
  EXPECT_EQ(e().given[GIVEN_ALTS], 1);
  // Exactly one open was made, with share mode 0x40, and its handle is closed again by the time
  // parse returns.
  EXPECT_EQ(services.share_modes, std::vector<uint16_t>{0x40});
  EXPECT_EQ(services.open_handles(), 0);

  // The earlier level opens without a share mode.
  services.share_modes.clear();
  ASSERT_EQ(parse("ALTS(" + name + ")", kEarlierDos), 0);
  EXPECT_EQ(services.share_modes, std::vector<uint16_t>{0});
}

// A short file is not an error, and a second ALTS does not clear the table first. The ten weights
// 100 to 109 replace entries 0 to 9, while entries 10 to 255 keep the values of the full file.
TEST_F(AltsTest, ShortFileSetsTheWeightsItReaches) {
  std::string full = dir.file("full.alt");
  std::string shorter = dir.file("short.alt");
  common::testing::write_file(full, altseq(0xAC, 256, 0));
  common::testing::write_file(shorter, altseq(0xAC, 10, 100));
  ASSERT_EQ(parse("ALTS(" + full + ") ALTS(" + shorter + ")"), 0);
  EXPECT_EQ(e().alt_weights[0], 100);
  EXPECT_EQ(e().alt_weights[9], 109);
  EXPECT_EQ(e().alt_weights[10], 10);
  EXPECT_EQ(e().alt_weights[255], 255);
}

// A wrong marker, an empty file, a failed read, a failed open and an overlong name all give the
// same status. The handle count shows that a file refused after it was opened is still closed.
TEST_F(AltsTest, RefusedFiles) {
  std::string bad = dir.file("bad.alt");
  common::testing::write_file(bad, altseq(0xAB, 256, 0));
  EXPECT_EQ(parse("ALTS(" + bad + ")"), argument_status(55));
  EXPECT_EQ(services.open_handles(), 0);

  std::string empty = dir.file("empty.alt");
  common::testing::write_file(empty, "");
  EXPECT_EQ(parse("ALTS(" + empty + ")"), argument_status(55));

  std::string good = dir.file("good.alt");
  common::testing::write_file(good, altseq(0xAC, 256, 0));
  services.fail(testing::Op::read, 1, "good.alt");
  EXPECT_EQ(parse("ALTS(" + good + ")"), argument_status(55));
  EXPECT_EQ(services.open_handles(), 0);
  // The read fault was used up by the parse above, so this one meets only the failing open.
  services.fail(testing::Op::open_read, 1, "good.alt");
  EXPECT_EQ(parse("ALTS(" + good + ")"), argument_status(55));

  // A name longer than 263 characters is refused before anything is opened.
  int opens = services.calls(testing::Op::open_read);
  EXPECT_EQ(parse("ALTS(" + std::string(264, 'n') + ")"), argument_status(55));
  EXPECT_EQ(services.calls(testing::Op::open_read), opens);
  // 263 characters pass the length check and reach the open. The file does not exist, so the
  // status is the same, and only the call count tells the two cases apart.
  EXPECT_EQ(parse("ALTS(" + std::string(263, 'n') + ")"), argument_status(55));
  EXPECT_EQ(services.calls(testing::Op::open_read), opens + 1);
}

}  // namespace
}  // namespace engine
