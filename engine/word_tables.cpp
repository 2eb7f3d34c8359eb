// The word tables of the control language, for both engine levels.
//
// Each table is built at compile time into the one WordTable byte layout:
// the entry size, then per entry its minimum abbreviation and its name padded
// with blanks to the entry width, then 0xFF. The order of the entries is part
// of the language: a short abbreviation selects the first entry it agrees with.
#include <array>
#include <cstddef>
#include <iterator>

#include "word_tables.h"

namespace engine {

namespace {

struct WordEntry {
  uint8_t minimum;
  const char* name;
};

// The first N of the entries, with optionally one entry's minimum changed
// (the earlier level's tables are the later ones cut short or with one
// minimum raised).
template <std::size_t E, std::size_t N, std::size_t M>
constexpr std::array<uint8_t, 1 + E * N + 1> make_word_table(const WordEntry (&entries)[M], int changed = -1,
                                                             uint8_t changed_minimum = 0) {
  static_assert(E >= 2 && E <= 5, "entry sizes run from 2 to 5");
  static_assert(N <= M, "more entries asked for than listed");
  std::array<uint8_t, 1 + E * N + 1> bytes{};
  bytes[0] = static_cast<uint8_t>(E);
  std::size_t at = 1;
  for (std::size_t k = 0; k < N; ++k) {
    bytes[at] = static_cast<int>(k) == changed ? changed_minimum : entries[k].minimum;
    const char* c = entries[k].name;
    for (std::size_t i = 1; i < E; ++i) bytes[at + i] = static_cast<uint8_t>(*c != 0 ? *c++ : ' ');
    at += E;
  }
  bytes[at] = 0xFF;
  return bytes;
}

constexpr WordEntry kKeywordEntries[] = {
    {2, "ADDR"}, {1, "BYPA"}, {4, "CORE"}, {2, "DELI"}, {1, "FILE"}, {2, "INCL"},
    {1, "KEYO"}, {1, "LIMI"}, {1, "MERG"}, {2, "OMIT"}, {4, "OUTR"}, {1, "PAUS"},
    {1, "RECO"}, {1, "SORT"}, {1, "WORK"}, {2, "ALTS"}, {2, "EQUA"}, {4, "DUPO"},
    {4, "DUPE"}, {4, "DUPI"}, {4, "ORIG"}, {2, "APOS"}, {3, "SUM"},  {1, "LAST"},
    {4, "APPE"}, {4, "OVER"}, {2, "OPEN"}, {4, "NOYI"}, {3, "VERB"},
};
constexpr WordEntry kFormatEntries[] = {
    {3, "FIX"}, {2, "FE"}, {3, "TXT"}, {2, "VS"}, {2, "BT"},
    {2, "RV"}, {3, "CVS"}, {3, "PRE"}, {2, "GP"}, {2, "DB3"},
};
constexpr WordEntry kKeyTypeEntries[] = {
    {1, "CHA"}, {3, "ALP"}, {2, "SU"}, {3, "SLI"}, {1, "NUM"}, {3, "STI"}, {3, "STS"},
    {1, "ZD"},  {1, "T"},   {1, "INT"}, {1, "PD"}, {2, "BIN"}, {3, "ALT"}, {1, "E"},
    {1, "W"},   {2, "SP"},  {2, "DP"},  {1, "FI"}, {1, "FL"},
};
constexpr WordEntry kSumTypeEntries[] = {
    {1, "ZD"}, {2, "BIN"}, {1, "INT"}, {1, "PD"}, {1, "EEE"}, {2, "FL"}, {1, "WOR"}, {2, "FIX"}, {1, "NUM"},
};
constexpr WordEntry kOutrItemEntries[] = {
    {4, "XXXX"}, {4, "RECL"}, {3, "RRN"}, {3, "RBA"}, {4, "CRLF"},
    {4, "BT-R"}, {4, "HL-R"}, {4, "DUPC"}, {4, "ARRN"},
};
constexpr WordEntry kOperatorEntries[] = {
    {2, "CO"}, {2, "EQ"}, {2, "NE"}, {2, "GT"}, {2, "GE"}, {2, "LT"}, {2, "LE"},
};
// XXX is a placeholder connector: accepted as a word, it builds no record.
constexpr WordEntry kConnectorEntries[] = {{3, "XXX"}, {1, "AND"}, {1, "OR"}};
constexpr WordEntry kSortOrderEntries[] = {{1, "A"}, {1, "D"}};
constexpr WordEntry kBypaModeEntries[] = {{1, "D"}, {1, "R"}};
constexpr WordEntry kRrnOptionEntries[] = {{3, "RRN"}};

constexpr auto kKeywords = make_word_table<5, std::size(kKeywordEntries)>(kKeywordEntries);
constexpr auto kFormats = make_word_table<4, std::size(kFormatEntries)>(kFormatEntries);
constexpr auto kKeyTypes = make_word_table<4, std::size(kKeyTypeEntries)>(kKeyTypeEntries);
constexpr auto kSumTypes = make_word_table<4, std::size(kSumTypeEntries)>(kSumTypeEntries);
constexpr auto kOutrItems = make_word_table<5, std::size(kOutrItemEntries)>(kOutrItemEntries);
constexpr auto kOperators = make_word_table<3, std::size(kOperatorEntries)>(kOperatorEntries);
constexpr auto kConnectors = make_word_table<4, std::size(kConnectorEntries)>(kConnectorEntries);
constexpr auto kSortOrder = make_word_table<2, std::size(kSortOrderEntries)>(kSortOrderEntries);
constexpr auto kBypaMode = make_word_table<2, std::size(kBypaModeEntries)>(kBypaModeEntries);
constexpr auto kRrnOption = make_word_table<4, std::size(kRrnOptionEntries)>(kRrnOptionEntries);

// The earlier level: 24 keywords (none after LAST) with APOS needing four
// letters, no GP and DB3 formats, BIN needing three letters as a key type,
// no NUM SUM type.
constexpr auto kEarlierKeywords = make_word_table<5, KW_LAST + 1>(kKeywordEntries, KW_APOS, 4);
constexpr auto kEarlierFormats = make_word_table<4, FORMAT_PRE + 1>(kFormatEntries);
constexpr auto kEarlierKeyTypes = make_word_table<4, std::size(kKeyTypeEntries)>(kKeyTypeEntries, KEY_BIN, 3);
constexpr auto kEarlierSumTypes = make_word_table<4, SUM_FIX + 1>(kSumTypeEntries);

}  // namespace

const WordTables kLaterWordTables{
    {kKeywords.data()},  {kFormats.data()},   {kKeyTypes.data()},  {kSumTypes.data()},
    {kOutrItems.data()}, {kOperators.data()}, {kConnectors.data()}, {kSortOrder.data()},
    {kBypaMode.data()},  {kRrnOption.data()},
};

const WordTables kEarlierWordTables{
    {kEarlierKeywords.data()}, {kEarlierFormats.data()}, {kEarlierKeyTypes.data()},
    {kEarlierSumTypes.data()}, {kOutrItems.data()},      {kOperators.data()},
    {kConnectors.data()},      {kSortOrder.data()},      {kBypaMode.data()},
    {kRrnOption.data()},
};

}  // namespace engine
