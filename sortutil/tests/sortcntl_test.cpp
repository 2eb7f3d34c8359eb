// The SORTCNTL translation: a data set is written into the test's directory,
// read and translated step by step as the validation does it (through the
// real ABSEARCH, IMSNUM2 and IMSAAE), and the SortFieldText, ConditionText and
// messages it leaves are checked.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "line_files.h"
#include "pvltrix.h"
#include "utility_fixture.h"

namespace sortutil {
namespace {

// What an earlier pass left in the SortFieldText.
constexpr std::string_view kEarlierText = "KEPT)";

// GoogleTest builds a fresh fixture for each test, so a value carries over between passes only
// when one test calls translate more than once. Several tests below depend on exactly that.
class SortcntlTest : public testing::UtilityTest {
 protected:
  SortcntlTest() {
    utility().attach_file_areas();
    ProgramState& s = state();
    // With all fields blank before the two set_field calls, the message line starts blank too, and
    // message() returns "" until a pass writes one.
    std::fill(s.fields().begin(), s.fields().end(), ' ');
    s.character_set = 'A';
    set_field(recfm, "F");
    set_field(sortcntl_dsn, "SORTCNTL.TXT");
    // The blanks behind the five characters of "KEPT)" matter: sort_text() expects nothing but
    // blanks after the counted length, so leftovers of a longer text are noticed. A pass without a
    // complete key must leave "KEPT)" standing.
    s.sort_field_text.fill(' ');
    std::copy(kEarlierText.begin(), kEarlierText.end(), s.sort_field_text.begin());
    s.sort_field_text_length = static_cast<uint16_t>(kEarlierText.size());
  }

  // One validation pass over the data set: read it to its end, close it, and
  // emit again what a FORMAT= marked.
  void translate(const std::vector<std::string>& lines, char error_found = '0') {
    std::string content;
    // Each record ends in CR LF. An empty string in the list becomes a blank record, while an
    // empty list gives a file of zero bytes.
    for (const std::string& line : lines) content += line + "\r\n";
    common::testing::write_file(dir.file("SORTCNTL.TXT"), content);
    ProgramState& s = state();
    // The error flag starts again on each pass, by default at '0'. Passing '1' stands for a check
    // that failed before the data set was read.
    s.error_found = error_found;
    s.conditions_present = 0;
    // The conditions are cleared for each pass, but the SortFieldText with its length, the message
    // line and the operation letter are left alone. Tests with two passes rely on this, so do not
    // add those to the resets here.
    s.condition_text.fill(' ');
    s.dataset_missing = '0';
    s.read_done = '0';
    s.first_read = '1';
    s.cntl.reemit_sort_fields = false;
    s.cntl.reemit_conditions = false;
    // The loop ends after 1000 steps even if the reader does not reach the end, so a reader that
    // hangs shows up as a failed assertion and not as a stuck test run. A data set that needs more
    // steps would need a higher limit.
    int steps = 0;
    while (s.read_done != '1' && steps++ < 1000) utility().read_sortcntl_step();
    // A failed ASSERT returns from translate alone. The close and the second emission are then
    // skipped, but the calling test goes on with its own checks.
    ASSERT_EQ(s.read_done, '1') << "the reader did not come to the end";
    // Closing here lets a later translate in the same test write SORTCNTL.TXT again and have it
    // read from its first record.
    rt::rt_file_operation(rt::FILE_CLOSE, s.file);
    // This has to follow the whole read, because a FORMAT= may stand on a later statement than the
    // keys it completes: " SORT FIELDS=(1,6,A)" gets its C from a FORMAT=CH on the INCLUDE after
    // it.
    utility().reemit_after_read();
  }

  std::string sort_text() {
    const ProgramState& s = state();
    // The part beyond the length is checked on every call, so a shorter text written over a longer
    // one must also blank the old tail. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    std::string rest(s.sort_field_text.begin() + s.sort_field_text_length, s.sort_field_text.end());
    EXPECT_EQ(rest.find_first_not_of(' '), std::string::npos) << "characters after the text's end";
    return std::string(s.sort_field_text.data(), s.sort_field_text_length);
  }
  // The ConditionText's length counts one blank after its end.
  std::string condition_text() {
    const ProgramState& s = state();
    // Without this return a length of 0 would make both the index and the count below wrap round
    // to huge values.
    if (s.condition_text_length == 0) return "";
    EXPECT_EQ(s.condition_text[s.condition_text_length - 1], ' ');
    return std::string(s.condition_text.data(), s.condition_text_length - 1);
  }
  std::string message() {
    std::span<char> line = state().field(message_line);
    std::string text(line.begin(), line.end());
    // For a blank line find_last_not_of gives npos, and npos + 1 is 0, so the result is the empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// A test's name from its case's description.
template <typename C>
std::string case_name(const ::testing::TestParamInfo<C>& info) {
  // Works for any case type with a C string called name. GoogleTest takes only letters, digits and
  // underscores here, so "SUM NONE" becomes SUM_NONE. Names must be unique within one
  // instantiation: two descriptions that differ only in punctuation would collide.
  std::string name;
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// One row of the translation tables. The last two members have defaults, so a row names them only
// when it departs from fixed records or from character set 'A'.
struct Case {
  const char* name;
  std::vector<std::string> lines;
  std::string sort;        // the SortFieldText
  std::string conditions;  // the ConditionText ("" when none was built)
  // With 'V' the expected positions are 4 lower than typed, for keys and conditions alike: 5
  // becomes 00001 and 25 becomes 00021. A position of 3 lies within the first four bytes and stays
  // 00003.
  char recfm = 'F';
  // With 'A' a quoted value is expected as typed. With 'E' it is expected in EBCDIC, so 'NY'
  // becomes the bytes D5 E8.
  char character_set = 'A';
};

// Expected texts hold positions in five digits, lengths in three and the format as one letter, so
// 1,6,CH,A gives 00001,006,C,A. Higher digits fall away: 123456,1234 gives 23456,234. Rows that
// expect kEarlierText check that no key was stored. In the row translated again from the typed
// text, the value must still be D5 E8 after the second emission; converting the already converted
// bytes would give something else.
const Case kCases[] = {
    {"two keys", {" SORT FIELDS=(1,6,CH,A,10,4,PD,D)"}, "00001,006,C,A,00010,004,P,D)", ""},
    {"SUM after the keys",
     {" SORT FIELDS=(1,6,CH,A,10,4,PD,D)", " SUM FIELDS=(20,5,PD)"},
     "00001,006,C,A,00010,004,P,D) SUM(00020,005,P)",
     ""},
    {"SUM fields without format take FORMAT=",
     {" SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=(20,5,30,4),FORMAT=PD"},
     "00001,006,C,A) SUM(00020,005,P,00030,004,P)",
     ""},
    {"a SUM list going on in the next record",
     {" SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=(20,5,PD,", "            30,4,PD)"},
     "00001,006,C,A) SUM(00020,005,P,00030,004,P)",
     ""},
    {"SUM NONE", {" SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=NONE"}, "00001,006,C,A) SUM()", ""},
    {"MERGE with FORMAT=", {" MERGE FIELDS=(5,2,A),FORMAT=CH"}, "00005,002,C,A)", ""},
    {"FORMAT= after the list", {" SORT FIELDS=(1,6,A),FORMAT=CH"}, "00001,006,C,A)", ""},
    {"FORMAT= alone on the next record", {" SORT FIELDS=(1,6,A),", "              FORMAT=CH"}, "00001,006,C,A)", ""},
    {"a list going on in the next record",
     {" SORT FIELDS=(1,6,CH,A,", "              10,4,PD,D)"},
     "00001,006,C,A,00010,004,P,D)",
     ""},
    {"blank records inside a list",
     {" SORT FIELDS=(1,6,CH,A,", "", "  10,4,PD,D)"},
     "00001,006,C,A,00010,004,P,D)",
     ""},
    {"format letters", {" SORT FIELDS=(1,2,BI,A,3,4,ch,d)"}, "00001,002,C,A,00003,004,c,d)", ""},
    {"only the low digits of big numbers", {" SORT FIELDS=(123456,1234,CH,A)"}, "23456,234,C,A)", ""},
    {"RECFM V positions", {" SORT FIELDS=(5,4,CH,A)"}, "00001,004,C,A)", "", 'V'},
    {"RECFM V keeps positions inside the descriptor word", {" SORT FIELDS=(3,4,CH,A)"}, "00003,004,C,A)", "", 'V'},
    {"a later SORT statement replaces the first",
     {" SORT FIELDS=(1,6,CH,A)", " SORT FIELDS=(7,2,CH,D)"},
     "00007,002,C,D)",
     ""},
    {"comment", {"* SORT FIELDS=(1,6,CH,A)"}, std::string(kEarlierText), ""},
    {"lower case", {" sort fields=(1,6,ch,a)"}, std::string(kEarlierText), ""},
    {"SORT in column 1", {"SORT FIELDS=(1,6,CH,A)"}, std::string(kEarlierText), ""},
    {"no complete field", {" SORT FIELDS=(1,6"}, std::string(kEarlierText), ""},
    {"the field being read at the end is dropped", {" SORT FIELDS=(1,6,CH,A,10,4"}, "00001,006,C,A)", ""},
    {"SUM before any SORT follows the text as it stands",
     {" SUM FIELDS=(20,5,PD)"},
     std::string(kEarlierText) + " SUM(00020,005,P)",
     ""},
    {"INCLUDE", {" INCLUDE COND=(20,2,CH,EQ,'NY')"}, std::string(kEarlierText), "INC(00020,002,C,EQ,\"NY\")"},
    {"INCLUDE in EBCDIC",
     {" INCLUDE COND=(20,2,CH,EQ,'NY')"},
     std::string(kEarlierText),
     "INC(00020,002,C,EQ,\"\xD5\xE8\")",
     'F',
     'E'},
    {"C'..' value", {" INCLUDE COND=(1,3,CH,EQ,C'ABC')"}, std::string(kEarlierText), "INC(00001,003,C,EQ,\"ABC\")"},
    {"value with a blank and a comma",
     {" INCLUDE COND=(1,4,CH,EQ,'A, B')"},
     std::string(kEarlierText),
     "INC(00001,004,C,EQ,\"A, B\")"},
    {"OMIT with two parenthesised conditions",
     {" OMIT COND=((1,3,CH,EQ,'ABC'),OR,(5,2,CH,NE,'XY'))"},
     std::string(kEarlierText),
     "OM((00001,003,C,EQ,\"ABC\"),OR,(00005,002,C,NE,\"XY\"))"},
    {"connector at the end of a record",
     {" OMIT COND=((1,3,CH,EQ,'ABC'),OR,", "           (5,2,CH,NE,'XY'))"},
     std::string(kEarlierText),
     "OM((00001,003,C,EQ,\"ABC\"),OR,(00005,002,C,NE,\"XY\"))"},
    {"next condition beginning a record with one digit",
     {" INCLUDE COND=(1,1,CH,EQ,C'A',AND,", "               5,2,CH,EQ,C'BC')"},
     std::string(kEarlierText),
     "INC(00001,001,C,EQ,\"A\",AND,00005,002,C,EQ,\"BC\")"},
    {"a number broken by the end of a record",
     {" INCLUDE COND=(1", "0,2,CH,EQ,'AB')"},
     std::string(kEarlierText),
     "INC(00010,002,C,EQ,\"AB\")"},
    {"condition positions with RECFM V",
     {" INCLUDE COND=(25,2,CH,EQ,'NY')"},
     std::string(kEarlierText),
     "INC(00021,002,C,EQ,\"NY\")",
     'V'},
    {"only the last of INCLUDE and OMIT",
     {" INCLUDE COND=(1,1,CH,EQ,'A')", " OMIT COND=(2,1,CH,EQ,'B')"},
     std::string(kEarlierText),
     "OM(00002,001,C,EQ,\"B\")"},
    {"FORMAT= in INCLUDE emits the keys again",
     {" SORT FIELDS=(1,6,A)", " INCLUDE COND=(1,3,EQ,'A'),FORMAT=CH"},
     "00001,006,C,A)",
     "INC(00001,003,C,EQ,\"A\")"},
    {"the SUM part is kept when the keys are emitted again",
     {" SORT FIELDS=(1,6,A)", " SUM FIELDS=(20,5,PD)", " INCLUDE COND=(1,3,EQ,'A'),FORMAT=CH"},
     "00001,006,C,A) SUM(00020,005,P)",
     "INC(00001,003,C,EQ,\"A\")"},
    {"a value translated again from the typed text",
     {" INCLUDE COND=(20,2,CH,EQ,'NY')", " SORT FIELDS=(1,6,A),FORMAT=CH"},
     "00001,006,C,A)",
     "INC(00020,002,C,EQ,\"\xD5\xE8\")",
     'F',
     'E'},
    {"format ~~", {" INCLUDE COND=(1,2,EQ,'AB'),FORMAT=~~"}, std::string(kEarlierText), "INC(00001,002,&H,EQ,\"AB\")"},
    {"a list ending in a closing parenthesis and a comma",
     {" INCLUDE COND=(1,3,CH,EQ,'A'),"},
     std::string(kEarlierText),
     "INC(00001,003,C,EQ,\"A\")"},
    {"a list cut short after a connector",
     {" OMIT COND=((1,3,CH,EQ,'ABC'),OR,"},
     std::string(kEarlierText),
     "OM((00001,003,C,EQ,\"ABC\"),OR,"},
};

// The SortFieldText is the last SORT or MERGE statement's keys followed by
// the last SUM statement's part, whichever of them came first.
const Case kStatementOrders[] = {
    {"SUM NONE before SORT", {" SUM FIELDS=NONE", " SORT FIELDS=(1,3,CH,A)"}, "00001,003,C,A) SUM()", ""},
    {"SUM fields before SORT",
     {" SUM FIELDS=(20,5,PD)", " SORT FIELDS=(1,6,CH,A,10,4,PD,D)"},
     "00001,006,C,A,00010,004,P,D) SUM(00020,005,P)",
     ""},
    {"SUM before MERGE", {" SUM FIELDS=NONE", " MERGE FIELDS=(1,3,CH,A)"}, "00001,003,C,A) SUM()", ""},
    {"SORT, SUM, SORT keeps the SUM",
     {" SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=(20,5,PD)", " SORT FIELDS=(7,2,CH,D)"},
     "00007,002,C,D) SUM(00020,005,P)",
     ""},
    {"SUM, SORT, SORT keeps the SUM",
     {" SUM FIELDS=NONE", " SORT FIELDS=(1,6,CH,A,10,4,PD,D)", " SORT FIELDS=(7,2,CH,D)"},
     "00007,002,C,D) SUM()",
     ""},
    {"the last of two SUM statements after SORT",
     {" SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=(20,5,PD)", " SUM FIELDS=NONE"},
     "00001,006,C,A) SUM()",
     ""},
    {"the last of two SUM statements before SORT",
     {" SUM FIELDS=NONE", " SUM FIELDS=(20,5,PD,30,2,PD)", " SORT FIELDS=(1,6,CH,A)"},
     "00001,006,C,A) SUM(00020,005,P,00030,002,P)",
     ""},
    {"SUM fields around SORT",
     {" SUM FIELDS=(20,5,PD)", " SORT FIELDS=(1,6,CH,A)", " SUM FIELDS=(30,3,PD)"},
     "00001,006,C,A) SUM(00030,003,P)",
     ""},
    {"SUM with FORMAT= before SORT",
     {" SUM FIELDS=(20,5),FORMAT=PD", " SORT FIELDS=(1,6,CH,A)"},
     "00001,006,C,A) SUM(00020,005,P)",
     ""},
    {"INCLUDE between SUM and SORT",
     {" SUM FIELDS=NONE", " INCLUDE COND=(1,1,CH,EQ,'A')", " SORT FIELDS=(1,3,CH,A)"},
     "00001,003,C,A) SUM()",
     "INC(00001,001,C,EQ,\"A\")"},
    {"SUM before SORT, keys emitted again after FORMAT= in INCLUDE",
     {" SUM FIELDS=(20,5,PD)", " SORT FIELDS=(1,6,A)", " INCLUDE COND=(1,3,EQ,'A'),FORMAT=CH"},
     "00001,006,C,A) SUM(00020,005,P)",
     "INC(00001,003,C,EQ,\"A\")"},
    {"SUM before a SORT without a complete field follows the text as it stands",
     {" SUM FIELDS=NONE", " SORT FIELDS=(1,6"},
     std::string(kEarlierText) + " SUM()",
     ""},
    {"two SUM statements and no SORT: the last follows the text as it stands",
     {" SUM FIELDS=(20,5,PD)", " SUM FIELDS=NONE"},
     std::string(kEarlierText) + " SUM()",
     ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// With it a failing row is shown by its description and not as a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Adds the row parameter to the common fixture in a class of its own, so the plain TEST_F tests on
// SortcntlTest stay without parameters.
class SortcntlCases : public SortcntlTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SortcntlCases, Translates) {
  const Case& c = GetParam();
  // Both settings replace the constructor's 'F' and 'A' and must be in place before translate,
  // since positions and values are converted during the pass.
  set_field(recfm, std::string(1, c.recfm));
  state().character_set = c.character_set;
  translate(c.lines);
  EXPECT_EQ(sort_text(), c.sort);
  EXPECT_EQ(condition_text(), c.conditions);
  // Ties the flag to the text: a row with empty conditions also demands that the flag stayed at 0.
  EXPECT_EQ(state().conditions_present, c.conditions.empty() ? 0 : 1);
  EXPECT_EQ(state().error_found, '0') << message();
  // Holds for the comment and lower-case rows too: a data set with records in it is not missing,
  // even if none of them is translated.
  EXPECT_EQ(state().dataset_missing, '0');
}

INSTANTIATE_TEST_SUITE_P(Statements, SortcntlCases, ::testing::ValuesIn(kCases),
                         case_name<Case>);

// A second instantiation of the same suite, so these rows go through the same checks. Its own
// prefix keeps the test names apart from those of the first table.
INSTANTIATE_TEST_SUITE_P(StatementOrders, SortcntlCases, ::testing::ValuesIn(kStatementOrders),
                         case_name<Case>);

TEST_F(SortcntlTest, OperationLetterComesFromTheStatement) {
  // Starting from 'S' makes the MERGE pass prove a change. The SORT pass after it proves that the
  // letter also goes back.
  state().operation_letter = 'S';
  translate({" MERGE FIELDS=(1,2,CH,A)"});
  EXPECT_EQ(state().operation_letter, 'M');
  translate({" SORT FIELDS=(1,2,CH,A)"});
  EXPECT_EQ(state().operation_letter, 'S');
}

// Statements that cannot be translated fail the validation with a message;
// only the first failure of a pass sets it.
struct FailureCase {
  const char* name;
  std::vector<std::string> lines;
  // Compared in full, without trailing blanks. The message line is 25 characters wide, which
  // "SORTCNTL FILE IS TO LARGE" fills exactly.
  std::string message;
};

// One field a record after the first.
std::vector<std::string> many_fields(std::string_view statement, int n, std::string_view field) {
  std::vector<std::string> lines;
  // The running number becomes the field's position. With n = 2 the SORT form gives " SORT
  // FIELDS=(1,1,CH,A," and "   2,1,CH,A)": a comma carries the list into the next record, and the
  // parenthesis closes it on the last.
  for (int i = 1; i <= n; ++i)
    lines.push_back((i == 1 ? std::string(statement) : std::string("   ")) + std::to_string(i) + std::string(field) +
                    (i < n ? "," : ")"));
  return lines;
}
std::vector<std::string> many_sort_fields(int n) { return many_fields(" SORT FIELDS=(", n, ",1,CH,A"); }
std::vector<std::string> many_sum_fields(int n) { return many_fields(" SUM FIELDS=(", n, ",2,PD"); }
// The SORT list is closed by its parenthesis before the first SUM record, so the two stay separate
// statements. sum_and_sort_fields gives the same records with the statements the other way round.
std::vector<std::string> sort_and_sum_fields(int sort, int sum) {
  std::vector<std::string> lines = many_sort_fields(sort);
  for (const std::string& line : many_sum_fields(sum)) lines.push_back(line);
  return lines;
}
std::vector<std::string> sum_and_sort_fields(int sum, int sort) {
  std::vector<std::string> lines = many_sum_fields(sum);
  for (const std::string& line : many_sort_fields(sort)) lines.push_back(line);
  return lines;
}

// Builds one INCLUDE with n conditions joined by OR, one to a record. value_length sets only the
// number of A's between the quotes; the length in the condition stays 1. Count and text size can
// thus be pushed to their limits separately.
std::vector<std::string> many_conditions(int n, int value_length) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    std::string line = std::string(i == 1 ? " INCLUDE COND=(" : "   ") + std::to_string(i) + ",1,CH,EQ,'" +
                       std::string(static_cast<std::size_t>(value_length), 'A') + "'" + (i < n ? ",OR," : ")");
    lines.push_back(line);
  }
  return lines;
}

// Keys and SUM fields count against one limit: 20 keys with 1 SUM field pass in a test below,
// while 20 with 2 fail in either order. Conditions run into two limits, one of number and one of
// size. Each takes 35 characters with an 18-character value, plus 4 for ",OR,", so 15 of them need
// 4 + 15 * 35 + 14 * 4 + 1 = 586 characters.
const FailureCase kFailures[] = {
    {"condition format other than CH", {" INCLUDE COND=(1,3,PD,EQ,'1')"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"condition without a format or FORMAT=", {" INCLUDE COND=(1,3,EQ,'1')"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"value without quotes", {" INCLUDE COND=(1,3,CH,EQ,ABC)"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"value not closed on its record", {" INCLUDE COND=(1,3,CH,EQ,'ABC", "   )"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"value of more than 20 characters", {" INCLUDE COND=(1,21,CH,EQ,'ABCDEFGHIJKLMNOPQRSTU')"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"conditions emitted again with a later FORMAT=",
     {" INCLUDE COND=(1,3,EQ,'A'),FORMAT=CH", " SORT FIELDS=(1,6,A),FORMAT=PD"},
     "INCLUDE/OMIT SYNTAX ERROR"},
    {"INCLUDE without a list", {" INCLUDE COND=ALL", " SORT FIELDS=(1,6,CH,A)"}, "INCLUDE/OMIT SYNTAX ERROR"},
    {"more fields than the table holds", many_sort_fields(22), "TOO MANY CONTROL FIELDS"},
    {"SUM fields past the table's room", sort_and_sum_fields(20, 2), "TOO MANY CONTROL FIELDS"},
    {"SUM fields before keys past the table's room", sum_and_sort_fields(2, 20), "TOO MANY CONTROL FIELDS"},
    {"more than 20 conditions", many_conditions(21, 1), "TOO MANY CONTROL FIELDS"},
    {"conditions longer than the text", many_conditions(15, 18), "SORTCNTL FILE IS TO LARGE"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SortcntlFailures : public SortcntlTest, public ::testing::WithParamInterface<FailureCase> {};

// The flag and the message are checked together, so a row that fails for another reason than the
// one it describes does not pass.
TEST_P(SortcntlFailures, FailTheValidation) {
  translate(GetParam().lines);
  EXPECT_EQ(state().error_found, '1');
  EXPECT_EQ(message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Statements, SortcntlFailures, ::testing::ValuesIn(kFailures),
                         case_name<FailureCase>);

// Statements the utility cannot carry out are refused, with the cursor on the
// SORTCNTL field, rather than dropped: the job would run and end with success.
const FailureCase kUnsupported[] = {
    {"OUTREC after SORT", {" SORT FIELDS=(1,3,CH,D)", " OUTREC FIELDS=(4,3)"}, "OUTREC NOT SUPPORTED"},
    {"INREC before SORT", {"  INREC FIELDS=(4,3)", "  SORT FIELDS=(1,3,CH,A)"}, "INREC NOT SUPPORTED"},
    {"OUTFIL", {" SORT FIELDS=(1,3,CH,A)", " OUTFIL FNAMES=OUT1,INCLUDE=(1,1,CH,EQ,C'A')"}, "OUTFIL NOT SUPPORTED"},
    {"JOINKEYS", {" JOINKEYS FILE=F1,FIELDS=(1,3,A)", " SORT FIELDS=(1,3,CH,A)"}, "JOINKEYS NOT SUPPORTED"},
    {"MODS", {" MODS E15=(E15MOD,1024)", " SORT FIELDS=(1,3,CH,A)"}, "MODS NOT SUPPORTED"},
    {"the keyword alone at the end of its record", {" SORT FIELDS=(1,3,CH,A)", " OUTREC", "  FIELDS=(4,3)"},
     "OUTREC NOT SUPPORTED"},
    {"OPTION COPY", {" OPTION COPY"}, "COPY NOT SUPPORTED"},
    {"COPY among other options", {" OPTION EQUALS,COPY", " SORT FIELDS=(1,3,CH,A)"}, "COPY NOT SUPPORTED"},
    {"OPTION SKIPREC=", {" OPTION SKIPREC=2", " SORT FIELDS=(1,3,CH,A)"}, "SKIPREC NOT SUPPORTED"},
    {"OPTION STOPAFT=", {" SORT FIELDS=(1,3,CH,A)", " OPTION EQUALS,STOPAFT=10"}, "STOPAFT NOT SUPPORTED"},
    {"a record a field list takes as its continuation",
     {" SORT FIELDS=(1,3,CH,A),EQUALS", " OUTREC FIELDS=(4,3)"},
     "OUTREC NOT SUPPORTED"},
    {"the first of two", {" OUTFIL FNAMES=A", " OUTREC FIELDS=(4,3)", " SORT FIELDS=(1,3,CH,A)"},
     "OUTFIL NOT SUPPORTED"},
};

// Uses the same row type as SortcntlFailures but is a suite of its own, because its test also
// demands the cursor flag on the SORTCNTL field.
class SortcntlUnsupported : public SortcntlTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SortcntlUnsupported, FailTheValidationOnTheSortcntlField) {
  translate(GetParam().lines);
  EXPECT_EQ(state().error_found, '1');
  // Compares the whole field and not the trimmed text, so characters left behind a short message
  // would be noticed.
  EXPECT_EQ(field(message_line), testing::padded(GetParam().message, 25));
  EXPECT_EQ(utility().field_state(sortcntl_dsn).flag(), 'C');
}

INSTANTIATE_TEST_SUITE_P(Statements, SortcntlUnsupported, ::testing::ValuesIn(kUnsupported),
                         case_name<FailureCase>);

// Comments, keywords without a blank on both sides and the options the
// engine does carry out are no refused statements.
TEST_F(SortcntlTest, OnlyUnsupportedStatementsAreRefused) {
  // Each record holds a refused word in a place where it must not count: behind an asterisk, on a
  // // card, in column 1, as the start of a longer word (COPYING), or inside a quoted value.
  // OPTION EQUALS is an option that is accepted.
  translate({"* OUTREC FIELDS=(4,3)", "//* INREC OUTFIL MODS OPTION COPY", "//SORTOUT DD DSN=OUTREC.DAT",
             "OUTREC FIELDS=(4,3)", " OPTION EQUALS", " OPTION COPYING", " SORT FIELDS=(1,3,CH,A)",
             " INCLUDE COND=(1,6,CH,EQ,C'OUTREC')"});
  EXPECT_EQ(state().error_found, '0') << message();
  EXPECT_EQ(sort_text(), "00001,003,C,A)");
  // The cursor flag is checked besides the error flag, so a field marked without a failure would
  // also be found.
  EXPECT_NE(utility().field_state(sortcntl_dsn).flag(), 'C');
}

TEST_F(SortcntlTest, FormatOtherThanChShowsTheConsoleLineOnce) {
  // Two conditions with a wrong format, PD and BI, are needed to show that the console line is not
  // repeated for the second.
  translate({" INCLUDE COND=((1,3,PD,EQ,'1'),OR,(5,2,BI,EQ,'2'))"});
  // The text is still built to its end, with two blanks in place of each format letter, so the
  // failure does not cut the conditions short.
  EXPECT_EQ(condition_text(), "INC((00001,003,  ,EQ,\"1\"),OR,(00005,002,  ,EQ,\"2\"))");
  EXPECT_EQ(message(), "INCLUDE/OMIT SYNTAX ERROR");
  EXPECT_EQ(console(), "VELTRIX ONLY SUPPORTS FIELD FORMAT \"CH\" IN IN INCLUDE or OMIT CONDITIONS\n");
}

TEST_F(SortcntlTest, AnEarlierFailureKeepsItsMessage) {
  set_field(message_line, "SORTOUT DSN REQUIRED");
  // The '1' makes the pass start as already failed. The same statement gives a message and a
  // console line in the tests above; here both must stay away.
  translate({" INCLUDE COND=(1,3,PD,EQ,'1')"}, '1');
  EXPECT_EQ(message(), "SORTOUT DSN REQUIRED");
  EXPECT_EQ(console(), "");
}

TEST_F(SortcntlTest, ListsUpToTheTablesRoomAreWhole) {
  translate(sort_and_sum_fields(20, 1));
  EXPECT_EQ(state().error_found, '0') << message();
  // Each key takes 14 characters with its comma or closing parenthesis, as in "00001,001,C,A,". To
  // these come 5 for " SUM(" and 12 for "00001,002,P)", 297 in all.
  EXPECT_EQ(sort_text().size(), 20u * 14 + 5 + 12);
  // The last 31 characters are the twentieth key (14), " SUM(" (5) and the SUM field (12), which
  // shows that neither list lost its end.
  EXPECT_EQ(sort_text().substr(sort_text().size() - 31), "00020,001,C,A) SUM(00001,002,P)");
  // The longest conditions that fit the text.
  translate(many_conditions(10, 18));
  // Ten conditions come to 4 + 10 * 35 + 9 * 4 + 1 = 391 characters, and must pass without an
  // error.
  EXPECT_EQ(state().error_found, '0') << message();
  // The tail is the last 16 of the 18 A's, the quote and the parenthesis, so a value or list cut
  // at its end would be caught.
  EXPECT_EQ(condition_text().substr(condition_text().size() - 18), "AAAAAAAAAAAAAAAA\")");
}

TEST_F(SortcntlTest, RepeatedSumStatementsLeaveOneSumPart) {
  // This pass supplies the keys. The second holds nothing but SUM statements, so its result can
  // show these keys only if they outlive the pass.
  translate({" SORT FIELDS=(1,6,CH,A)"});
  // One " SUM()" takes 6 characters, so 100 parts added one after another would need 600, more
  // than the 501 of the SortFieldText. Each SUM has to replace the one before it.
  std::vector<std::string> lines(100, " SUM FIELDS=NONE");
  translate(lines);
  EXPECT_EQ(state().error_found, '0') << message();
  EXPECT_EQ(sort_text(), "00001,006,C,A) SUM()");
}

TEST_F(SortcntlTest, ListsUpToTheTablesRoomAreWholeWhenSumComesFirst) {
  translate(sum_and_sort_fields(1, 20));
  EXPECT_EQ(state().error_found, '0') << message();
  // The same tail as with SORT first: the keys move in front of a SUM part that was read before
  // them, and neither may lose characters on the way.
  EXPECT_EQ(sort_text().substr(sort_text().size() - 31), "00020,001,C,A) SUM(00001,002,P)");
}

TEST_F(SortcntlTest, AnOptionAfterTheListTakesTheNextRecordAsContinuation) {
  // The SUM statement is read as the list's continuation, so it has no SUM part.
  translate({" SORT FIELDS=(1,6,CH,A),EQUALS", " SUM FIELDS=NONE"});
  // The refusal table has the same form with OUTREC as the second record; there the swallowed
  // statement must still be reported.
  EXPECT_EQ(sort_text(), "00001,006,C,A)");
}

TEST_F(SortcntlTest, EmptyDataSetIsMissing) {
  translate({});
  // translate set this to '0' just before, so the '1' comes from the reader meeting the end with
  // no record read.
  EXPECT_EQ(state().dataset_missing, '1');
  EXPECT_EQ(sort_text(), kEarlierText);
}

TEST_F(SortcntlTest, OnlyCommentsIsNotMissing) {
  translate({"* nothing but a comment"});
  // One record is enough for the data set to count as present, even if it holds no statement. This
  // is the counterpart of the empty data set above.
  EXPECT_EQ(state().dataset_missing, '0');
  EXPECT_EQ(sort_text(), kEarlierText);
}

TEST_F(SortcntlTest, DefaultFormatStaysForLaterPasses) {
  translate({" SORT FIELDS=(1,6,A),FORMAT=PD"});
  EXPECT_EQ(sort_text(), "00001,006,P,A)");
  // No format is given here, so the expected P can only come from the FORMAT=PD of the first pass.
  // translate does not reset that default, and must not for this test to mean anything.
  translate({" SORT FIELDS=(7,2,D)"});
  EXPECT_EQ(sort_text(), "00007,002,P,D)");
}

TEST_F(SortcntlTest, ConditionsOfAnEarlierPassAreNotTestedAgain) {
  // Leaves a condition with format PD behind, which fails this pass. If the second emission of the
  // next pass took it up again, that pass would fail as well.
  translate({" INCLUDE COND=(1,3,PD,EQ,'1')"});
  EXPECT_EQ(state().error_found, '1');
  // The next pass holds no INCLUDE or OMIT statement, only a FORMAT=.
  translate({" SORT FIELDS=(1,6,A),FORMAT=CH"});
  EXPECT_EQ(state().error_found, '0') << message();
  EXPECT_EQ(sort_text(), "00001,006,C,A)");
}

TEST_F(SortcntlTest, JclCardsAroundTheStatementsAreNotTranslated) {
  translate({"//SORTIN DD DSN=IN.DAT,DCB=(LRECL=80,RECFM=F)", "//SORTOUT DD DSN=OUT.DAT", "//SYSIN DD *",
             "  SORT FIELDS=(1,6,CH,A)", "  INCLUDE COND=(20,2,CH,EQ,'NY')", "/*"});
  EXPECT_EQ(sort_text(), "00001,006,C,A)");
  EXPECT_EQ(condition_text(), "INC(00020,002,C,EQ,\"NY\")");
}

}  // namespace
}  // namespace sortutil
