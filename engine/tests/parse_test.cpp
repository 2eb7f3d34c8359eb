// The word tables, the parse loop, and the status of a table of control texts
// at both engine levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_fixture.h"

namespace engine {
namespace {

// Checks the control language in three ways: the word tables byte by byte, single words through
// the engine's own lookup, and whole control texts through a parse at both engine levels, where
// the status and the filled fields are compared with expectations. The lookup helper sets the
// engine's current token by hand instead of parsing, so an engine must have been made with
// prepare() first. The parse tests go through the fixture, which builds a new engine for each
// text, while the random test at the end drives one engine per level itself and resets it before
// each text.
class ParseTest : public ParseFixture {
 protected:
  // The index lookup_keyword finds for word in the table, or -1.
  int lookup(const WordTable& table, const std::string& word) {
    // The token below is a raw pointer, so the word is first copied into a member. The cases pass
    // string literals, and the std::string made from each one is gone when lookup returns, whereas
    // word_ stays valid until the next lookup.
    word_ = word;
    e().token = reinterpret_cast<const uint8_t*>(word_.data());
    e().token_length = static_cast<uint16_t>(word_.size());
    // entry_index is read only after a successful lookup; a failed one is reported as -1, whatever
    // the field holds then.
    return e().lookup_in(table) ? e().entry_index : -1;
  }

  std::string word_;
};

// Every word table: its entry size, its entries (minimum and padded name) in
// order, and the 0xFF end where the next entry would start.
TEST_F(ParseTest, WordTablesHaveTheOneLayout) {
  // One table and what it must contain. Each entry is written as its minimum abbreviation length
  // followed by the stored name with its padding blanks, so "3SUM " means at least three letters
  // of a four-character name.
  struct Expected {
    const WordTable* table;
    int entry_size;
    std::vector<std::string> entries;  // minimum digit followed by the stored name
  };
  const WordTables& l = kLaterWordTables;
  const WordTables& r = kEarlierWordTables;
  std::vector<std::string> keywords = {
      "2ADDR", "1BYPA", "4CORE", "2DELI", "1FILE", "2INCL", "1KEYO", "1LIMI", "1MERG", "2OMIT",
      "4OUTR", "1PAUS", "1RECO", "1SORT", "1WORK", "2ALTS", "2EQUA", "4DUPO", "4DUPE", "4DUPI",
      "4ORIG", "2APOS", "3SUM ", "1LAST", "4APPE", "4OVER", "2OPEN", "4NOYI", "3VERB"};
  // The earlier level has only the first 24 keywords, ADDR to LAST. The five that follow, APPE,
  // OVER, OPEN, NOYI and VERB, are unknown there. Since the two lists share their order, the KW_
  // indexes hold for both.
  std::vector<std::string> earlier_keywords(keywords.begin(), keywords.begin() + 24);
  // APOS needs all four letters at the earlier level and two at the later one, which is why "AP"
  // and "APO" give 201 for the earlier level in the status table below.
  earlier_keywords[KW_APOS] = "4APOS";
  std::vector<std::string> formats = {"3FIX", "2FE ", "3TXT", "2VS ", "2BT ", "2RV ", "3CVS", "3PRE", "2GP ", "2DB3"};
  std::vector<std::string> key_types = {"1CHA", "3ALP", "2SU ", "3SLI", "1NUM", "3STI", "3STS",
                                        "1ZD ", "1T  ", "1INT", "1PD ", "2BIN", "3ALT", "1E  ",
                                        "1W  ", "2SP ", "2DP ", "1FI ", "1FL "};
  std::vector<std::string> earlier_key_types = key_types;
  // BIN needs three letters at the earlier level, so "BI" is a key type only at the later one.
  earlier_key_types[KEY_BIN] = "3BIN";
  std::vector<std::string> sum_types = {"1ZD ", "2BIN", "1INT", "1PD ", "1EEE", "2FL ", "1WOR", "2FIX", "1NUM"};
  std::vector<std::string> outr = {"4XXXX", "4RECL", "3RRN ", "3RBA ", "4CRLF", "4BT-R", "4HL-R", "4DUPC", "4ARRN"};
  std::vector<std::string> operators = {"2CO", "2EQ", "2NE", "2GT", "2GE", "2LT", "2LE"};
  std::vector<std::string> connectors = {"3XXX", "1AND", "1OR "};
  Expected expected[] = {
      {&l.keywords, 5, keywords},
      {&r.keywords, 5, earlier_keywords},
      {&l.formats, 4, formats},
      {&r.formats, 4, std::vector<std::string>(formats.begin(), formats.begin() + 8)},
      {&l.key_types, 4, key_types},
      {&r.key_types, 4, earlier_key_types},
      {&l.sum_types, 4, sum_types},
      {&r.sum_types, 4, std::vector<std::string>(sum_types.begin(), sum_types.begin() + 8)},
      {&l.outr_items, 5, outr},
      {&r.outr_items, 5, outr},
      {&l.operators, 3, operators},
      {&l.connectors, 4, connectors},
      {&l.sort_order, 2, {"1A", "1D"}},
      {&l.bypa_mode, 2, {"1D", "1R"}},
      {&l.rrn_option, 4, {"3RRN"}},
  };
  // The formats and sum types of the earlier level are checked as the first eight entries of the
  // later lists: it lacks GP and DB3, and the sum type NUM. The last five tables are checked for
  // the later level alone.
  for (const Expected& x : expected) {
    const uint8_t* b = x.table->bytes;
    // A wrong entry size would put every following offset in the wrong place, so the test stops
    // here instead of reporting a mismatch for each entry.
    ASSERT_EQ(b[0], x.entry_size);
    size_t k = 0;
    for (; k < x.entries.size(); ++k) {
      // Byte 0 holds the entry size, so entry k starts at 1 + k * size. With 5-byte keyword
      // entries, SORT at index 13 starts at byte 66.
      const uint8_t* entry = b + 1 + k * x.entry_size;
      // The minimum is stored as a number, not as a digit character, so it is converted to text
      // before the name is appended. The name is taken at its full width, blanks included, because
      // the padding takes part in the lookup.
      std::string got = std::to_string(entry[0]) + std::string(reinterpret_cast<const char*>(entry + 1), x.entry_size - 1);
      EXPECT_EQ(got, x.entries[k]) << "entry " << k;
    }
    // k has stopped just past the last expected entry. For the 29 later keywords the end mark must
    // be at byte 1 + 29 * 5 = 146, for the 24 earlier ones at 121; an extra or a missing entry
    // fails here.
    EXPECT_EQ(b[1 + k * x.entry_size], 0xFF) << x.entries[0];
  }
}

// Table order and minimum lengths together settle an ambiguous word. "S" finds SORT because SUM
// needs three letters, and "AP" finds APOS because APPE needs four. Letters past the stored width
// are ignored, so "OUTREC" is OUTR, but padding blanks count: "SUMS" fails against "SUM " and
// "FEX" against "FE ". Case does not matter.
TEST_F(ParseTest, AbbreviationsSelectTheFirstEntryThatAgrees) {
  prepare("");
  const WordTables& t = kLaterWordTables;
  struct Case {
    const WordTable* table;
    const char* word;
    int index;
  } cases[] = {
      {&t.keywords, "S", KW_SORT},     {&t.keywords, "L", KW_LIMI},     {&t.keywords, "AP", KW_APOS},
      {&t.keywords, "OUTREC", KW_OUTR}, {&t.keywords, "sorted", KW_SORT}, {&t.keywords, "D", -1},
      {&t.keywords, "A", -1},          {&t.keywords, "O", -1},          {&t.keywords, "SU", -1},
      {&t.keywords, "SUMS", -1},       {&t.keywords, "SUM", KW_SUM},    {&t.keywords, "OUT", -1},
      {&t.keywords, "OP", KW_OPEN},    {&t.keywords, "INC", KW_INCL},   {&t.keywords, "OM", KW_OMIT},
      {&t.key_types, "F", KEY_FI},     {&t.key_types, "E", KEY_E},      {&t.key_types, "W", KEY_W},
      {&t.key_types, "T", KEY_T},      {&t.key_types, "Z", KEY_ZD},     {&t.key_types, "P", KEY_PD},
      {&t.key_types, "I", KEY_INT},    {&t.key_types, "N", KEY_NUM},    {&t.key_types, "C", KEY_CHA},
      {&t.key_types, "AL", -1},        {&t.key_types, "ALT", KEY_ALT},  {&t.key_types, "CHAR", KEY_CHA},
      {&t.key_types, "BI", KEY_BIN},   {&t.formats, "FEX", -1},         {&t.formats, "FIXED", FORMAT_FIX},
      {&t.connectors, "ORX", -1},      {&t.connectors, "A", CONNECTOR_AND}, {&t.connectors, "XX", -1},
      {&t.sum_types, "F", -1},         {&t.sum_types, "FI", SUM_FIX},   {&t.sum_types, "FL", SUM_FL},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(*c.table, c.word), c.index) << c.word;
}

// At this level extra letters are ignored for keywords only: "SORTED" is still SORT, but "CHAR"
// and "FIXED" are refused although the later level takes both. Abbreviations down to the minimum
// still work in the other tables, as "CH" shows.
TEST_F(ParseTest, EarlierLevelComparesWholeWordsOutsideTheKeywordTable) {
  prepare("", kEarlierDos);
  const WordTables& t = kEarlierWordTables;
  struct Case {
    const WordTable* table;
    const char* word;
    int index;
  } cases[] = {
      {&t.keywords, "SORTED", KW_SORT}, {&t.keywords, "AP", -1},      {&t.keywords, "APOS", KW_APOS},
      {&t.keywords, "APPE", -1},        {&t.keywords, "VERB", -1},    {&t.key_types, "CHAR", -1},
      {&t.key_types, "CH", KEY_CHA},    {&t.key_types, "BI", -1},     {&t.key_types, "BIN", KEY_BIN},
      {&t.formats, "FIXED", -1},        {&t.formats, "GP", -1},       {&t.formats, "DB3", -1},
      {&t.sum_types, "NUM", -1},        {&t.sum_types, "N", -1},      {&t.connectors, "ANDY", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(*c.table, c.word), c.index) << c.word;
}

// The backbone: control texts and the status each level reports for them.
struct StatusCase {
  // A plain C string, so a case cannot contain a NUL byte: the text would end there.
  // NulByteSeparatesTokens covers that byte with a counted string instead.
  const char* text;
  uint16_t later;
  uint16_t earlier;
};

// The arguments of a list are checked in order, so a text cut short reports the argument it lacks.
// For SORT these are the position (202), length (203), type (204) and order (209): "SORT(1,5"
// gives 204. Where the two columns differ, the levels differ in their words or rules, as with
// "SORT(1,5,BI,A)". The order of statements matters as well: FILE(TXT) before FILE(VS) is
// accepted, but the reverse is a conflict.
const StatusCase kStatusCases[] = {
    // The parse loop.
    {"", 0, 0},
    {"sort(1,5,cha,a)", 0, 0},
    {"SORTXYZ(1,5,CHA,A)", 0, 0},
    {"S(1,5,CHA,A) M(1,5,CHA,A) L(5) LAST(5) P", 0, 0},
    {"SUMS(1,2,ZD)", 201, 201},
    {"SU", 201, 201},
    {"D", 201, 201},
    {"DUP", 201, 201},
    {"CORE(1) COR(600)", 201, 201},
    {"AP", 0, 201},
    {"APO", 0, 201},
    {"APPE", 0, 201},
    {"OVER", 0, 201},
    {"OV", 201, 201},
    {"OPEN(64)", 0, 201},
    {"OP(64)", 0, 201},
    {"NOYI", 0, 201},
    {"VERB", 0, 201},
    {"VER", 0, 201},
    {"VE", 201, 201},
    {"[any comment] SORT(1,5,CHA,A)", 0, 0},
    {"SORT(1,5,CHA,A) [unclosed BOGUS", 0, 0},
    {"SORT(1,5,CHA,A) \x1A BOGUS", 0, 0},
    {"\x1A" "BOGUS", 0, 0},
    {"BOGUS \x1A", 201, 201},
    {"PAUS \"SORT", 0, 0},  // an unclosed quote ends the statements
    {"SORT(1,5,CHA,A)OUTR(1,10)", 0, 0},
    {"PAUS \r\n EQUA", 0, 201},  // the earlier level has no CR delimiter
    // ADDR and KEYO.
    {"ADDR", 0, 0},
    {"ADDR(RRN)", 0, 0},
    {"ADDR(", 10001, 10001},
    {"ADDR(XYZ)", 10001, 10001},
    {"ADDR(RR)", 10001, 10001},
    {"ADDR(RRNX)", 0, 10001},
    {"KEYO(RRN)", 0, 0},
    {"KEYO(", 10004, 10004},
    {"KEYO(RBA)", 10004, 10004},
    // BYPA.
    {"BYPA", 0, 0},
    {"BYPA(100,R)", 0, 0},
    {"BYPA(100,D)", 0, 0},
    {"BYPA(", 10002, 10002},
    {"BYPA(100", 10002, 10002},
    {"BYPA(100,X)", 10002, 10002},
    {"BYPA(100) DUPO", 0, 10002},            // later: DUPO is taken as the mode D
    {"BYPA(100) SORT(1,5,CHA,A)", 10002, 10002},
    {"BYPA(100) RECO(80)", 201, 10002},      // later: RECO is the mode R, then 80 is no keyword
    // CORE and DELI.
    {"CORE", 10051, 10051},
    {"CORE(", 10051, 10051},
    {"CORE\n(600)", 10051, 10051},
    {"CORE(600)", 0, 0},
    {"DELI", 0, 0},
    {"DELI(", 10052, 10052},
    {"DELI(59)", 0, 0},
    // FILE.
    {"FILE", 10033, 10033},
    {"FILE(XYZ)", 10033, 10033},
    {"FILE(FEX)", 10033, 10033},
    {"FILE(F,80)", 10033, 10033},
    {"FILE(FIX,80)", 0, 0},
    {"FILE(FIXED,80)", 0, 10033},
    {"FILE(FIX)", 10011, 10011},
    {"FILE(FIX,0)", 10011, 10011},
    {"FILE(FIX,80) FILE(TXT)", 10011, 10011},
    {"FILE(PRE,100)", 0, 0},
    {"FILE(PRE)", 10011, 10011},
    {"FILE(FE)", STATUS_INCOMPATIBLE_OPTIONS, STATUS_INCOMPATIBLE_OPTIONS},
    {"FILE(FE) RECO(80)", 0, 0},
    {"FILE(FE,26) RECO(80)", 0, 0},
    {"FILE(FE,0) RECO(80)", 10012, 10012},
    {"FILE(FE,", 10012, 10012},
    {"FILE(BT)", 10015, 10015},
    {"FILE(TXT) FILE(VS) FILE(RV)", conflict_status(FLAG_VS, FLAG_RV), conflict_status(FLAG_VS, FLAG_RV)},
    {"FILE(CVS)", 0, 0},
    {"FILE(DB3)", 0, 10033},
    {"FILE(GP,(13,10),(26))", 0, 10033},
    {"FILE(GP,(13),())", 0, 10033},
    {"FILE(GP,(),(26))", 10019, 10033},
    {"FILE(GP,13)", 10019, 10033},
    {"FILE(GP,(13,10)", 10019, 10033},
    {"FILE(GP,(13,10),(26", 10019, 10033},
    // INCL and OMIT (the condition lists have their own tests).
    {"INCL", 10003, 10003},
    {"INCL(", 10003, 10003},
    {"OMIT(", 10006, 10006},
    {"APOS INCL(1,2,CHA,EQ,'NY')", 0, 0},
    {"APOS INCL(1,2,CHA,EQ,NY)", 202, 0},
    {"APOS INCL(1,10,CHA,EQ,21,10)", 0, 208},
    {"APOS INCL(#2,CHA,EQ,#5)", 0, 0},
    {"APOS INCL(1,2,CHA,EQ,0,1)", 202, 208},
    {"APOS INCL(1,2,CHA,EQ,5", 203, 206},
    {"APOS INCL(0,1,CHA,EQ,'A')", 202, 202},
    {"APOS INCL(#0,CHA,EQ,'A')", 202, 202},
    {"INCL(1", 203, 203},
    {"INCL(1,1", 204, 204},
    {"INCL(1,1,XYZ,EQ,'A')", 204, 204},
    {"APOS INCL(1,2,CHAR,EQ,'AB')", 0, 204},
    {"INCL(1,1,CHA", 205, 205},
    {"INCL(1,1,CHA,XX,'A')", 205, 205},
    {"APOS INCL(1,2,CHA,EQUAL,'AB')", 0, 205},
    {"APOS INCL(1,5,NUM,CO,'12')", 205, 205},
    {"APOS INCL(1,5,ALP,CO,'A*C')", 0, 0},
    {"INCL(1,1,CHA,EQ", 207, 207},
    {"APOS INCL(1,5,ZD,EQ,'12345')", 207, 207},
    {"APOS INCL(1,5,ZD,EQ,'&HF1F2F3F4C5')", 0, 0},
    {"APOS INCL(1,1,CHA,EQ,'&H4')", 207, 207},
    {"APOS INCL(1,1,CHA,EQ,'&HZZ')", 207, 207},
    {"APOS INCL(1,3,CHA,EQ,'&EABC')", 0, 0},
    {"APOS INCL(1,3,ZD,EQ,'&EABC')", 0, 207},  // no "&E" at the earlier level: ZD refuses the text
    {"APOS INCL(1,3,INT,EQ,'5')", 207, 207},
    {"APOS INCL(1,2,BIN,EQ,'258')", 0, 0},
    {"APOS INCL(1,2,SP,EQ,'AB')", 0, 0},
    {"APOS INCL(1,2,SU,EQ,'AB')", 207, 207},
    {"APOS INCL(1,1,CHA,EQ,'A'", 206, 206},
    {"APOS INCL(1,1,CHA,EQ,'A'))", 10003, 10003},
    {"APOS OMIT(1,1,CHA,EQ,'A'))", 10006, 10006},
    {"APOS INCL(1,1,CHA,EQ,'A') OMIT(1,1,CHA,EQ,'A'))", 10003, 10003},
    {"APOS OMIT((1,1,CHA,EQ,'A') SORT(1,5,CHA,A)", 208, 208},
    {"APOS INCL 1,1,CHA,EQ,'A')", 10003, 10003},
    {"APOS INCL 1,1,CHA,EQ,'A' SORT(1,5,CHA,A)", 208, 208},
    {"APOS INCL(1,1,CHA,EQ,'A',XOR,1,1,CHA,EQ,'B')", 208, 208},
    {"APOS INCL(1,1,CHA,EQ,'A',ORX,1,1,CHA,EQ,'B')", 208, 208},
    {"APOS INCL(1,1,CHA,EQ,'A',ANDY,1,1,CHA,EQ,'B')", 0, 208},
    {"APOS INCL(1,1,CHA,EQ,'A',XXX,1,1,CHA,EQ,'B')", 10003, 10003},
    {"APOS INCL(1,1,CHA,EQ,'A',OR", 10003, 10003},
    // LIMI, LAST, ORIG, OPEN.
    {"LIMI", 10005, 10005},
    {"LIMI(", 10005, 10005},
    {"LIMI(0)", 10005, 10005},
    {"LAST(0)", 10005, 10005},
    {"LIMI(10)", 0, 0},
    {"ORIG", 10057, 10057},
    {"ORIG(0)", 10057, 10057},
    {"ORIG(5)", 0, 0},
    {"OPEN", 10058, 201},
    {"OPEN(", 10058, 201},
    // SORT and MERG.
    {"SORT", 10010, 10010},
    {"SORT(", 10010, 10010},
    {"SORT 1,10,CHA,A)", 0, 0},
    {"SORT(0,5,CHA,A)", 202, 202},
    {"SORT(X,5,CHA,A)", 202, 202},
    {"SORT(#0,CHA,A)", 202, 202},
    {"SORT(#2,CHA,A)", 0, 0},
    {"SORT(1", 203, 203},
    {"SORT(1,0,CHA,A)", 203, 203},
    {"SORT(5,Z,CHA,D)", 0, 203},
    {"SORT(1,5", 204, 204},
    {"SORT(1,5,XYZ,A)", 204, 204},
    {"SORT(1,5,BI,A)", 0, 204},
    {"SORT(1,5,F,A)", 0, 0},
    {"SORT(1,5,CHA", 209, 209},
    {"SORT(1,5,CHA,X)", 209, 209},
    {"SORT(1,5,CHA,ASC)", 0, 209},
    {"SORT(1,5,CHA,A,2", 203, 203},
    {"SORT(1,5,ALT,A)", 242, 242},
    {"MERG(1,5,CHA,A)", 0, 0},
    // OUTR.
    {"OUTR", 10007, 10007},
    {"OUTR\n(1,10)", 10007, 10007},
    {"OUTR (1,10)", 0, 0},
    {"OUTR(", 206, 206},
    {"OUTR(1", 206, 206},
    {"OUTR(1,0)", 10007, 10007},
    {"OUTR(1,E)", 0, 0},
    {"OUTR(XXXX)", 323, 323},
    {"OUTR(DUPC(5))", 0, 0},
    {"OUTR(DUPC(5", 323, 323},
    {"OUTR(DUPC(", 323, 323},
    {"OUTR(1,10,RRN,RBA,RECL,CRLF,BT-R,HL-R,DUPC,ARRN)", 0, 0},
    {"APOS OUTR('ABCDEFGHIJKLMNOPQRSTU')", 207, 207},
    {"APOS OUTR('ABCDEFGHIJKLMNOPQRST')", 0, 207},
    {"APOS OUTR('ABCDEFGHIJKLMNOP')", 0, 207},
    {"APOS OUTR('ABCDEFGHIJKLMNO')", 0, 0},
    {"APOS OUTR('&H0D0')", 207, 207},
    {"APOS OUTR('&H0D0A')", 0, 0},
    // RECO, WORK, ALTS.
    {"RECO", 10009, 10009},
    {"RECO(", 10009, 10009},
    {"RECO(0)", 10009, 10009},  // records of no bytes: refused at validation
    {"RECO(80)", 0, 0},
    {"WORK", 10054, 10054},
    {"WORK(", 10054, 10054},
    {"WORK(C:\\TEMP)", 10054, 10054},
    {"WORK(C:\\TEMP\\)", 0, 0},
    {"WORK(D:)", 0, 0},
    {"WORK(/tmp/)", 0, 0},
    {"APOS WORK('')", 10054, 10054},
    {"ALTS", 10055, 10055},
    {"ALTS(", 10055, 10055},
    {"ALTS(no-such-file.alt)", 10055, 10055},
    // DUPO, DUPE, DUPI, SUM.
    {"DUPO", 0, 0},
    {"DUPE(1,5) DUPI(1,5)", 0, 0},
    {"DUPO(", 10056, 10056},
    {"DUPO(0,5)", 202, 202},
    {"DUPO(#0)", 202, 202},
    {"DUPO(1", 203, 203},
    {"DUPO(1,0)", 203, 203},
    {"DUPO(B3000,1,10,#3,41,E)", 0, 0},
    {"SORT(1,5,CHA,A) SUM", 0, 0},
    {"SORT(1,5,CHA,A) SUM()", 0, 0},
    {"SORT(1,5,CHA,A) SUM(21,5,ZD,31,4,BIN)", 0, 0},
    {"SORT(1,5,CHA,A) SUM(1,5,NUM)", 0, 204},
    {"SORT(1,5,CHA,A) SUM(#2,5,ZD)", 202, 202},
    {"SUM(", 10062, 10062},
    {"SUM(0,5,ZD)", 202, 202},
    {"SUM(1", 203, 203},
    {"SUM(1,0,ZD)", 203, 203},
    {"SUM(1,5", 204, 204},
    {"SUM(1,5,XX)", 204, 204},
    {"SUM", 257, 257},
    {"SORT(1,5,CHA,A) SUM DUPO", STATUS_INCOMPATIBLE_OPTIONS, STATUS_INCOMPATIBLE_OPTIONS},
    // Keyword conflicts.
    {"APOS INCL(1,1,CHA,EQ,'A') OMIT(1,1,CHA,EQ,'A')", 10306, 10306},
    {"ADDR KEYO OUTR(1,10)", conflict_status(FLAG_ADDR, FLAG_KEYO), conflict_status(FLAG_ADDR, FLAG_KEYO)},
    {"FILE(VS) FILE(CVS)", conflict_status(FLAG_VS, FLAG_CVS), conflict_status(FLAG_VS, FLAG_CVS)},
    {"FILE(VS) FILE(TXT)", conflict_status(FLAG_TXT, FLAG_VS), conflict_status(FLAG_TXT, FLAG_VS)},
    {"FILE(TXT) FILE(VS)", 0, 0},
    {"FILE(TXT) RECO(100)", 0, 0},
    {"RECO(100) FILE(TXT)", conflict_status(FLAG_RECO, FLAG_TXT), conflict_status(FLAG_RECO, FLAG_TXT)},
    {"RECO(80) FILE(PRE,80)", conflict_status(FLAG_RECO, FLAG_PRE), conflict_status(FLAG_RECO, FLAG_PRE)},
    {"ADDR FILE(RV)", conflict_status(FLAG_ADDR, FLAG_RV), 0},
    {"OUTR(1,10) FILE(CVS)", conflict_status(FLAG_OUTR, FLAG_CVS), 0},
    {"BYPA(10,D) FILE(CVS)", conflict_status(FLAG_BYPA, FLAG_CVS), 0},
    {"FILE(FE) APOS INCL(1,1,CHA,EQ,'A') OMIT(1,1,CHA,EQ,'A')", 10306, 10306},
};

TEST_F(ParseTest, StatusOfEachControlText) {
  for (const StatusCase& c : kStatusCases) {
    // Each parse builds its own engine, so no case can inherit given keywords, conflicts or table
    // entries from the one before. EXPECT keeps the loop going, and the level and the text in the
    // message identify the failing row.
    EXPECT_EQ(parse(c.text, kLaterDos), c.later) << "later level: " << c.text;
    EXPECT_EQ(parse(c.text, kEarlierDos), c.earlier) << "earlier level: " << c.text;
  }
}

// Lists of exactly the table size are accepted; one entry more gives 206.
TEST_F(ParseTest, TablesHoldTwentyEntries) {
  // A text is the head, the item repeated with commas between, and the tail. The SUM case starts
  // with a SORT because SUM without one is refused with 257, which would hide the limit being
  // tested.
  struct Case {
    std::string head, item, tail;
  } cases[] = {
      {"SORT(", "1,5,CHA,A", ")"},
      {"OUTR(", "1,5", ")"},
      {"DUPO(", "1,5", ")"},
      {"SORT(1,5,CHA,A) SUM(", "1,5,ZD", ")"},
  };
  for (const Case& c : cases) {
    for (EngineVariant v : {kLaterDos, kEarlierDos}) {
      // The limit counts entries, not arguments: twenty sort keys are eighty arguments and still
      // fit. Testing 20 and 21 together pins the boundary from both sides, at both levels.
      EXPECT_EQ(parse(c.head + repeat(c.item, 20) + c.tail, v), 0) << c.head;
      EXPECT_EQ(parse(c.head + repeat(c.item, 21) + c.tail, v), STATUS_TOO_MANY_ENTRIES) << c.head;
    }
  }
}

TEST_F(ParseTest, WorkDirectoryHoldsFortyNineCharacters) {
  // 48 letters and the slash make 49 characters. The slash has to stay at the end, because a
  // directory without a closing separator is refused with the same status; only then does the
  // 50-character name below fail for its length alone.
  std::string dir49 = std::string(48, 'd') + "/";
  EXPECT_EQ(parse("WORK(" + dir49 + ")"), 0);
  EXPECT_STREQ(e().work_directory, dir49.c_str());
  EXPECT_EQ(parse("WORK(d" + dir49 + ")"), argument_status(54));
}

TEST_F(ParseTest, NulByteSeparatesTokens) {
  // The length is given because a std::string made from the literal alone would stop at the NUL.
  // The 21 bytes are 15 for the SORT statement, the NUL, 4 for PAUS and the literal's own
  // terminating NUL, so the text also ends in a separator.
  EXPECT_EQ(parse(std::string("SORT(1,5,CHA,A)\0PAUS", 21)), 0);
  EXPECT_EQ(e().given[GIVEN_PAUS], 1);
  EXPECT_EQ(e().keys.count, 1);
}

TEST_F(ParseTest, CtrlZEndsTheStatements) {
  // The literal is split after \x1A because E is a hexadecimal digit and would otherwise become
  // part of the escape. BOGUS would give 201 if it were read, so status 0 shows that the parse
  // stopped, and the unset EQUA shows where.
  EXPECT_EQ(parse("PAUS \x1A" "EQUA BOGUS"), 0);
  EXPECT_EQ(e().given[GIVEN_PAUS], 1);
  EXPECT_EQ(e().given[GIVEN_EQUA], 0);
}

TEST_F(ParseTest, ApostropheQuotesOnceAposIsGiven) {
  // Before APOS the apostrophe is an ordinary character of a token.
  EXPECT_EQ(parse("INCL(1,8,CHA,EQ,'NEW YORK')"), 202);
  // The double quote works without APOS and keeps the blank inside the value: 3 letters, the blank
  // and 4 letters make the length of 8 checked next.
  EXPECT_EQ(parse("INCL(1,8,CHA,EQ,\"NEW YORK\")"), 0);
  EXPECT_EQ(e().conditions.entries[0].value_length, 8);
  EXPECT_EQ(parse("APOS INCL(1,8,CHA,EQ,'NEW YORK')"), 0);
  // The comparison as a C string also requires a NUL after the last character of the stored value.
  EXPECT_STREQ(reinterpret_cast<const char*>(e().conditions.entries[0].value), "NEW YORK");
  EXPECT_EQ(e().quote_character, '\'');
}

// The parse reads nothing beyond the given length, whatever follows in memory.
TEST_F(ParseTest, CountedTextEndsAtItsLength) {
  std::string buffer = "SORT(1,5,CHA,A) BOGUS";
  prepare(buffer);
  // The first 16 characters are the SORT statement and one blank, so BOGUS starts right after the
  // counted text and reading on would give 201. The length is cut between prepare() and run(),
  // since prepare() sets it to the whole string.
  e().control_length = 16;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(e().keys.count, 1);
}

TEST_F(ParseTest, FirstErrorEndsTheParse) {
  // Each text holds two errors, and the status must be that of the first one. Statements before
  // the error stay recorded, here PAUS, while SORT after it leaves no trace in the conflict flags.
  EXPECT_EQ(parse("SORT(0,5,CHA,A) BOGUS"), STATUS_BAD_POSITION);
  EXPECT_EQ(parse("PAUS BOGUS SORT(0,5,CHA,A)"), STATUS_BAD_KEYWORD);
  EXPECT_EQ(e().given[GIVEN_PAUS], 1);
  EXPECT_EQ(e().conflict[FLAG_SORT], 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Token soup from the language's own words: whatever the text, the parse
// reads only inside it (the text sits in a buffer of exactly its size) and
// writes only inside the tables.
TEST(ParseSoup, StaysInsideTextAndTables) {
  // Parentheses and commas are listed twice so that they are drawn more often and more lists get
  // opened and continued. Other entries sit at limits: 70000 does not fit 16 bits, #0 is no valid
  // field, and the 26-letter word is longer than the 20 characters an OUTR literal may have.
  static const char* const kWords[] = {
      "SORT", "MERG", "OUTR", "INCL", "OMIT", "DUPO", "SUM", "FILE", "BYPA", "KEYO", "ADDR", "APOS", "WORK",
      "CORE", "DELI", "LIMI", "ORIG", "OPEN", "RECO", "ALTS", "(", ")", "(", ")", ",", ",", " ", "'", "\"",
      "[", "]", "1", "5", "0", "70000", "#3", "#0", "B100", "Z", "E", "&H", "&H4", "&E", "CHA", "ALT", "BIN",
      "ZD", "FL", "EQ", "CO", "AND", "OR", "XXX", "A", "D", "R", "RRN", "DUPC", "CRLF", "XXXX", "FIX", "FE",
      "GP", "TXT", "\x1A", "" /* a NUL byte */, "\r\n", "\t", "+", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  };
  testing::FaultInjectingServices services;
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so a failing text comes back on every run. The unsigned
  // product wraps modulo 2^32, and the result is taken from bits 16 to 30 because the low bits of
  // such a generator repeat after short periods. The first value is 21468.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (EngineVariant variant : {kLaterDos, kEarlierDos}) {
    // One engine serves all 3000 texts of a level, unlike in the fixture. A round therefore also
    // depends on reset_engine_state clearing what the previous text, often broken off by an error,
    // left in the tables.
    Engine e{services, variant};
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      // Between 1 and 60 words, so no text is empty. The first draw, 21468 % 60 = 48, gives 49
      // words.
      int words = 1 + static_cast<int>(next() % 60);
      for (int w = 0; w < words; ++w) {
        const char* word = kWords[next() % std::size(kWords)];
        if (word[0] == 0) text.push_back('\0');
        else text += word;
      }
      // A std::string keeps a NUL after its last character, which would hide a read one byte too
      // far. This allocation ends exactly with the text, so a memory checker such as
      // AddressSanitizer can report such a read.
      auto buffer = std::make_unique<uint8_t[]>(text.size());
      std::copy(text.begin(), text.end(), buffer.get());
      // The engine keeps only the pointer, and the buffer is freed when the round ends. Text and
      // length are therefore set anew in every round, before the reset, in the same order as in
      // prepare().
      e.control_text = buffer.get();
      e.control_length = static_cast<uint32_t>(text.size());
      e.reset_engine_state();
      bool ok = e.parse_control_statements();
      ASSERT_EQ(ok, e.status == 0) << text;
      // A count equal to the maximum is legal, since a full table is accepted. The counts are
      // checked after failed parses too, because an error in the middle of a list must not leave
      // one beyond its table.
      ASSERT_LE(e.keys.count, kMaxSortKeys);
      ASSERT_LE(e.outrec.count, kMaxOutrecItems);
      ASSERT_LE(e.dup_fields.count, kMaxDupFields);
      ASSERT_LE(e.sum_fields.count, kMaxSumFields);
      ASSERT_LE(e.conditions.count, kMaxConditions);
      ASSERT_LE(e.condition_stack_top, kConditionStackSize);
    }
  }
}

}  // namespace
}  // namespace engine
