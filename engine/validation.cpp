// Checks across statements, keyword conflicts and the defaults they complete.
//
// After the last statement the keyword combinations are checked against a
// fixed conflict matrix (one per engine level), and the values that depend on
// several statements are completed: the OUTR lists of ADDR and KEYO, the FIX
// format that RECO implies (whose records must have a length), the BYPA count of a plain BYPA, and the duplicate
// test on the sort keys that SUM stands for.
#include <array>
#include <span>

#include "engine.h"

namespace engine {

namespace {

using ConflictMatrix = std::array<std::array<uint8_t, kConflictFlagCount>, kConflictFlagCount>;

struct FlagPair {
  uint8_t i;
  uint8_t j;
};

// The pairs, plus every pair of two different formats from FIX up to
// last_format; only entries with i < j are ever read.
constexpr ConflictMatrix make_conflict_matrix(std::span<const FlagPair> pairs, uint8_t last_format) {
  ConflictMatrix m{};
  for (const FlagPair& p : pairs) m[p.i][p.j] = 1;
  for (int i = FLAG_FIX; i <= last_format; ++i)
    for (int j = i + 1; j <= last_format; ++j) m[i][j] = 1;
  return m;
}

constexpr FlagPair kLaterPairs[] = {
    {FLAG_ADDR, FLAG_KEYO}, {FLAG_ADDR, FLAG_OUTR}, {FLAG_ADDR, FLAG_RECORD_LEVEL},
    {FLAG_ADDR, FLAG_RV}, {FLAG_ADDR, FLAG_CVS}, {FLAG_ADDR, FLAG_DB3},
    {FLAG_BYPA, FLAG_RECORD_LEVEL}, {FLAG_BYPA, FLAG_RV}, {FLAG_BYPA, FLAG_CVS}, {FLAG_BYPA, FLAG_DB3},
    {FLAG_INCL, FLAG_OMIT},
    {FLAG_KEYO, FLAG_OUTR}, {FLAG_KEYO, FLAG_RECORD_LEVEL},
    {FLAG_KEYO, FLAG_RV}, {FLAG_KEYO, FLAG_CVS}, {FLAG_KEYO, FLAG_DB3},
    {FLAG_LIMI, FLAG_RECORD_LEVEL},
    {FLAG_OUTR, FLAG_RV}, {FLAG_OUTR, FLAG_CVS}, {FLAG_OUTR, FLAG_DB3},
    {FLAG_RECORD_LEVEL, FLAG_RECO}, {FLAG_RECORD_LEVEL, FLAG_FIX}, {FLAG_RECORD_LEVEL, FLAG_FE},
    {FLAG_RECORD_LEVEL, FLAG_TXT}, {FLAG_RECORD_LEVEL, FLAG_VS}, {FLAG_RECORD_LEVEL, FLAG_RV},
    {FLAG_RECORD_LEVEL, FLAG_CVS}, {FLAG_RECORD_LEVEL, FLAG_PRE}, {FLAG_RECORD_LEVEL, FLAG_GP},
    {FLAG_RECORD_LEVEL, FLAG_DB3},
    {FLAG_RECO, FLAG_TXT}, {FLAG_RECO, FLAG_BT}, {FLAG_RECO, FLAG_RV},
    {FLAG_RECO, FLAG_CVS}, {FLAG_RECO, FLAG_PRE}, {FLAG_RECO, FLAG_DB3},
};

constexpr FlagPair kEarlierPairs[] = {
    {FLAG_ADDR, FLAG_KEYO}, {FLAG_ADDR, FLAG_OUTR}, {FLAG_ADDR, FLAG_RECORD_LEVEL},
    {FLAG_BYPA, FLAG_RECORD_LEVEL}, {FLAG_KEYO, FLAG_RECORD_LEVEL}, {FLAG_LIMI, FLAG_RECORD_LEVEL},
    {FLAG_INCL, FLAG_OMIT},
    {FLAG_RECORD_LEVEL, FLAG_RECO}, {FLAG_RECORD_LEVEL, FLAG_FIX}, {FLAG_RECORD_LEVEL, FLAG_FE},
    {FLAG_RECORD_LEVEL, FLAG_TXT}, {FLAG_RECORD_LEVEL, FLAG_VS}, {FLAG_RECORD_LEVEL, FLAG_RV},
    {FLAG_RECORD_LEVEL, FLAG_CVS}, {FLAG_RECORD_LEVEL, FLAG_PRE},
    {FLAG_RECO, FLAG_TXT}, {FLAG_RECO, FLAG_PRE},
};

constexpr ConflictMatrix kLaterMatrix = make_conflict_matrix(kLaterPairs, FLAG_DB3);
// The earlier level has 18 flags: no GP and DB3.
constexpr ConflictMatrix kEarlierMatrix = make_conflict_matrix(kEarlierPairs, FLAG_PRE);
constexpr int kEarlierConflictFlagCount = 18;

}  // namespace

bool Engine::check_keyword_conflicts() {
  if (alt_key_used && !given[GIVEN_ALTS]) return fail(STATUS_ALT_WITHOUT_ALTSEQ);
  const bool earlier = variant_.earlier();
  const ConflictMatrix& matrix = earlier ? kEarlierMatrix : kLaterMatrix;
  const int flags = earlier ? kEarlierConflictFlagCount : kConflictFlagCount;
  for (int i = 0; i < flags; ++i) {
    if (!conflict[i]) continue;
    for (int j = i + 1; j < flags; ++j) {
      if (conflict[j] && matrix[i][j]) return fail(conflict_status(i, j));
    }
  }
  return succeed();
}

namespace {

// KEYO: the output record is the record number and every key field. With
// 20 keys that is one item more than the OUTR table holds, so that case is
// refused.
bool output_record_of_keys(Engine& e) {
  if (e.keys.count + 1 > kMaxOutrecItems) return e.fail(STATUS_TOO_MANY_ENTRIES);
  e.conflict[FLAG_OUTR] = 1;
  e.outrec.clear();
  e.outrec.entries[0].kind = OUTREC_RRN;
  e.outrec.entries[0].length = 4;
  for (uint16_t k = 0; k < e.keys.count; ++k) {
    OutrecItem& item = e.outrec.entries[k + 1];
    item.kind = OUTREC_FIELD;
    item.position = e.keys.entries[k].position;
    item.length = e.keys.entries[k].length;
  }
  e.outrec.count = static_cast<uint16_t>(e.keys.count + 1);
  return true;
}

// SUM: records with equal sort keys form one duplicate group, summed into its
// first record.
bool sum_groups_of_equal_keys(Engine& e) {
  if (e.given[GIVEN_DUPO] || e.given[GIVEN_DUPE] || e.given[GIVEN_DUPI]) return e.fail(STATUS_INCOMPATIBLE_OPTIONS);
  if (!e.conflict[FLAG_SORT]) return e.fail(STATUS_SUM_WITHOUT_SORT);
  e.dup_fields.clear();
  for (uint16_t k = 0; k < e.keys.count; ++k) {
    e.dup_fields.entries[k] = DupField{e.keys.entries[k].position, e.keys.entries[k].length};
  }
  e.dup_fields.count = e.keys.count;
  e.given[GIVEN_DUPO] = 1;
  e.duplicate_filter_active = 1;
  e.held_buffer_size = 2000;
  return true;
}

}  // namespace

bool Engine::validate_statements() {
  if (!check_keyword_conflicts()) return false;

  // OUTR with SORT in a record-level sort; the lists of ADDR and KEYO below
  // are not subject to it.
  if (conflict[FLAG_RECORD_LEVEL] && conflict[FLAG_SORT] && conflict[FLAG_OUTR]) {
    return fail(conflict_status(FLAG_OUTR, FLAG_RECORD_LEVEL));
  }

  if (plain_bypa) skip_count = fixed_record_length;

  if (conflict[FLAG_ADDR]) {
    conflict[FLAG_OUTR] = 1;
    outrec.clear();
    outrec.entries[0].kind = OUTREC_RRN;
    outrec.entries[0].length = 4;
    outrec.count = 1;
  }

  if (conflict[FLAG_RECO] && !conflict[FLAG_FE]) {
    // RECO makes the records fixed, whatever FILE named before.
    conflict[FLAG_FIX] = 1;
    format_index = FORMAT_FIX;
  } else if (!conflict[FLAG_RECO] && conflict[FLAG_FE]) {
    return fail(STATUS_INCOMPATIBLE_OPTIONS);
  }
  // Fixed records of no bytes would read no record from any input and end
  // "successfully" with an empty output. FILE(FIX,0) is refused by its own
  // handler, so a length still 0 here was set by RECO(0): its argument status.
  if (conflict[FLAG_RECO] && fixed_record_length == 0) return fail(argument_status(9));

  if (conflict[FLAG_KEYO] && !output_record_of_keys(*this)) return false;
  if (given[GIVEN_SUM] && !sum_groups_of_equal_keys(*this)) return false;
  return succeed();
}

}  // namespace engine
