// IMSAAE entered through the program table: length and text in, text out.
#include "imsaae.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "code_page_037.h"
#include "parameter_bytes.h"

namespace {

class ImsaaeTest : public ::testing::Test {
 protected:
  ImsaaeTest() { programs.add("IMSAAE", panels::make_imsaae); }

  int translate(uint16_t length, std::vector<uint8_t>& text) {
    panels::store_u16_machine(length_item.data(), length);
    return programs.call("IMSAAE", {rt::Item(length_item), rt::Item(text)});
  }

  rt::ProgramTable programs;
  std::array<uint8_t, 2> length_item{};
};

TEST_F(ImsaaeTest, TranslatesThroughItsOwnTable) {
  struct {
    uint8_t in, out;
  } const cases[] = {
      {'A', 0xC1}, {'I', 0xC9}, {'J', 0xD1}, {'S', 0xE2}, {'Z', 0xE9}, {'a', 0x81}, {'z', 0xA9},
      {'0', 0xF0}, {'9', 0xF9}, {' ', 0x40}, {'\'', 0x7D}, {'"', 0x7F}, {'!', 0x5A}, {'$', 0x5B},
      // Where this table departs from code page 037.
      {'[', 0xAD}, {']', 0xBD}, {'^', 0x5F}, {'|', 0x6A},
      // Control characters as code page 037 has them (the engine's table
      // differs for several of these).
      {0x00, 0x00}, {0x08, 0x16}, {0x0A, 0x25}, {0x14, 0x3C}, {0x15, 0x3D}, {0x1C, 0x1C}, {0x7F, 0x07},
      // The upper half: zero bytes, but 0xFF stays.
      {0x80, 0x00}, {0xC1, 0x00}, {0xFE, 0x00}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in));
    std::vector<uint8_t> text{c.in};
    EXPECT_EQ(translate(1, text), 0);
    EXPECT_EQ(text[0], c.out);
    EXPECT_EQ(panels::IMSAAE_TABLE[c.in], c.out);
  }
}

// All 256 codes in one call: the lower half is code page 037 but for four
// characters, the upper half zero bytes but 0xFF.
TEST_F(ImsaaeTest, TranslatesEveryCodeAsItsTableHasIt) {
  std::optional<common::testing::HalfTable> low = common::testing::code_page_037_low_half();
  ASSERT_TRUE(low) << "iconv cannot convert to IBM037: the C library's gconv modules are missing";
  const std::map<int, int> departures = {{'[', 0xAD}, {']', 0xBD}, {'^', 0x5F}, {'|', 0x6A}};
  for (auto [v, code] : departures) {
    EXPECT_NE(int((*low)[v]), code) << v << " is no departure from code page 037";
    (*low)[v] = static_cast<uint8_t>(code);
  }
  std::vector<uint8_t> expected(low->begin(), low->end());
  expected.resize(256, 0x00);
  expected[0xFF] = 0xFF;

  std::vector<uint8_t> text(256);
  for (int v = 0; v < 256; ++v) text[v] = static_cast<uint8_t>(v);
  EXPECT_EQ(translate(256, text), 0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(int(text[v]), int(expected[v])) << "code " << v;
}

TEST_F(ImsaaeTest, TranslatesExactlyTheFirstLengthCharacters) {
  std::vector<uint8_t> text{'A', 'B', 'C', 'D'};
  translate(3, text);
  EXPECT_EQ(text, (std::vector<uint8_t>{0xC1, 0xC2, 0xC3, 'D'}));
  translate(0, text);  // returns at once
  EXPECT_EQ(text, (std::vector<uint8_t>{0xC1, 0xC2, 0xC3, 'D'}));
}

// A length beyond the caller's text stops at its end; short or missing
// parameters are left alone.
TEST_F(ImsaaeTest, NeverPassesTheCallersItems) {
  std::vector<uint8_t> text{'A', 'B'};
  EXPECT_EQ(translate(500, text), 0);
  EXPECT_EQ(text, (std::vector<uint8_t>{0xC1, 0xC2}));

  std::array<uint8_t, 1> short_length{1};
  std::vector<uint8_t> untouched{'A'};
  EXPECT_EQ(programs.call("IMSAAE", {rt::Item(short_length), rt::Item(untouched)}), 0);
  EXPECT_EQ(untouched[0], 'A');
  EXPECT_EQ(programs.call("IMSAAE", {rt::Item(length_item)}), 0);
}

}  // namespace
