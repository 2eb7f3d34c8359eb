// The SUM adders: fields in, held field out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ieee_fields.h"
#include "sum_adders.h"
#include "word_tables.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives the characters as they stand, so the literals in the cases are ASCII fields, without a
// terminator.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One addition: held is the field before the call and expected the same field after it. A case
// where expected equals held checks that the adder refused the input.
struct AddCase {
  const char* name;
  uint8_t type;
  Bytes held;
  Bytes added;
  Bytes expected;
};

// Runs one case through add_sum_field. A failed assertion returns from this function only, so the
// calling loop goes on to the next case, and the trace gives the name of the one that failed.
void check(const AddCase& c) {
  SCOPED_TRACE(c.name);
  // The adder gets a single length for both fields, so they must be equally long or it would read
  // past the shorter one.
  ASSERT_EQ(c.held.size(), c.added.size());
  // Guard bytes on both sides of the held field show that nothing outside it is written.
  Bytes buffer(c.held.size() + 2, 0xEE);
  std::copy(c.held.begin(), c.held.end(), buffer.begin() + 1);
  Bytes added = c.added;
  add_sum_field(c.type, buffer.data() + 1, added.data(), static_cast<uint16_t>(c.held.size()));
  EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end() - 1), c.expected);
  EXPECT_EQ(buffer.front(), 0xEE);
  EXPECT_EQ(buffer.back(), 0xEE);
  EXPECT_EQ(added, c.added);  // the new record is not changed
}

// BIN and FIX have the high byte first, INT and WOR the low byte first. A carry out of the top
// byte is dropped: FF FF plus 1 gives 00 00. Signed values need no special path, since FE FF FF FF
// (-2) plus 5 wraps to 3. Fields over 8 bytes are left as they are.
TEST(SumAdders, Binary) {
  const AddCase cases[] = {
      {"BIN wraps", SUM_BIN, {0xFF, 0xFF}, {0x00, 0x01}, {0x00, 0x00}},
      {"BIN carry", SUM_BIN, {0x01, 0xFF}, {0x00, 0x01}, {0x02, 0x00}},
      {"FIX as BIN", SUM_FIX, {0x00, 0x00, 0xFF}, {0x00, 0x00, 0x02}, {0x00, 0x01, 0x01}},
      {"INT little-endian carry", SUM_INT, {0xFF, 0x00}, {0x01, 0x00}, {0x00, 0x01}},
      {"INT minus one plus one", SUM_INT, {0xFF, 0xFF}, {0x01, 0x00}, {0x00, 0x00}},
      {"WOR as INT", SUM_WOR, {0xFE, 0xFF, 0xFF, 0xFF}, {0x05, 0x00, 0x00, 0x00}, {0x03, 0x00, 0x00, 0x00}},
      {"BIN 8 bytes", SUM_BIN, Bytes(8, 0xFF), Bytes{0, 0, 0, 0, 0, 0, 0, 2}, Bytes{0, 0, 0, 0, 0, 0, 0, 1}},
      {"BIN over 8 bytes unchanged", SUM_BIN, Bytes(9, 1), Bytes(9, 1), Bytes(9, 1)},
      {"INT over 8 bytes unchanged", SUM_INT, Bytes(9, 1), Bytes(9, 1), Bytes(9, 1)},
  };
  for (const AddCase& c : cases) check(c);
}

// The length selects the format, 4 bytes for single and 8 for double, and another length leaves
// the field alone. The values are exact in binary, so the results can be compared byte by byte.
TEST(SumAdders, Float) {
  auto f32 = [](float v) {
    Bytes b(4);
    store_float_le(b.data(), v);
    return b;
  };
  auto f64 = [](double v) {
    Bytes b(8);
    store_double_le(b.data(), v);
    return b;
  };
  const AddCase cases[] = {
      {"EEE single", SUM_EEE, f32(1.5f), f32(2.25f), f32(3.75f)},
      {"FL double", SUM_FL, f64(-1.25), f64(0.5), f64(-0.75)},
      {"EEE other length unchanged", SUM_EEE, Bytes{1, 2, 3, 4, 5, 6}, Bytes{1, 1, 1, 1, 1, 1}, Bytes{1, 2, 3, 4, 5, 6}},
  };
  for (const AddCase& c : cases) check(c);
}

// The low nibble of the last byte is the sign and every other nibble a digit. F reads as plus and
// B as minus, but results are written with C or D: 5F plus 3B is 5 - 3, stored as 2C. Overflow
// keeps the low digits and the sign, so 999 + 1 gives 000.
TEST(SumAdders, Packed) {
  const AddCase cases[] = {
      {"plus five minus five is negative zero", SUM_PD, {0x5C}, {0x5D}, {0x0D}},
      {"overflow drops the carry", SUM_PD, {0x99, 0x9C}, {0x00, 0x1C}, {0x00, 0x0C}},
      {"positive result", SUM_PD, {0x12, 0x3C}, {0x04, 0x5D}, {0x07, 0x8C}},
      {"negative result", SUM_PD, {0x04, 0x5C}, {0x12, 0x3D}, {0x07, 0x8D}},
      {"two negatives", SUM_PD, {0x1D}, {0x2D}, {0x3D}},
      {"signs F and B", SUM_PD, {0x5F}, {0x3B}, {0x2C}},
      {"negative overflow", SUM_PD, {0x99, 0x9D}, {0x00, 0x2D}, {0x00, 0x1D}},
      {"sign nibble a digit: unchanged", SUM_PD, {0x12, 0x34}, {0x00, 0x1C}, {0x12, 0x34}},
      {"added sign a digit: unchanged", SUM_PD, {0x00, 0x1C}, {0x12, 0x34}, {0x00, 0x1C}},
      {"digit nibble not a digit: unchanged", SUM_PD, {0x1A, 0x1C}, {0x00, 0x1C}, {0x1A, 0x1C}},
      {"over 13 bytes unchanged", SUM_PD, Bytes(14, 0x0C), Bytes(14, 0x0C), Bytes(14, 0x0C)},
  };
  for (const AddCase& c : cases) check(c);
  // Thirteen bytes: 25 digits.
  Bytes held(13, 0x00);
  // Thirteen bytes are 26 nibbles, 25 digits and the sign, and this is the longest field the adder
  // accepts.
  held[12] = 0x1C;
  Bytes added(13, 0x99);
  added[12] = 0x9C;
  Bytes expected(13, 0x00);
  expected[12] = 0x0C;  // 1 + 99...9 overflows all 25 digits
  check({"25 digits", SUM_PD, held, added, expected});
  // 23 nines minus one.
  Bytes nines(12, 0x99);
  // The last digit shares its byte with the sign, so only 9C changes, to 8C. Twenty-three digits
  // do not fit in a 64-bit integer, so an exact result shows that no digits were lost on the way.
  nines[11] = 0x9C;
  Bytes one(12, 0x00);
  one[11] = 0x1D;
  Bytes less(12, 0x99);
  less[11] = 0x8C;
  check({"nines minus one", SUM_PD, nines, one, less});
}

// The high nibble of the last byte carries the sign: 7 is minus in ASCII and D in EBCDIC. In "1u"
// the u is 0x75, so the value is -15, and 5 - 15 = -10 is written as "1p". In the mixed case the
// leading digit takes its zone from the new field (34), while the last byte keeps the zone of the
// held one (F6).
TEST(SumAdders, Zoned) {
  const AddCase cases[] = {
      {"ASCII", SUM_ZD, text("12"), text("34"), text("46")},
      {"ASCII with a negative", SUM_ZD, text("12"), text("0q"), text("11")},
      {"negative result takes the new sign zone", SUM_ZD, text("05"), text("1u"), text("1p")},
      {"EBCDIC", SUM_ZD, {0xF1, 0xF2}, {0xF3, 0xC4}, {0xF4, 0xF6}},
      {"EBCDIC negatives", SUM_ZD, {0xF1, 0xD2}, {0xF0, 0xD3}, {0xF1, 0xD5}},
      {"digit zone from the new field", SUM_ZD, {0xF1, 0xF2}, {0x33, 0x34}, {0x34, 0xF6}},
      {"one byte", SUM_ZD, text("5"), text("4"), text("9")},
      {"one byte overflow", SUM_ZD, text("5"), text("6"), text("1")},
      {"zero minus zero", SUM_ZD, text("0"), text("p"), text("p")},
      {"sixteen bytes", SUM_ZD, text("0000000000000001"), text("9999999999999999"), text("0000000000000000")},
      {"unsigned zone: unchanged", SUM_ZD, {0x31, 0x02}, text("11"), {0x31, 0x02}},
      {"low nibble not a digit: unchanged", SUM_ZD, text(":1"), text("11"), text(":1")},
      {"over 16 bytes unchanged", SUM_ZD, text("00000000000000001"), text("00000000000000001"),
       text("00000000000000001")},
  };
  for (const AddCase& c : cases) check(c);
}

TEST(SumAdders, NumberText) {
  const AddCase cases[] = {
      {"decimals of the held field", SUM_NUM, text("  1.50"), text("  2.25"), text("  3.75")},
      {"overflow", SUM_NUM, text("99"), text(" 1"), text("**")},
      {"overflow stays", SUM_NUM, text("*9"), text(" 1"), text("*9")},
      {"leading zero dropped", SUM_NUM, text(".50"), text(".25"), text(".75")},
      {"negative", SUM_NUM, text(" 5"), text("-7"), text("-2")},
      {"no decimals", SUM_NUM, text("  10"), text("1.9 "), text("  12")},
      {"not a number reads as 0", SUM_NUM, text("ab"), text(" 3"), text(" 3")},
      {"over 19 bytes unchanged", SUM_NUM, text(std::string(19, ' ') + "1"), text(std::string(19, ' ') + "1"),
       text(std::string(19, ' ') + "1")},
  };
  for (const AddCase& c : cases) check(c);
}

// The same rules with EBCDIC bytes: 40 is the space, 4B the point, 60 the minus and 5C the
// asterisk. The call names no code set, so the adder has to tell it from the fields.
TEST(SumAdders, NumberTextInEbcdic) {
  const AddCase cases[] = {
      {"decimals", SUM_NUM, {0x40, 0xF1, 0x4B, 0xF5, 0xF0}, {0x40, 0xF2, 0x4B, 0xF2, 0xF5}, {0x40, 0xF3, 0x4B, 0xF7, 0xF5}},
      {"negative", SUM_NUM, {0x40, 0xF2}, {0x60, 0xF5}, {0x60, 0xF3}},
      {"overflow", SUM_NUM, {0xF9, 0xF9}, {0x40, 0xF1}, {0x5C, 0x5C}},
      {"overflow stays", SUM_NUM, {0x5C, 0xF1}, {0x40, 0xF1}, {0x5C, 0xF1}},
  };
  for (const AddCase& c : cases) check(c);
}

// A type code without an adder leaves the held field as it was.
TEST(SumAdders, UnknownTypeChangesNothing) { check({"type 9", 9, {1, 2}, {3, 4}, {1, 2}}); }

}  // namespace
}  // namespace engine
