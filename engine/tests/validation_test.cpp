// Checks across statements: the conflict matrices of both levels, the checks
// of a record-level sort, and the defaults that validation completes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parse_fixture.h"

namespace engine {
namespace {

using ValidationTest = ParseFixture;
using Pairs = std::set<std::pair<int, int>>;

// The forbidden pairs, listed per row as the language defines them.
Pairs later_pairs() {
  Pairs p;
  // Record formats exclude one another. The ten flags from FIX to DB3 give 10 * 9 / 2 = 45 pairs,
  // and the rows below add 36, which makes the 81 the test asserts.
  for (int i = FLAG_FIX; i <= FLAG_DB3; ++i)
    for (int j = i + 1; j <= FLAG_DB3; ++j) p.insert({i, j});
  // The lower flag has to come first in a pair: the test looks up only i < j, so a reversed pair
  // would never be found.
  auto row = [&p](int i, std::vector<int> js) {
    for (int j : js) p.insert({i, j});
  };
  row(FLAG_ADDR, {FLAG_KEYO, FLAG_OUTR, FLAG_RECORD_LEVEL, FLAG_RV, FLAG_CVS, FLAG_DB3});
  row(FLAG_BYPA, {FLAG_RECORD_LEVEL, FLAG_RV, FLAG_CVS, FLAG_DB3});
  row(FLAG_INCL, {FLAG_OMIT});
  row(FLAG_KEYO, {FLAG_OUTR, FLAG_RECORD_LEVEL, FLAG_RV, FLAG_CVS, FLAG_DB3});
  row(FLAG_LIMI, {FLAG_RECORD_LEVEL});
  row(FLAG_OUTR, {FLAG_RV, FLAG_CVS, FLAG_DB3});
  // FLAG_OUTR and FLAG_BT are not paired with the record-level flag here. RecordLevelSort shows
  // OUTR refused there only when sort or merge keys are given too.
  row(FLAG_RECORD_LEVEL, {FLAG_RECO, FLAG_FIX, FLAG_FE, FLAG_TXT, FLAG_VS, FLAG_RV, FLAG_CVS, FLAG_PRE, FLAG_GP,
                          FLAG_DB3});
  row(FLAG_RECO, {FLAG_TXT, FLAG_BT, FLAG_RV, FLAG_CVS, FLAG_PRE, FLAG_DB3});
  return p;
}

// The eight flags from FIX to PRE give 28 pairs, the list adds 10 and the record-level row 7,
// together 45. Unlike at the later level, KEYO with OUTR is allowed.
Pairs earlier_pairs() {
  Pairs p;
  for (int i = FLAG_FIX; i <= FLAG_PRE; ++i)
    for (int j = i + 1; j <= FLAG_PRE; ++j) p.insert({i, j});
  p.insert({{FLAG_ADDR, FLAG_KEYO}, {FLAG_ADDR, FLAG_OUTR}, {FLAG_ADDR, FLAG_RECORD_LEVEL},
            {FLAG_BYPA, FLAG_RECORD_LEVEL}, {FLAG_KEYO, FLAG_RECORD_LEVEL}, {FLAG_LIMI, FLAG_RECORD_LEVEL},
            {FLAG_INCL, FLAG_OMIT}, {FLAG_RECORD_LEVEL, FLAG_RECO}, {FLAG_RECO, FLAG_TXT}, {FLAG_RECO, FLAG_PRE}});
  for (int j : {FLAG_FIX, FLAG_FE, FLAG_TXT, FLAG_VS, FLAG_RV, FLAG_CVS, FLAG_PRE}) p.insert({FLAG_RECORD_LEVEL, j});
  return p;
}

TEST_F(ValidationTest, ConflictMatrixOfEachLevel) {
  struct Level {
    EngineVariant variant;
    Pairs pairs;
    size_t size;
  } levels[] = {{kLaterDos, later_pairs(), 81}, {kEarlierDos, earlier_pairs(), 45}};
  for (const Level& level : levels) {
    // A set drops repeated pairs silently, so the size check catches a pair listed twice or left
    // out before the matrix is compared.
    ASSERT_EQ(level.pairs.size(), level.size);
    prepare("", level.variant);
    for (int i = 0; i < kConflictFlagCount; ++i) {
      for (int j = i + 1; j < kConflictFlagCount; ++j) {
        // Starts from no flags at all, so that just the two under test can cause a conflict.
        e().conflict = {};
        e().conflict[i] = 1;
        e().conflict[j] = 1;
        bool forbidden = level.pairs.count({i, j}) > 0;
        EXPECT_EQ(e().check_keyword_conflicts(), !forbidden) << i << "," << j;
        EXPECT_EQ(e().status, forbidden ? conflict_status(i, j) : 0) << i << "," << j;
        // Cleared by hand so that the status of a forbidden pair cannot spoil the 0 expected of an
        // allowed pair after it.
        e().status = 0;
      }
    }
  }
}

TEST_F(ValidationTest, FirstConflictingPairIsReported) {
  prepare("");
  e().conflict = {};
  // Any two of these five flags conflict, ten pairs in all, yet one status must come out. The
  // order they are set in cannot matter, as they are only array entries.
  for (int f : {FLAG_KEYO, FLAG_OUTR, FLAG_ADDR, FLAG_DB3, FLAG_RV}) e().conflict[f] = 1;
  EXPECT_FALSE(e().check_keyword_conflicts());
  EXPECT_EQ(e().status, 10104);
}

TEST_F(ValidationTest, AltKeysNeedAnAlternateSequence) {
  EXPECT_EQ(parse("SORT(1,5,ALT,A)"), STATUS_ALT_WITHOUT_ALTSEQ);
  EXPECT_EQ(parse("MERG(1,5,CHA,A,6,2,ALT,D)"), STATUS_ALT_WITHOUT_ALTSEQ);
  // ALT in an INCL comparison does not call for an alternate sequence; only the sort and merge
  // keys above do.
  EXPECT_EQ(parse("APOS INCL(1,5,ALT,EQ,'&H41')"), 0);
  // 242 comes before any conflict.
  EXPECT_EQ(parse("SORT(1,5,ALT,A) FILE(VS) FILE(RV)"), STATUS_ALT_WITHOUT_ALTSEQ);
  // A SORT after the ALT key starts its keys again, but the need stays.
  EXPECT_EQ(parse("SORT(1,5,ALT,A) SORT(1,5,CHA,A)"), STATUS_ALT_WITHOUT_ALTSEQ);
}

// A record-level sort: the open has set the record-level flag and the FIX
// format before the statements are read.
TEST_F(ValidationTest, RecordLevelSort) {
  struct Case {
    const char* text;
    uint16_t status;
  } cases[] = {
      {"SORT(1,5,CHA,A)", 0},
      {"OUTR(1,5)", 0},
      {"SORT(1,5,CHA,A) OUTR(1,5)", 10708},
      {"MERG(1,5,CHA,A) OUTR(1,5)", 10708},
      {"FILE(TXT)", conflict_status(FLAG_RECORD_LEVEL, FLAG_TXT)},
      {"RECO(80)", conflict_status(FLAG_RECORD_LEVEL, FLAG_RECO)},
      {"LIMI(10)", conflict_status(FLAG_LIMI, FLAG_RECORD_LEVEL)},
      {"BYPA", conflict_status(FLAG_BYPA, FLAG_RECORD_LEVEL)},
      {"ADDR SORT(1,5,CHA,A)", conflict_status(FLAG_ADDR, FLAG_RECORD_LEVEL)},
      {"KEYO SORT(1,5,CHA,A)", conflict_status(FLAG_KEYO, FLAG_RECORD_LEVEL)},
  };
  for (const Case& c : cases) {
    prepare(c.text);
    // These settings go between prepare and run, standing in for the open. TXT must be off because
    // it conflicts with the record-level flag and would fail even the plain SORT case.
    e().conflict[FLAG_RECORD_LEVEL] = 1;
    e().conflict[FLAG_TXT] = 0;
    e().format_index = FORMAT_FIX;
    EXPECT_EQ(run(), c.status) << c.text;
  }
}

TEST_F(ValidationTest, PlainBypaTakesTheRecordLength) {
  // The length is taken after all statements are read, so BYPA may stand before or after RECO. A
  // count of its own wins: BYPA(10,R) stays 10 despite RECO(128), and with no length known the
  // count is 0.
  struct Case {
    const char* text;
    uint32_t count;
  } cases[] = {
      {"BYPA RECO(128)", 128},
      {"RECO(128) BYPA", 128},
      {"BYPA FILE(FIX,64)", 64},
      {"BYPA", 0},
      {"BYPA(10,R) RECO(128)", 10},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), 0) << c.text;
    EXPECT_EQ(e().skip_count, c.count) << c.text;
    EXPECT_EQ(e().keep_skipped, 1) << c.text;
  }
}

TEST_F(ValidationTest, RecoMakesTheRecordsFixed) {
  // RECO turns VS, GP and TXT into FIX but leaves FE as it is, supplying just the length. With
  // neither FILE nor RECO the format is TXT.
  struct Case {
    const char* text;
    uint16_t format;
    uint16_t length;
  } cases[] = {
      {"FILE(VS) RECO(100)", FORMAT_FIX, 100},
      {"FILE(GP,(10),()) RECO(100)", FORMAT_FIX, 100},
      {"FILE(TXT) RECO(100)", FORMAT_FIX, 100},
      {"FILE(FE) RECO(80)", FORMAT_FE, 80},
      {"FILE(CVS)", FORMAT_CVS, 0},
      {"", FORMAT_TXT, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text), 0) << c.text;
    EXPECT_EQ(e().format_index, c.format) << c.text;
    EXPECT_EQ(e().fixed_record_length, c.length) << c.text;
    // The flag has to follow the format, or later checks would still see the format that was
    // replaced.
    if (c.format == FORMAT_FIX) {
      EXPECT_EQ(e().conflict[FLAG_FIX], 1) << c.text;
    }
  }
  // FE is accepted above because RECO gives it a length; alone it is refused, and at the earlier
  // level also with a number in FILE.
  EXPECT_EQ(parse("FILE(FE)"), STATUS_INCOMPATIBLE_OPTIONS);
  EXPECT_EQ(parse("FILE(FE,26)", kEarlierDos), STATUS_INCOMPATIBLE_OPTIONS);
}

TEST_F(ValidationTest, FixedRecordsNeedALength) {
  // Records of no bytes would read nothing from any input: RECO(0) is a bad
  // RECO argument once no later statement has given a length.
  struct Case {
    const char* text;
    EngineVariant variant;
    uint16_t status;
  } cases[] = {
      {"RECO(0)", kLaterDos, argument_status(9)},
      {"RECO(0)", kEarlierDos, argument_status(9)},
      {"FILE(FE) RECO(0)", kLaterDos, argument_status(9)},
      {"FILE(FIX,80) RECO(0)", kLaterDos, argument_status(9)},
      {"FILE(VS) RECO(0) SORT(1,1,CHA,A)", kLaterDos, argument_status(9)},
      {"RECO(0) FILE(FIX,80)", kLaterDos, 0},
      {"RECO(1)", kLaterDos, 0},
  };
  // FILE(FIX,80) RECO(0) and RECO(0) FILE(FIX,80) differ only in order: the last length given
  // counts, 0 in the first and 80 in the second. The check therefore has to wait for the end of
  // the statements.
  for (const Case& c : cases) EXPECT_EQ(parse(c.text, c.variant), c.status) << c.text;
}

TEST_F(ValidationTest, AddrAndKeyoBuildTheOutrList) {
  ASSERT_EQ(parse("ADDR"), 0);
  ASSERT_EQ(e().outrec.count, 1);
  EXPECT_EQ(e().outrec.entries[0].kind, OUTREC_RRN);
  EXPECT_EQ(e().outrec.entries[0].length, 4);
  // ADDR with OUTR is a forbidden pair, yet the parse gives 0, so validation must raise this flag
  // only after the matrix has been checked.
  EXPECT_EQ(e().conflict[FLAG_OUTR], 1);

  // The list starts with the 4-byte record number, followed by one field per key in key order: 1 +
  // 3 = 4 items. The key "#2" becomes position 2 with the delimited length.
  ASSERT_EQ(parse("KEYO SORT(1,5,CHA,A,10,3,BIN,D,#2,CHA,A)"), 0);
  ASSERT_EQ(e().outrec.count, 4);
  const auto& items = e().outrec.entries;
  EXPECT_EQ(items[0].kind, OUTREC_RRN);
  EXPECT_EQ(items[0].length, 4);
  EXPECT_EQ(items[1].kind, OUTREC_FIELD);
  EXPECT_EQ(items[1].position, 1);
  EXPECT_EQ(items[1].length, 5);
  EXPECT_EQ(items[2].position, 10);
  EXPECT_EQ(items[2].length, 3);
  EXPECT_EQ(items[3].position, 2);
  EXPECT_EQ(items[3].length, kLengthDelimited);
  EXPECT_EQ(e().conflict[FLAG_OUTR], 1);

  // With RRN as its argument and no keys, KEYO gives the same single item as ADDR.
  ASSERT_EQ(parse("KEYO(RRN)"), 0);
  EXPECT_EQ(e().outrec.count, 1);
  EXPECT_EQ(e().outrec.entries[0].kind, OUTREC_RRN);
}

// 19 keys give 20 OUTR items; 20 keys would need a 21st, which is refused.
TEST_F(ValidationTest, KeyoListFitsTheOutrTable) {
  ASSERT_EQ(parse("KEYO SORT(" + repeat("1,5,CHA,A", 19) + ")"), 0);
  EXPECT_EQ(e().outrec.count, 20);
  EXPECT_EQ(parse("KEYO SORT(" + repeat("1,5,CHA,A", 20) + ")"), STATUS_TOO_MANY_ENTRIES);
}

TEST_F(ValidationTest, SumBecomesADuplicateTestOnTheKeys) {
  ASSERT_EQ(parse("SORT(1,5,CHA,A,10,3,BIN,D,#4,CHA,A,30,Z,CHA,A) SUM(20,4,ZD)"), 0);
  // The four entries are copies of the sort keys, in order and with their special lengths. The
  // field 20,4 that SUM adds up is not among them; it is counted in sum_fields.
  ASSERT_EQ(e().dup_fields.count, 4);
  const auto& f = e().dup_fields.entries;
  EXPECT_EQ(f[0].position, 1);
  EXPECT_EQ(f[0].length, 5);
  EXPECT_EQ(f[1].position, 10);
  EXPECT_EQ(f[1].length, 3);
  EXPECT_EQ(f[2].position, 4);
  EXPECT_EQ(f[2].length, kLengthDelimited);
  EXPECT_EQ(f[3].position, 30);
  EXPECT_EQ(f[3].length, kLengthToNul);
  // Validation sets this itself, although the text has no DUPO. A DUPO written beside SUM is
  // refused below, so that check has to come before the flag is set.
  EXPECT_EQ(e().given[GIVEN_DUPO], 1);
  EXPECT_EQ(e().duplicate_filter_active, 1);
  EXPECT_EQ(e().held_buffer_size, 2000u);
  EXPECT_EQ(e().sum_fields.count, 1);

  EXPECT_EQ(parse("SORT(1,5,CHA,A) SUM DUPO"), STATUS_INCOMPATIBLE_OPTIONS);
  EXPECT_EQ(parse("DUPI(1,5) SORT(1,5,CHA,A) SUM"), STATUS_INCOMPATIBLE_OPTIONS);
  // There is no SORT here either, but the clash with DUPE is reported first, not the missing SORT.
  EXPECT_EQ(parse("DUPE SUM"), STATUS_INCOMPATIBLE_OPTIONS);
  EXPECT_EQ(parse("SUM(1,2,ZD)"), STATUS_SUM_WITHOUT_SORT);
}

TEST_F(ValidationTest, FailedValidationChangesNothingAfterIt) {
  // 15762 for FE stops validation before KEYO fills the OUTR list.
  ASSERT_EQ(parse("FILE(FE) KEYO SORT(1,5,CHA,A)"), STATUS_INCOMPATIBLE_OPTIONS);
  // Had validation gone on, KEYO would have left two items here, the record number and the key
  // 1,5, and raised the OUTR flag.
  EXPECT_EQ(e().outrec.count, 0);
  EXPECT_EQ(e().conflict[FLAG_OUTR], 0);
}

}  // namespace
}  // namespace engine
