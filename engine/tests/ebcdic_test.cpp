// The engine's EBCDIC tables and "&H" constants.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "code_page_037.h"
#include "ebcdic.h"

namespace engine {
namespace {

using common::testing::HalfTable;

// The upper half of a table as a fixture writes it: a line "8: 68 DC ..." per
// high digit 8 to F in order, 16 codes each; lines beginning "#" are
// comments. Nothing when the file is missing or not of that form.
std::optional<HalfTable> read_high_half(const std::string& path) {
  std::ifstream file(path);
  HalfTable table{};
  std::size_t filled = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string row;
    words >> row;
    if (filled == table.size() || row != std::string(1, "89ABCDEF"[filled / 16]) + ":") return std::nullopt;
    for (int column = 0; column < 16; ++column) {
      unsigned code = 0;
      if (!(words >> std::hex >> code) || code > 0xFF) return std::nullopt;
      table[filled++] = static_cast<uint8_t>(code);
    }
  }
  if (filled != table.size()) return std::nullopt;
  return table;
}

std::string hex_byte(int v) {
  std::ostringstream s;
  s << "byte 0x" << std::hex << std::uppercase << v;
  return s.str();
}

// Every code of the lower half is code page 037's but for the six control
// codes the engine gives others; decoding follows, the tables being inverse.
TEST(Ebcdic, EncodeTableLowHalfIsCodePage037ButSixControlCodes) {
  std::optional<HalfTable> expected = common::testing::code_page_037_low_half();
  ASSERT_TRUE(expected) << "iconv cannot convert to IBM037: the C library's gconv modules are missing";
  const std::map<int, int> departures = {{0x08, 0x08}, {0x0A, 0x15}, {0x14, 0xB6},
                                         {0x15, 0xB5}, {0x1C, 0x22}, {0x7F, 0x04}};
  for (auto [v, code] : departures) {
    EXPECT_NE(int((*expected)[v]), code) << hex_byte(v) << " is no departure from code page 037";
    (*expected)[v] = static_cast<uint8_t>(code);
  }
  for (int v = 0; v < 128; ++v) EXPECT_EQ(int(EBCDIC_ENCODE_TABLE[v]), int((*expected)[v])) << hex_byte(v);
}

TEST(Ebcdic, EncodeTableHighHalfIsTheFixture) {
  const std::optional<HalfTable> high = read_high_half(ENGINE_TEST_FIXTURES "/ebcdic_encode_high.txt");
  ASSERT_TRUE(high) << "fixture ebcdic_encode_high.txt missing or malformed";
  for (int v = 128; v < 256; ++v) EXPECT_EQ(int(EBCDIC_ENCODE_TABLE[v]), int((*high)[v - 128])) << hex_byte(v);
}

// Checks the two translation tables against each other and against known codes, then the two
// routines that change a text in place: translation up to the NUL, and the conversion of "&H"
// digits to bytes. The inverse test alone would accept any matching pair of tables, so the known
// codes pin the actual values.
TEST(Ebcdic, TablesAreInversePermutations) {
  std::set<int> codes;
  for (int v = 0; v < 256; ++v) {
    codes.insert(EBCDIC_ENCODE_TABLE[v]);
    EXPECT_EQ(EBCDIC_DECODE_TABLE[EBCDIC_ENCODE_TABLE[v]], v) << v;
    EXPECT_EQ(EBCDIC_ENCODE_TABLE[EBCDIC_DECODE_TABLE[v]], v) << v;
  }
  EXPECT_EQ(codes.size(), 256u);
}

TEST(Ebcdic, KnownCodes) {
  struct Case {
    uint8_t ascii, ebcdic;
  } cases[] = {
      {' ', 0x40}, {'0', 0xF0}, {'9', 0xF9}, {'A', 0xC1}, {'I', 0xC9}, {'J', 0xD1}, {'S', 0xE2}, {'Z', 0xE9},
      {'a', 0x81}, {'z', 0xA9}, {'.', 0x4B}, {'+', 0x4E}, {'-', 0x60}, {'\t', 0x05}, {'|', 0x4F}, {'!', 0x5A},
      // The six control codes that differ from code page 037.
      {0x08, 0x08}, {0x0A, 0x15}, {0x14, 0xB6}, {0x15, 0xB5}, {0x1C, 0x22}, {0x7F, 0x04},
      // The upper half.
      {0x80, 0x68}, {0xA0, 0x45}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(EBCDIC_ENCODE_TABLE[c.ascii], c.ebcdic) << int(c.ascii);
}

TEST(Ebcdic, TranslationStopsAtTheNul) {
  uint8_t text[] = {'A', 'b', '1', 0, 'X'};
  encode_ebcdic(text);
  EXPECT_EQ(text[0], 0xC1);
  EXPECT_EQ(text[1], 0x82);
  EXPECT_EQ(text[2], 0xF1);
  EXPECT_EQ(text[4], 'X');
  // Decoding finds the same end because none of the three encoded bytes is 0.
  decode_ebcdic(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "Ab1");
  EXPECT_EQ(text[4], 'X');
}

TEST(Ebcdic, HexToBytes) {
  struct Case {
    const char* text;
    bool ok;
    // A string with a given length where needed, since a plain literal would end at the zero byte
    // of "&Hff00".
    std::string bytes;
  } cases[] = {
      {"&H0D0A", true, "\r\n"}, {"&hff00", true, std::string("\xff\0", 2)}, {"&HaBcD", true, "\xab\xcd"},
      {"&H", true, ""},         {"&H0D0", false, ""},                       {"&H4G", false, ""},
      {"&H 1", false, ""},      {"&H-1", false, ""},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    auto* p = reinterpret_cast<uint8_t*>(buffer.data());
    EXPECT_EQ(hex_to_bytes(p), c.ok) << c.text;
    if (c.ok) {
      // The bytes replace the text from its start, prefix included: "&H0D0A" leaves CR LF in the
      // first two places.
      EXPECT_EQ(buffer.substr(0, c.bytes.size()), c.bytes) << c.text;
    }
  }
}

}  // namespace
}  // namespace engine
