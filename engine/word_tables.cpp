// The word tables of the control language, for both engine levels.
// (Not built yet.)
#include "word_tables.h"

namespace engine {

static const uint8_t kEmpty[] = {2, 0xFF};
const WordTables kLaterWordTables{{kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}, {kEmpty}};
const WordTables kEarlierWordTables = kLaterWordTables;

}  // namespace engine
