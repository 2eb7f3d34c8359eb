// Key types, field location, the record comparator and the condition operators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine.h"
#include "fault_services.h"
#include "ieee_fields.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// The vector's size carries the length and no terminator is added, so a NUL inside the string
// stays an ordinary byte of the field.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The four-byte size matters as much as the value: FL and E fields are read as numbers only at the
// lengths 4 and 8 used by these two helpers.
Bytes f32(float v) {
  Bytes b(4);
  store_float_le(b.data(), v);
  return b;
}
Bytes f64(double v) {
  Bytes b(8);
  store_double_le(b.data(), v);
  return b;
}

// Equality passes through unchanged, so a row that expects COMPARE_EQUAL has to be equal in both
// directions.
CompareResult opposite(CompareResult r) {
  return r == COMPARE_FIRST_GREATER ? COMPARE_FIRST_LESS : (r == COMPARE_FIRST_LESS ? COMPARE_FIRST_GREATER : r);
}

class CompareTest : public ::testing::Test {
 protected:
  // Both fields as they are; the work length is the second field's length.
  CompareResult compare(uint8_t type, const Bytes& a, const Bytes& b) {
    // The operands are first data and length, second data and length, then the work length.
    // Swapping a and b therefore also changes the work length when the sizes differ: "ABC" against
    // "ABCD" works over 4 bytes, the reverse over 3.
    return e.compare_key_type(type, {a.data(), static_cast<uint16_t>(a.size()), b.data(),
                                     static_cast<uint16_t>(b.size()), static_cast<uint16_t>(b.size())});
  }

  // Declared before the engine because the engine is constructed with it: members are built in
  // declaration order and destroyed in reverse, so the services outlive the engine.
  testing::FaultInjectingServices services;
  Engine e{services};
};

struct PairCase {
  const char* name;
  uint8_t type;
  Bytes first;
  Bytes second;
  CompareResult expected;  // the reverse order gives the opposite
};

// Some values behind the rows: W {00 01} is 256 against 255; INT {FE FF} is -2 against -1; PD {12
// 3D} is -123 against -45; ZD {31 72} is -12 against -15. The ALP row with { and [ matters because
// they differ by 0x20, just like a letter's two cases, and must still not be folded together.
TEST_F(CompareTest, TypeComparesBothWaysRound) {
  const PairCase cases[] = {
      {"CHA shorter equal prefix", KEY_CHA, text("ABC"), text("ABCD"), COMPARE_FIRST_LESS},
      {"CHA first byte decides", KEY_CHA, text("ABD"), text("ABCD"), COMPARE_FIRST_GREATER},
      {"CHA case matters", KEY_CHA, text("abc"), text("ABC"), COMPARE_FIRST_GREATER},
      {"CHA bytes unsigned", KEY_CHA, Bytes{0x80}, Bytes{0x7F}, COMPARE_FIRST_GREATER},
      {"CHA equal", KEY_CHA, text("AB"), text("AB"), COMPARE_EQUAL},
      {"CHA empty", KEY_CHA, Bytes{}, text("A"), COMPARE_FIRST_LESS},
      {"SU as CHA", KEY_SU, text("ABC"), text("ABD"), COMPARE_FIRST_LESS},
      {"ALP ignores case", KEY_ALP, text("abc"), text("ABC"), COMPARE_EQUAL},
      {"ALP letters only", KEY_ALP, text("{"), text("["), COMPARE_FIRST_GREATER},
      {"ALP shorter", KEY_ALP, text("ab"), text("ABC"), COMPARE_FIRST_LESS},
      {"ALP empty", KEY_ALP, Bytes{}, Bytes{}, COMPARE_EQUAL},
      {"BIN big-endian", KEY_BIN, Bytes{0x01, 0x00}, Bytes{0x00, 0xFF}, COMPARE_FIRST_GREATER},
      {"W little-endian", KEY_W, Bytes{0x00, 0x01}, Bytes{0xFF, 0x00}, COMPARE_FIRST_GREATER},
      {"FI negative", KEY_FI, Bytes{0xFF, 0xFF}, Bytes{0x00, 0x01}, COMPARE_FIRST_LESS},
      {"FI both negative", KEY_FI, Bytes{0xFF, 0xFE}, Bytes{0xFF, 0xFF}, COMPARE_FIRST_LESS},
      {"FI both positive", KEY_FI, Bytes{0x7F, 0xFF}, Bytes{0x00, 0x00}, COMPARE_FIRST_GREATER},
      {"INT negative", KEY_INT, Bytes{0xFF, 0xFF}, Bytes{0x01, 0x00}, COMPARE_FIRST_LESS},
      {"INT both negative", KEY_INT, Bytes{0xFE, 0xFF}, Bytes{0xFF, 0xFF}, COMPARE_FIRST_LESS},
      {"PD negative less", KEY_PD, Bytes{0x12, 0x3D}, Bytes{0x00, 0x1C}, COMPARE_FIRST_LESS},
      {"PD both negative", KEY_PD, Bytes{0x12, 0x3D}, Bytes{0x04, 0x5D}, COMPARE_FIRST_LESS},
      {"PD sign nibble compared", KEY_PD, Bytes{0x5C}, Bytes{0x5F}, COMPARE_FIRST_LESS},
      // Only a D is negative here, though the SUM adder counts B as well.
      {"PD sign B not negative", KEY_PD, Bytes{0x5B}, Bytes{0x1D}, COMPARE_FIRST_GREATER},
      {"SLI negative", KEY_SLI, Bytes{0x41, 0x32}, Bytes{0x31, 0x30}, COMPARE_FIRST_LESS},
      {"SLI both negative", KEY_SLI, Bytes{0x71, 0x32}, Bytes{0x71, 0x35}, COMPARE_FIRST_GREATER},
      {"ZD positive over negative", KEY_ZD, Bytes{0x31, 0x32}, Bytes{0x39, 0x79}, COMPARE_FIRST_GREATER},
      {"ZD both negative", KEY_ZD, Bytes{0x31, 0x72}, Bytes{0x31, 0x75}, COMPARE_FIRST_GREATER},
      {"ZD both positive", KEY_ZD, Bytes{0x31, 0x32}, Bytes{0x31, 0x35}, COMPARE_FIRST_LESS},
      {"STI as ZD", KEY_STI, Bytes{0x31, 0xD2}, Bytes{0x31, 0xC2}, COMPARE_FIRST_LESS},
      {"T trailing minus", KEY_T, text("12-"), text("05 "), COMPARE_FIRST_LESS},
      {"T both negative", KEY_T, text("12-"), text("15-"), COMPARE_FIRST_GREATER},
      {"T sign byte not compared", KEY_T, text("12 "), text("12+"), COMPARE_EQUAL},
      {"STS as T", KEY_STS, text("9-"), text("1+"), COMPARE_FIRST_LESS},
      {"NUM numbers", KEY_NUM, text("10"), text("9.5"), COMPARE_FIRST_GREATER},
      {"NUM exponent", KEY_NUM, text("1E2"), text("100"), COMPARE_EQUAL},
      {"NUM blanks and sign", KEY_NUM, text(" -1"), text("1"), COMPARE_FIRST_LESS},
      {"NUM no digits is 0", KEY_NUM, text("X"), text("0"), COMPARE_EQUAL},
      {"FL single", KEY_FL, f32(1.5f), f32(2.0f), COMPARE_FIRST_LESS},
      {"FL single negative", KEY_FL, f32(-1.0f), f32(0.5f), COMPARE_FIRST_LESS},
      {"E double", KEY_E, f64(-2.5), f64(-3.0), COMPARE_FIRST_GREATER},
      {"FL zeros", KEY_FL, f32(-0.0f), f32(0.0f), COMPARE_EQUAL},
      {"FL NaN after numbers", KEY_FL, f32(__builtin_nanf("")), f32(1e30f), COMPARE_FIRST_GREATER},
      {"SP bytes", KEY_SP, Bytes{0x01, 0x00}, Bytes{0x00, 0xFF}, COMPARE_FIRST_GREATER},
      {"DP bytes", KEY_DP, Bytes{0x00, 0x01}, Bytes{0x00, 0x02}, COMPARE_FIRST_LESS},
  };
  // Each row runs twice, the second time with the fields exchanged. A sort needs this symmetry: if
  // both orders gave the same unequal answer, the result would depend on which record came first.
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare(c.type, c.first, c.second), c.expected);
    EXPECT_EQ(compare(c.type, c.second, c.first), opposite(c.expected));
  }
}

TEST_F(CompareTest, ZonedSignClasses) {
  // A zone of the "other" class compares inverted whatever the other side.
  Bytes other{0x31, 0x02};
  Bytes positive{0x31, 0x32};
  // Zone D marks a negative number, zone 3 a positive one; the zone 0 of the first field belongs
  // to neither class.
  Bytes negative{0x31, 0xD2};
  // The last bytes are 0x02 and 0x32, so plain byte order would say less. This pair answers
  // greater in both orders, which is why it cannot be a row of the table above with its reverse
  // check.
  EXPECT_EQ(compare(KEY_ZD, other, positive), COMPARE_FIRST_GREATER);  // inverted bytes
  EXPECT_EQ(compare(KEY_ZD, positive, other), COMPARE_FIRST_GREATER);
  EXPECT_EQ(compare(KEY_ZD, negative, other), COMPARE_FIRST_LESS);
  EXPECT_EQ(compare(KEY_ZD, other, negative), COMPARE_FIRST_GREATER);
}

// Only 4 and 8 bytes are taken as floating-point numbers. At another length even identical fields
// answer greater, so exchanging them does not give the opposite result.
TEST_F(CompareTest, FloatOfOtherLengthsIsAlwaysGreater) {
  Bytes six(6, 0);
  EXPECT_EQ(compare(KEY_FL, six, six), COMPARE_FIRST_GREATER);
  EXPECT_EQ(compare(KEY_E, Bytes{}, Bytes{}), COMPARE_FIRST_GREATER);
  // In C++ a NaN is unequal to itself; the comparator has to call the two equal so that records
  // with NaN keys fall through to the next key or to input order.
  Bytes nan = f64(__builtin_nan(""));
  EXPECT_EQ(compare(KEY_E, nan, nan), COMPARE_EQUAL);
}

TEST_F(CompareTest, EmptyWorkLengthIsEqual) {
  // FL and E are left out of this list because they answer greater for empty fields.
  for (uint8_t type : {KEY_BIN, KEY_W, KEY_FI, KEY_INT, KEY_PD, KEY_SLI, KEY_T, KEY_ZD, KEY_SP}) {
    // The cast makes a failure print the type as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(compare(type, Bytes{}, Bytes{}), COMPARE_EQUAL) << int(type);
  }
}

TEST_F(CompareTest, FieldShorterThanWorkLengthIsLess) {
  // The comparand has one byte where the field has two: no number of two
  // bytes can be read from it.
  Bytes one{0xFF};
  // As numbers 0xFF is 255 and this field is 1, so a comparison by value would say greater. The
  // expected answer shows that the missing byte decides before the values do.
  Bytes two{0x00, 0x01};
  CompareOperands o{one.data(), 1, two.data(), 2, 2};
  EXPECT_EQ(e.compare_key_type(KEY_BIN, o), COMPARE_FIRST_LESS);
  // Built by hand because compare() would set the work length to the second field's single byte,
  // and then neither field would be too short.
  CompareOperands r{two.data(), 2, one.data(), 1, 2};
  EXPECT_EQ(e.compare_key_type(KEY_PD, r), COMPARE_FIRST_GREATER);
  // A longer comparand is read over the work length only.
  Bytes three{0x00, 0x01, 0x55};
  // Only 00 01 of the three bytes takes part; the trailing 0x55 would otherwise make the first
  // operand greater.
  CompareOperands l{three.data(), 3, two.data(), 2, 2};
  EXPECT_EQ(e.compare_key_type(KEY_BIN, l), COMPARE_EQUAL);
}

// Characters given no weight here, such as the blank, keep weight 0 and are passed over on both
// sides, so "A B" and "AB" both reduce to the weights 10, 11.
TEST_F(CompareTest, AlternateSequenceSkipsWeightZero) {
  for (int c = 'A'; c <= 'Z'; ++c) {
    e.alt_weights[c] = static_cast<uint8_t>(c - 'A' + 10);
    // 32 is the ASCII distance between the cases: 'A' is 65 and 'a' is 97, and both get weight 10.
    e.alt_weights[c + 32] = static_cast<uint8_t>(c - 'A' + 10);  // lower case weighs the same
  }
  e.alt_weights['0'] = 1;  // digits before letters
  EXPECT_EQ(compare(KEY_ALT, text("A B"), text("AB")), COMPARE_EQUAL);
  EXPECT_EQ(compare(KEY_ALT, text("AB "), text("AB")), COMPARE_EQUAL);
  EXPECT_EQ(compare(KEY_ALT, text("  "), text("")), COMPARE_EQUAL);
  EXPECT_EQ(compare(KEY_ALT, text("ab"), text("AB")), COMPARE_EQUAL);
  EXPECT_EQ(compare(KEY_ALT, text("0"), text("A")), COMPARE_FIRST_LESS);
  // The work length is 2 here, yet the C after the blank still counts: the weights 10, 11, 12 are
  // set against 10, 11, and the side with weights left over is greater.
  EXPECT_EQ(compare(KEY_ALT, text("AB C"), text("AB")), COMPARE_FIRST_GREATER);
  EXPECT_EQ(compare(KEY_ALT, text("A"), text("A B")), COMPARE_FIRST_LESS);
}

TEST_F(CompareTest, NumericTextLongerThanNineteenBytes) {
  // A right-aligned number in a wide field keeps its digits.
  std::string wide = std::string(25, ' ') + "123456";
  EXPECT_EQ(compare(KEY_NUM, text(wide), text("123456")), COMPARE_EQUAL);
  EXPECT_EQ(compare(KEY_NUM, text(wide), text("123457")), COMPARE_FIRST_LESS);
  // Beyond the 19th character nothing is read.
  EXPECT_EQ(compare(KEY_NUM, text("1234567890123456789000"), text("1234567890123456789")), COMPARE_EQUAL);
}

TEST_F(CompareTest, NumericTextInEbcdic) {
  // The first field's first byte decides the code of both.
  EXPECT_EQ(compare(KEY_NUM, Bytes{0xF1, 0xF0}, Bytes{0xF9, 0x4B, 0xF5}), COMPARE_FIRST_GREATER);
  // 0x40 is a blank and 0x60 a minus in EBCDIC, so this is -3 against 2. A blank in first place
  // must be enough to select the code.
  EXPECT_EQ(compare(KEY_NUM, Bytes{0x40, 0x60, 0xF3}, Bytes{0xF2}), COMPARE_FIRST_LESS);
  // The bytes spell +1E2 against 100, so sign and exponent work as they do in ASCII.
  EXPECT_EQ(compare(KEY_NUM, Bytes{0x4E, 0xF1, 0xC5, 0xF2}, Bytes{0xF1, 0xF0, 0xF0}), COMPARE_EQUAL);
  // ASCII digits after an EBCDIC first field are no digits there.
  EXPECT_EQ(compare(KEY_NUM, Bytes{0xF1}, text("2")), COMPARE_FIRST_GREATER);
  // An empty first field reads both as EBCDIC.
  EXPECT_EQ(compare(KEY_NUM, Bytes{}, Bytes{0xF0}), COMPARE_EQUAL);
  // The empty field counts as 0 and 0xF1 is the digit 1.
  EXPECT_EQ(compare(KEY_NUM, Bytes{}, Bytes{0xF1}), COMPARE_FIRST_LESS);
  std::string wide(25, '\x40');
  Bytes w(wide.begin(), wide.end());
  w.push_back(0xF7);
  EXPECT_EQ(compare(KEY_NUM, w, Bytes{0xF7}), COMPARE_EQUAL);
}

// ----- locate_field -----

class LocateTest : public CompareTest {
 protected:
  // Positions count from 1. The result is copied out of the record, because the located field is
  // only a pointer and a length into it. A caller that must tell an empty field from a missing one
  // passes found.
  std::string field(const std::string& record, uint16_t position, uint16_t length, bool* found = nullptr) {
    FieldRef f;
    bool ok = e.locate_field(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint16_t>(record.size()),
                             position, length, &f);
    if (found) *found = ok;
    return std::string(reinterpret_cast<const char*>(f.start), f.length);
  }
};

TEST_F(LocateTest, FixedPositionsPerFormat) {
  EXPECT_EQ(field("ABCDEF", 3, 2), "CD");
  e.format_index = FORMAT_VS;
  // The literal is split so that the hex escape does not swallow the A, B, C and D as further hex
  // digits, and the explicit size 6 keeps the NUL. Position 1 is the byte after the two-byte
  // length word.
  EXPECT_EQ(field(std::string("\x04\x00" "ABCD", 6), 1, 2), "AB");
  e.format_index = FORMAT_RV;
  // The data starts after this many bytes: with a prefix of 1, position 2 is offset 2, the B.
  e.record_prefix_size = 1;
  EXPECT_EQ(field("\x03" "ABC?", 2, 2), "BC");
  e.format_index = FORMAT_CVS;
  e.record_prefix_size = 4;
  EXPECT_EQ(field(std::string("\x00\x03\x00\x00" "XYZ?", 8), 1, 3), "XYZ");
}

TEST_F(LocateTest, FieldsAreCutAtTheRecordEnd) {
  EXPECT_EQ(field("ABCDEF", 5, 10), "EF");
  // Position 7 is just past a six-byte record. This gives an empty field, the same as a position
  // far beyond the end.
  EXPECT_EQ(field("ABCDEF", 7, 1), "");
  EXPECT_EQ(field("ABCDEF", 50, 10), "");
  e.format_index = FORMAT_VS;
  // Position 2 after the length word is offset 3, which leaves one byte of the five asked for.
  EXPECT_EQ(field(std::string("\x02\x00" "AB", 4), 2, 5), "B");
}

TEST_F(LocateTest, UpToNul) {
  EXPECT_EQ(field(std::string("AB\0CD", 5), 1, kLengthToNul), "AB");
  // Without a NUL the field runs to the end of the record.
  EXPECT_EQ(field("ABCD", 2, kLengthToNul), "BCD");
  EXPECT_EQ(field("ABCD", 9, kLengthToNul), "");
}

// With length 0 the position is a field number, not a byte position, and the final two bytes, here
// CR LF, are left out of the search.
TEST_F(LocateTest, DelimitedFields) {
  bool found = false;
  EXPECT_EQ(field("a,b\r\n", 2, 0), "b");
  // The quotes are removed and the comma between them does not split.
  EXPECT_EQ(field("a,\"c,d\"\r\n", 2, 0), "c,d");
  // Text after a closing quote still belongs to the same field: the q is part of field 1, and only
  // the next comma begins field 2.
  EXPECT_EQ(field("\"x,y\"q,z\r\n", 2, 0), "z");
  EXPECT_EQ(field("a,b\r\n", 1, 0), "a");
  EXPECT_EQ(field("a,,c\r\n", 2, 0, &found), "");
  EXPECT_TRUE(found);
  EXPECT_EQ(field("a,b\r\n", 3, 0, &found), "");
  // Both this case and the one before return an empty string; only found tells a field that is
  // absent from one that is present without content.
  EXPECT_FALSE(found);
  // An unclosed quote takes everything up to the two excluded bytes.
  EXPECT_EQ(field("a,\"open\r\n", 2, 0), "open");
  EXPECT_EQ(field("x", 1, 0, &found), "");  // the last two bytes are never split
  e.field_delimiter = ';';
  // With the semicolon as delimiter the comma is ordinary data, so field 1 is a,b and field 2 is
  // c.
  EXPECT_EQ(field("a,b;c\r\n", 2, 0), "c");
  e.format_index = FORMAT_VS;  // no format offset for "#n"
  // Skipping a two-byte length word here would give b instead of a.
  EXPECT_EQ(field("a;b\r\n", 1, 0), "a");
}

TEST(LocateEarlierTest, EarlierLevelDifferences) {
  testing::FaultInjectingServices services;
  // A separate engine is needed since the level is given at construction and the fixture's engine
  // uses the default.
  Engine e{services, kEarlierDos};
  auto field = [&](const std::string& record, uint16_t position, uint16_t length) {
    FieldRef f;
    e.locate_field(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint16_t>(record.size()), position,
                   length, &f);
    return std::string(reinterpret_cast<const char*>(f.start), f.length);
  };
  // The "#n" search leaves out only the last byte; there is no Z length.
  EXPECT_EQ(field("a,b\n", 2, 0), "b");
  // The special length is taken as a plain number here and simply cut at the record end, so all
  // five bytes come back.
  EXPECT_EQ(field(std::string("AB\0CD", 5), 1, kLengthToNul), std::string("AB\0CD", 5));
  // NUM is never read as EBCDIC: 0xF1 is no digit then.
  Bytes a{0xF1};
  Bytes b{0xF2};
  // Neither byte is a digit, so both fields read as 0; in EBCDIC they would be 1 and 2.
  EXPECT_EQ(e.compare_key_type(KEY_NUM, {a.data(), 1, b.data(), 1, 1}), COMPARE_EQUAL);
}

// ----- compare_records -----

class RecordsTest : public CompareTest {
 protected:
  // Appends to the engine's key table, so the order of the calls is the priority of the keys.
  // Order 0 sorts ascending and 1 descending.
  void key(uint16_t position, uint16_t length, uint8_t type, uint8_t order = 0) {
    e.keys.entries[e.keys.count++] = {position, length, type, order};
  }
  // The descriptor points into the bytes held by stored_, so it is valid only within the test that
  // made it. The sequence number is the input position that settles equal keys.
  RecordDescriptor record(const std::string& bytes, uint32_t sequence) {
    stored_.push_back(text(bytes));
    Bytes& s = stored_.back();
    return {s.data(), static_cast<uint16_t>(s.size()), sequence, 1};
  }
  std::vector<Bytes> stored_{};

  // Room for 64 records is taken up front so that adding one does not move the earlier ones while
  // descriptors refer to their bytes.
  void SetUp() override { stored_.reserve(64); }
};

TEST_F(RecordsTest, AscendingDescendingAndInputOrder) {
  key(1, 2, KEY_CHA);
  RecordDescriptor a = record("AA1", 1);
  RecordDescriptor b = record("AB0", 2);
  RecordDescriptor a2 = record("AA2", 3);
  EXPECT_EQ(e.compare_records(a, b), -1);
  EXPECT_EQ(e.compare_records(b, a), 1);
  EXPECT_EQ(e.compare_records(a, a2), -1);
  EXPECT_EQ(e.compare_records(a2, a), 1);
  // With equal keys the lower sequence number wins, and a record's number is not lower than
  // itself.
  EXPECT_EQ(e.compare_records(a, a), 1);  // never 0
  e.keys.entries[0].order = 1;
  EXPECT_EQ(e.compare_records(a, b), 1);
  EXPECT_EQ(e.compare_records(a, a2), -1);  // equal keys keep input order descending too
}

TEST_F(RecordsTest, LaterKeysDecideTies) {
  key(1, 1, KEY_CHA);
  key(2, 2, KEY_BIN, 1);
  // The first key ties on X; the second is 1 against 256, which would be -1 ascending and is
  // turned round by the descending order.
  RecordDescriptor a = record(std::string("X\x00\x01", 3), 1);
  RecordDescriptor b = record(std::string("X\x01\x00", 3), 2);
  EXPECT_EQ(e.compare_records(a, b), 1);  // descending second key
  EXPECT_EQ(e.compare_records(b, a), -1);
}

TEST_F(RecordsTest, CutKeysOrderTheSameBothWaysRound) {
  // The key covers bytes 2 to 4, so the three records below supply 3, 2 and 0 bytes of it.
  key(2, 3, KEY_CHA);
  RecordDescriptor longer = record("xABC", 1);
  RecordDescriptor shorter = record("xAB", 2);
  RecordDescriptor empty = record("x", 3);
  EXPECT_EQ(e.compare_records(shorter, longer), -1);
  EXPECT_EQ(e.compare_records(longer, shorter), 1);
  EXPECT_EQ(e.compare_records(empty, shorter), -1);
  e.keys.entries[0].key_type = KEY_PD;
  // The cut key reads as +999 and the whole one as -1, yet the cut one must sort first: a missing
  // byte outranks the numeric value, in both directions.
  RecordDescriptor cut = record(std::string("x\x99\x9C", 3), 4);
  RecordDescriptor whole = record(std::string("x\x00\x00\x1D", 4), 5);
  EXPECT_EQ(e.compare_records(cut, whole), -1);
  EXPECT_EQ(e.compare_records(whole, cut), 1);
}

TEST_F(RecordsTest, KeyPositionsFollowTheFormat) {
  e.format_index = FORMAT_VS;
  key(1, 1, KEY_CHA);
  // The length words are 1 and 2, so a key that began there would put this record first; the data
  // bytes B and A put it second.
  RecordDescriptor b = record(std::string("\x01\x00" "B", 3), 1);
  RecordDescriptor a = record(std::string("\x02\x00" "A", 3), 2);
  EXPECT_EQ(e.compare_records(b, a), 1);  // the length word is not part of the key
  e.format_index = FORMAT_TXT;
  e.keys.entries[0].length = kLengthToNul;
  RecordDescriptor nul_z = record(std::string("AB\0Z", 4), 3);
  RecordDescriptor nul_a = record(std::string("AB\0A", 4), 4);
  RecordDescriptor abc = record("ABC", 5);
  EXPECT_EQ(e.compare_records(nul_z, nul_a), -1);  // equal up to the NUL: input order
  EXPECT_EQ(e.compare_records(nul_a, nul_z), 1);
  EXPECT_EQ(e.compare_records(abc, nul_z), 1);
}

TEST_F(RecordsTest, MissingDelimitedFieldSortsFirst) {
  key(2, kLengthDelimited, KEY_CHA);
  // Its first field z would sort last. It comes first because field 2 is missing and compares as
  // empty.
  RecordDescriptor one_field = record("z\r\n", 1);
  RecordDescriptor two_fields = record("a,b\r\n", 2);
  RecordDescriptor quoted = record("a,\"c,d\"\r\n", 3);
  EXPECT_EQ(e.compare_records(one_field, two_fields), -1);
  EXPECT_EQ(e.compare_records(two_fields, quoted), -1);  // b before c,d
}

TEST_F(RecordsTest, EarlierLevelAnswersMinusOneForTheSameRecord) {
  Engine earlier{services, kEarlierDos};
  earlier.keys.entries[earlier.keys.count++] = {1, 1, KEY_CHA, 0};
  RecordDescriptor a = record("A", 7);
  RecordDescriptor b = record("A", 8);
  // The two sequence numbers are equal, and at this level the tie goes to the first argument; the
  // default level answers 1.
  EXPECT_EQ(earlier.compare_records(a, a), -1);
  EXPECT_EQ(earlier.compare_records(a, b), -1);
  EXPECT_EQ(earlier.compare_records(b, a), 1);
}

// ----- condition operators -----

TEST_F(CompareTest, OperatorsReadFieldOperatorValue) {
  // First operand the comparand, second the record field.
  Bytes value = text("B");
  struct Case {
    const char* field;
    bool eq, ne, gt, ge, lt, le;
  };
  const Case cases[] = {
      {"A", false, true, false, false, true, true},
      {"B", true, false, false, true, false, true},
      {"C", false, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Bytes f = text(c.field);
    // The constant goes first, so the comparator's answer is the reverse of how the condition
    // reads: field C with GT holds because B against C gives COMPARE_FIRST_LESS.
    CompareOperands o{value.data(), 1, f.data(), 1, 1};
    EXPECT_EQ(e.evaluate_operator(OP_EQ, KEY_CHA, o), c.eq);
    EXPECT_EQ(e.evaluate_operator(OP_NE, KEY_CHA, o), c.ne);
    EXPECT_EQ(e.evaluate_operator(OP_GT, KEY_CHA, o), c.gt);
    EXPECT_EQ(e.evaluate_operator(OP_GE, KEY_CHA, o), c.ge);
    EXPECT_EQ(e.evaluate_operator(OP_LT, KEY_CHA, o), c.lt);
    EXPECT_EQ(e.evaluate_operator(OP_LE, KEY_CHA, o), c.le);
  }
}

TEST_F(CompareTest, Contains) {
  // Takes the value sought before the field searched, the same operand order as the other
  // operators.
  auto contains = [&](uint8_t type, const std::string& value, const std::string& field) {
    Bytes v = text(value);
    Bytes f = text(field);
    return e.evaluate_operator(OP_CO, type, {v.data(), static_cast<uint16_t>(v.size()), f.data(),
                                             static_cast<uint16_t>(f.size()), static_cast<uint16_t>(f.size())});
  };
  // ALP ignores case and the * accepts what stands between N and W, so new is found; with CHA the
  // capitals do not match.
  EXPECT_TRUE(contains(KEY_ALP, "N*W", "in new york"));
  EXPECT_FALSE(contains(KEY_CHA, "NEW", "in new york"));
  EXPECT_TRUE(contains(KEY_CHA, "new", "in new york"));
  EXPECT_TRUE(contains(KEY_CHA, "york", "in new york"));
  // The field ends after york, so the last character of the value has nothing to match.
  EXPECT_FALSE(contains(KEY_CHA, "york!", "in new york"));
  EXPECT_TRUE(contains(KEY_CHA, "", "abc"));
  EXPECT_FALSE(contains(KEY_ALP, "N*X", "in new york"));
  // Contains is false for a NUM field even when both texts are identical.
  EXPECT_FALSE(contains(KEY_NUM, "1", "1"));
  EXPECT_TRUE(contains(KEY_CHA, std::string("a\0x", 3), std::string("a\0y", 3)));  // a NUL on both sides ends it
}

TEST_F(CompareTest, ConstantOperandsOfConvertedNumbers) {
  // INCL(1,2,INT,EQ,'5'): one character written, two bytes converted.
  Condition c;
  c.key_type = KEY_INT;
  // The converted constant is the two bytes 05 00, while value_length counts the one character
  // written.
  c.value[0] = 5;
  c.value[1] = 0;
  c.value_length = 1;
  Bytes field{0x05, 0x00};
  FieldRef f{field.data(), 2};
  // The operands have to cover both converted bytes. With the written length of 1 the constant
  // would be shorter than the field, count as less, and EQ would fail.
  EXPECT_TRUE(e.evaluate_operator(OP_EQ, KEY_INT, Engine::constant_operands(c, f)));
  // Text constants compare as long as they were written.
  Condition t;
  t.key_type = KEY_CHA;
  std::memcpy(t.value, "NY", 2);
  t.value_length = 2;
  Bytes ny = text("NY");
  Bytes nyc = text("NYC");
  EXPECT_TRUE(e.evaluate_operator(OP_EQ, KEY_CHA, Engine::constant_operands(t, {ny.data(), 2})));
  // NY runs out before NYC does, so the constant is less and the field greater.
  EXPECT_TRUE(e.evaluate_operator(OP_GT, KEY_CHA, Engine::constant_operands(t, {nyc.data(), 3})));
  // A field wider than the value buffer finds the constant too short.
  Bytes wide(60, 0);
  // By value a field of zeros would be below 5; GT holds because the length decides first.
  EXPECT_TRUE(e.evaluate_operator(OP_GT, KEY_BIN, Engine::constant_operands(c, {wide.data(), 60})));
}

}  // namespace
}  // namespace engine
