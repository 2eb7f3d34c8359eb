// Which statuses an entry of the engine may give: every failure of the
// status table, the bad-argument statuses of the keywords that have one and
// the conflict statuses of the flag pairs, less those of another build or
// entry.
#include "engine_statuses.h"

#include <algorithm>
#include <iterator>

#include "sort_engine.h"

namespace fuzz {

namespace {

// The failures of sort_engine.h: every status but 0 and 1.
constexpr uint16_t kFailures[] = {
    STATUS_BAD_KEYWORD,
    STATUS_BAD_POSITION,
    STATUS_BAD_LENGTH,
    STATUS_BAD_TYPE,
    STATUS_BAD_OPERATOR,
    STATUS_TOO_MANY_ENTRIES,
    STATUS_BAD_CONSTANT,
    STATUS_BAD_CONNECTOR,
    STATUS_BAD_ORDER,
    STATUS_OUTPUT_OPEN_FAILED,
    STATUS_OUTPUT_IS_INPUT,
    STATUS_NO_INPUT,
    STATUS_INPUT_OPEN_FAILED,
    STATUS_HEADER_CREATE_FAILED,
    STATUS_INPUT_READ_FAILED,
    STATUS_INPUT_SHORTER_THAN_HEADER,
    STATUS_HEADER_WRITE_FAILED,
    STATUS_HEADER_WRITE_SHORT,
    STATUS_INPUT_CLOSE_FAILED,
    STATUS_HEADER_CLOSE_FAILED,
    STATUS_NO_MEMORY,
    STATUS_INPUT_SEEK_FAILED,
    STATUS_WORK_OPEN_FAILED,
    STATUS_MERGE_OUTPUT_CLOSE_FAILED,
    STATUS_OUTPUT_WRITE_FAILED,
    STATUS_ALT_WITHOUT_ALTSEQ,
    STATUS_RECORD_EXCEEDS_BLOCK,
    STATUS_WORK_RECORD_EXCEEDS_BUFFER,
    STATUS_RECORD_EXCEEDS_HOLD_BUFFER,
    STATUS_SUM_WITHOUT_SORT,
    STATUS_BAD_OPERATION,
    STATUS_NOT_OPEN,
    STATUS_RELEASE_AFTER_RETURN,
    STATUS_HEADER_COPY_OPEN_FAILED,
    STATUS_HEADER_COPY_READ_FAILED,
    STATUS_HEADER_COPY_WRITE_FAILED,
    STATUS_HEADER_COPY_CLOSE_FAILED,
    STATUS_OUTPUT_CLOSE_FAILED,
    STATUS_WORK_RENAME_FAILED,
    STATUS_WORK_CLOSE_FAILED,
    STATUS_WORK_DELETE_FAILED,
    STATUS_WORK_READ_FAILED,
    STATUS_WORK_BUFFER_SHORT,
    STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER,
    STATUS_RECORD_COUNT_WRITE_FAILED,
    STATUS_HEADER_DELETE_FAILED,
    STATUS_TRAILER_WRITE_FAILED,
    STATUS_SEEK_BACK_FAILED,
    STATUS_BAD_OUTREC_ITEM,
    STATUS_PROBE_CREATE_FAILED,
    STATUS_TOO_FEW_HANDLES,
    STATUS_PROBE_CLOSE_FAILED,
    STATUS_PROBE_DELETE_FAILED,
    STATUS_PROBE_FIRST_CLOSE_FAILED,
    STATUS_PROBE_REOPEN_FAILED,
    STATUS_NO_MEMORY_BLOCK,
    STATUS_INCOMPATIBLE_OPTIONS,
};

// Keyword numbers that have a bad-argument status.
constexpr uint16_t kArgumentKeywords[] = {1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12,
                                          15, 19, 33, 51, 52, 54, 55, 56, 57, 58, 62};

// The tests run from special to general: the two Windows-only statuses must be turned away before
// the table lookup, because the table holds them for every variant.
bool is_failure_status(uint16_t status, const engine::EngineVariant& variant) {
  if (status == 0) return false;
  // Only the Windows build probes with a close and a reopen of its own.
  if ((status == STATUS_PROBE_FIRST_CLOSE_FAILED || status == STATUS_PROBE_REOPEN_FAILED) && !variant.windows())
    return false;
  if (std::find(std::begin(kFailures), std::end(kFailures), status) != std::end(kFailures)) return true;
  // Bad-argument statuses are 10000 plus a keyword number, so 10015 is looked up as 15 and found,
  // while 10008 gives 8, which is not in the list, and is refused.
  if (status > 10000 && status < 10100)
    return std::find(std::begin(kArgumentKeywords), std::end(kArgumentKeywords), status - 10000) !=
           std::end(kArgumentKeywords);
  // Takes a conflict status apart into two flag indexes. For 10203, i is 203 / 100 - 1 = 1 and j
  // is 203 % 100 - 1 = 2, which passes if there are more than two flags. 10202 gives i = j = 1 and
  // 10200 gives j = -1; both fail, since a pair counts only with the lower index first.
  if (status > 10100 && status < 10000 + 100 * (engine::kConflictFlagCount + 1)) {
    const int i = (status - 10000) / 100 - 1;
    const int j = (status - 10000) % 100 - 1;
    return i >= 0 && i < j && j < engine::kConflictFlagCount;
  }
  return false;
}

}  // namespace

bool is_possible_status(uint16_t status, EngineEntry entry, const engine::EngineVariant& variant) {
  const bool record_level_only =
      status == STATUS_BAD_OPERATION || status == STATUS_NOT_OPEN || status == STATUS_RELEASE_AFTER_RETURN;
  // There is no default case, so a compiler can warn when a new entry is added without a rule
  // here.
  switch (entry) {
    case EngineEntry::job:
    case EngineEntry::record_open:
      return status == STATUS_OK || (is_failure_status(status, variant) && !record_level_only);
    case EngineEntry::record_release:
      return status == STATUS_OK || (is_failure_status(status, variant) && status != STATUS_BAD_OPERATION);
    case EngineEntry::record_return:
      return status == STATUS_OK || status == STATUS_END_OF_DATA ||
             (is_failure_status(status, variant) && status != STATUS_BAD_OPERATION &&
              status != STATUS_RELEASE_AFTER_RETURN);
    case EngineEntry::record_close:
      // A CLOSE without an open sort gives back whatever status came last.
      return status == STATUS_OK || status == STATUS_END_OF_DATA || is_failure_status(status, variant);
  }
  return false;
}

}  // namespace fuzz
