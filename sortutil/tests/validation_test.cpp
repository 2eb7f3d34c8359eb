// Parameter validation: each check's message and cursor flags, the input
// slots, the LRECL normalisation, the SORTOUT test that leaves files alone,
// and the SORTCNTL data set checks.
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

using common::testing::read_file;
using common::testing::write_file;

struct ValidationCase {
  const char* what;
  std::vector<std::pair<SortField, std::string>> fields;  // over the valid base
  std::string message;                                    // "" : no failure
  std::set<SortField> flagged;
};

class Validation : public UtilityTest {
 protected:
  Validation() {
    write_file("in1.dat", "AAAA\n");
    write_file("in2.dat", "BBBB\n");
    write_file("out.dat", "keep me\n");
    std::filesystem::create_directory("adir");
    write_file("adir/in3.dat", "CCCC\n");
    write_file("in1+2.dat", "DDDD\n");
  }

  // A fresh program with the valid base fields and the case's changes, validated.
  // `cut`: fields whose JCL value the reader had to cut.
  void validate(const std::vector<std::pair<SortField, std::string>>& changes, const std::set<SortField>& cut = {}) {
    programs.cancel("_PVLTRIX");
    std::fill(state().fields().begin(), state().fields().end(), ' ');
    utility().attach_file_areas();
    state().batch_mode = '0';
    set_field(sort_mark, "S");
    set_field(sortin_dsn_1, "IN1.DAT");
    set_field(lrecl, "80");
    set_field(recfm, "F");
    set_field(sortout_dsn, "OUT.DAT");
    set_field(field_line_1, "1,6,CH,A");
    for (const auto& [f, text] : changes) set_field(f, text);
    for (SortField f : cut) state().jcl_value_cut[f] = true;
    state().error_found = '0';
    utility().validate_parameters();
  }

  std::set<SortField> flagged() {
    std::set<SortField> result;
    for (uint8_t f = 0; f < kSortFieldCount; ++f)
      if (utility().field_state(static_cast<SortField>(f)).flag() == 'C') result.insert(static_cast<SortField>(f));
    return result;
  }
  std::string slot(int i) { return std::string(state().input_list.data() + 46 * i, 46); }
};

TEST_F(Validation, ChecksGiveTheirMessageAndFlagTheirFields) {
  const ValidationCase cases[] = {
      {"a valid panel", {}, "", {}},
      {"SORT and MERGE both marked", {{merge_mark, "M"}}, "SPECIFY ONLY 1 ENTRY", {sort_mark}},
      {"neither marked", {{sort_mark, ""}}, "SPECIFY SORT OR MERGE", {sort_mark}},
      {"no SORTIN name", {{sortin_dsn_1, ""}}, "SORTIN DSN REQUIRED", {sortin_dsn_1}},
      {"a SORTIN name that does not open", {{sortin_dsn_3, "NONE.DAT"}}, "DATASET NOT FOUND", {sortin_dsn_3}},
      {"LRECL not numeric", {{lrecl, "1A"}}, "MUST BE NUMERIC", {lrecl}},
      {"LRECL zero", {{lrecl, "0"}}, "LRECL MUST BE > ZERO", {lrecl}},
      {"LRECL zero after an earlier failure is not flagged",
       {{lrecl, "0"}, {merge_mark, "M"}},
       "SPECIFY ONLY 1 ENTRY",
       {sort_mark}},
      {"RECFM in lower case", {{recfm, "f"}}, "RECFM MUST BE \"F\" OR \"V\" ", {recfm}},
      {"RECFM blank", {{recfm, ""}}, "RECFM MUST BE \"F\" OR \"V\" ", {recfm}},
      {"RECFM A is accepted", {{recfm, "A"}}, "", {}},
      {"RECFM V with a blank LRECL", {{recfm, "V"}, {lrecl, ""}}, "", {}},
      {"no SORTOUT", {{sortout_dsn, ""}}, "SORTOUT DSN REQUIRED", {sortout_dsn}},
      {"a SORTOUT that does not exist yet", {{sortout_dsn, "NEW.DAT"}}, "", {}},
      {"a SORTOUT that cannot be opened for I-O", {{sortout_dsn, "ADIR"}}, "SORTOUT DSN INVALID", {sortout_dsn}},
      // The engine takes a name up to its first '/' and as its first token:
      // such a SORTOUT would be written under another name (here over OUT.DAT).
      {"a SORTOUT that the engine would cut at a '/'", {{sortout_dsn, "OUT.DAT/X"}}, "SORTOUT DSN INVALID",
       {sortout_dsn}},
      {"a SORTOUT that the engine would cut at a '+'", {{sortout_dsn, "OUT.DAT+X"}}, "SORTOUT DSN INVALID",
       {sortout_dsn}},
      {"a SORTIN that opens but would reach the engine cut at a '/'", {{sortin_dsn_2, "ADIR/IN3.DAT"}},
       "DATASET NOT FOUND", {sortin_dsn_2}},
      {"a SORTIN that opens but would reach the engine as two names", {{sortin_dsn_2, "IN1+2.DAT"}},
       "DATASET NOT FOUND", {sortin_dsn_2}},
      {"a lower-case work drive", {{work_drive, "c"}}, "SORT WORK DRIVE INVALID  ", {work_drive}},
      {"a work drive that is no letter", {{work_drive, "1"}}, "SORT WORK DRIVE INVALID  ", {work_drive}},
      {"an upper-case work drive", {{work_drive, "D"}}, "", {}},
      {"no field lines and no SORTCNTL", {{field_line_1, ""}}, "DSN/SORT-FIELDS REQUIRED ", {field_line_1}},
      {"a SORTCNTL data set that does not open", {{sortcntl_dsn, "NONE.CNTL"}}, "SORTCNTL DSN INVALID", {sortcntl_dsn}},
      {"a missing SORTCNTL after an earlier failure keeps the earlier message",
       {{sortout_dsn, ""}, {sortcntl_dsn, "NONE.CNTL"}},
       "SORTOUT DSN REQUIRED",
       {sortout_dsn, sortcntl_dsn}},
      {"every failure flags its field, the first one's message stays",
       {{sort_mark, ""}, {sortin_dsn_1, ""}, {recfm, "X"}, {sortout_dsn, ""}, {work_drive, "?"}, {field_line_1, ""}},
       "SPECIFY SORT OR MERGE",
       {sort_mark, sortin_dsn_1, recfm, sortout_dsn, work_drive, field_line_1}},
  };
  for (const ValidationCase& c : cases) {
    validate(c.fields);
    EXPECT_EQ(state().error_found, c.message.empty() ? '0' : '1') << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(field(message_line), padded(c.message, 25)) << c.what;
    }
    EXPECT_EQ(flagged(), c.flagged) << c.what;
  }
  // The SORTOUT tests neither created nor changed a file.
  EXPECT_FALSE(std::filesystem::exists("NEW.DAT"));
  EXPECT_FALSE(std::filesystem::exists("new.dat"));
  EXPECT_EQ(read_file("out.dat"), "keep me\n");
}

// A value the JCL reader had to cut names another file or another length
// than the JCL wrote: the field's check refuses it even when the cut value
// would pass.
TEST_F(Validation, ValuesTheJclReaderCutAreRefused) {
  struct CutCase {
    SortField field;
    std::string message;
  };
  const CutCase cases[] = {
      {sortin_dsn_1, "DATASET NOT FOUND"},
      {sortout_dsn, "SORTOUT DSN INVALID"},
      {lrecl, "MUST BE NUMERIC"},
  };
  for (const CutCase& c : cases) {
    validate({}, {c.field});
    EXPECT_EQ(field(message_line), padded(c.message, 25)) << c.message;
    EXPECT_EQ(flagged(), std::set<SortField>{c.field}) << c.message;
  }
  // With RECFM V the LRECL is not used, and not checked.
  validate({{recfm, "V"}}, {lrecl});
  EXPECT_EQ(state().error_found, '0');
}

TEST_F(Validation, TheSortcntlDataSetIsReadThroughTheTranslator) {
  write_file("empty.cntl", "");
  write_file("sort.cntl", "* a comment\n  SORT FIELDS=(1,6,CH,A)\n");
  write_file("merge.cntl", "  MERGE FIELDS=(1,6,CH,A)\n");

  validate({{sortcntl_dsn, "EMPTY.CNTL"}});
  EXPECT_EQ(field(message_line), padded("SORTCNTL DATASET EMPTY", 25));
  EXPECT_EQ(flagged(), std::set<SortField>{sortcntl_dsn});
  EXPECT_FALSE(state().file.is_open());

  // With a SORTCNTL data set the marks may stay blank: its statement decides.
  validate({{sort_mark, ""}, {sortcntl_dsn, "SORT.CNTL"}});
  EXPECT_EQ(state().error_found, '0');
  EXPECT_EQ(state().operation_letter, 'S');
  EXPECT_EQ(std::string(state().sort_field_text.data(), 15), "00001,006,C,A) ");
  validate({{sort_mark, ""}, {sortcntl_dsn, "MERGE.CNTL"}});
  EXPECT_EQ(state().operation_letter, 'M');
  EXPECT_FALSE(state().file.is_open());
}

TEST_F(Validation, SortinNamesFillTheSlotsWithoutGaps) {
  validate({{sortin_dsn_1, ""}, {sortin_dsn_2, "IN1.DAT"}, {sortin_dsn_4, "NONE.DAT"}, {sortin_dsn_5, "in2.dat"}});
  EXPECT_EQ(field(message_line), padded("DATASET NOT FOUND", 25));
  EXPECT_EQ(state().input_slot_count, 3);
  EXPECT_EQ(slot(0), padded("IN1.DAT", 46));
  EXPECT_EQ(slot(1), padded("NONE.DAT", 46));  // a name that failed still takes its slot
  EXPECT_EQ(slot(2), padded("in2.dat", 46));
}

TEST_F(Validation, LreclIsNormalisedAndAZeroLreclShowsBlankOnTheNextPass) {
  validate({{lrecl, "12"}});
  EXPECT_EQ(field(lrecl), "00012");
  validate({{recfm, "V"}, {lrecl, ""}});
  EXPECT_EQ(field(lrecl), "~~~~~");
  validate({{lrecl, "1A"}});
  EXPECT_EQ(field(lrecl), "1A   ");
}

TEST_F(Validation, OperationLetterAndFieldText) {
  validate({{merge_mark, "M"}});
  EXPECT_EQ(state().operation_letter, 'S');
  validate({{sort_mark, ""}, {merge_mark, "M"}, {field_line_2, "10,4,PD,D"}, {field_line_3, "X"}});
  EXPECT_EQ(state().operation_letter, 'M');
  EXPECT_EQ(std::string(state().sort_field_text.begin(), state().sort_field_text.end()),
            padded(padded("1,6,CH,A", 67) + padded("10,4,PD,D", 67) + padded("X", 67), 501));
}

}  // namespace
}  // namespace sortutil::testing
