// INCL/OMIT condition lists: postfix order, the records and their converted
// constants, the limits of the table and of the operator stack.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "constants.h"
#include "parse_fixture.h"

namespace engine {
namespace {

// Parses parameter text through the fixture and then inspects the condition table the engine has
// built from it.
class ConditionsTest : public ParseFixture {
 protected:
  // The list as a compact postfix text: operands by position, then & and |.
  std::string postfix() {
    // Writes the used entries in table order, such as "1 2 |" for 1 OR 2. Operands appear as their
    // position alone, so the lists number their comparisons by position.
    std::string out;
    for (uint16_t i = 0; i < e().conditions.count; ++i) {
      const Condition& c = e().conditions.entries[i];
      if (!out.empty()) out += ' ';
      if (c.kind == CONDITION_AND) out += '&';
      else if (c.kind == CONDITION_OR) out += '|';
      else out += std::to_string(c.position);
    }
    return out;
  }
  // Copies n bytes from the start of the entry's value. The caller chooses n, since value_length
  // counts written characters and not converted bytes.
  std::vector<uint8_t> value(int i, int n) {
    const uint8_t* v = e().conditions.entries[i].value;
    return std::vector<uint8_t>(v, v + n);
  }
  // A comparison on position p, for building lists.
  static std::string cmp(int p) { return std::to_string(p) + ",1,CHA,EQ,'A'"; }
};

// Parentheses leave no records behind; they only decide when a waiting connector is written out.
// The last list also shows that blanks may replace commas and that lower case keywords are
// accepted.
TEST_F(ConditionsTest, PostfixOrder) {
  struct Case {
    std::string list;
    const char* postfix;
  } cases[] = {
      {"(" + cmp(1) + ")", "1"},
      {"(" + cmp(1) + ",OR," + cmp(2) + ")", "1 2 |"},
      {"(" + cmp(1) + ",AND," + cmp(2) + ",OR," + cmp(3) + ")", "1 2 & 3 |"},
      {"(" + cmp(1) + ",AND,(" + cmp(2) + ",OR," + cmp(3) + "))", "1 2 3 | &"},
      {"((" + cmp(1) + ",OR," + cmp(2) + "),AND,(" + cmp(3) + ",OR," + cmp(4) + "))", "1 2 | 3 4 | &"},
      {"(((" + cmp(1) + ")))", "1"},
      {"(" + cmp(1) + " and " + cmp(2) + " or (" + cmp(3) + "))", "1 2 & 3 |"},
  };
  for (const Case& c : cases) {
    for (const char* keyword : {"INCL", "OMIT"}) {
      std::string text = std::string("APOS ") + keyword + c.list;
      ASSERT_EQ(parse(text), 0) << text;
      EXPECT_EQ(postfix(), c.postfix) << text;
      // The operator stack is empty again after a good list.
      EXPECT_EQ(e().condition_stack_top, e().condition_stack_size) << text;
    }
  }
  // The last text parsed was an OMIT list, and the INCL parsed just before it has left no flag.
  EXPECT_EQ(e().conflict[FLAG_OMIT], 1);
  EXPECT_EQ(e().conflict[FLAG_INCL], 0);
}

TEST_F(ConditionsTest, OperandRecords) {
  // Connectors apply from left to right, with no precedence for AND: the OR is written out as
  // record 2, before the third comparison, and the AND follows as record 4. Four comparisons and
  // three connectors make seven records.
  ASSERT_EQ(parse("APOS INCL(1,2,CHA,EQ,'NY',OR,#2,ALP,NE,#5,AND,10,4,CHA,LE,21,6,OR,7,0,CHA,CO,'x')"), 0);
  ASSERT_EQ(e().conditions.count, 7);
  const auto& c = e().conditions.entries;
  EXPECT_EQ(c[0].kind, CONDITION_OPERAND);
  EXPECT_EQ(c[0].position, 1);
  EXPECT_EQ(c[0].length, 2);
  EXPECT_EQ(c[0].key_type, KEY_CHA);
  EXPECT_EQ(c[0].op, OP_EQ);
  EXPECT_STREQ(reinterpret_cast<const char*>(c[0].value), "NY");
  EXPECT_EQ(c[0].value_length, 2);
  // Position 0 marks a comparison with a constant; a second field has its position here, as in the
  // records below.
  EXPECT_EQ(c[0].second_position, 0);

  EXPECT_EQ(c[1].position, 2);
  EXPECT_EQ(c[1].length, kLengthDelimited);
  EXPECT_EQ(c[1].key_type, KEY_ALP);
  EXPECT_EQ(c[1].op, OP_NE);
  EXPECT_EQ(c[1].second_position, 5);
  EXPECT_EQ(c[1].second_length, kLengthDelimited);
  EXPECT_EQ(c[2].kind, CONDITION_OR);

  EXPECT_EQ(c[3].op, OP_LE);
  EXPECT_EQ(c[3].second_position, 21);
  EXPECT_EQ(c[3].second_length, 6);
  EXPECT_EQ(c[4].kind, CONDITION_AND);

  EXPECT_EQ(c[5].position, 7);
  EXPECT_EQ(c[5].length, 0);  // the delimited field numbered by the position
  EXPECT_EQ(c[5].op, OP_CO);
  EXPECT_EQ(c[6].kind, CONDITION_OR);
}

// value_length counts the characters written for plain text and numbers, but the resulting bytes
// for &H and &E. '258' is 0x0102, stored as 01 02 for BIN and 02 01 for INT, with length 3 in
// both. 70000 is 0x11170, of which two bytes keep 0x1170. In ' +16x' the number ends at the x, yet
// all five characters are counted.
TEST_F(ConditionsTest, ConstantsAreConvertedByTheKeyType) {
  struct Case {
    const char* list;
    std::vector<uint8_t> bytes;
    uint16_t value_length;
  } cases[] = {
      {"(1,2,BIN,EQ,'258')", {0x01, 0x02}, 3},
      {"(1,2,FI,EQ,'-2')", {0xFF, 0xFE}, 2},
      {"(1,4,BIN,EQ,'258')", {0x00, 0x00, 0x01, 0x02}, 3},
      {"(1,2,INT,EQ,'258')", {0x02, 0x01}, 3},
      {"(1,2,W,EQ,'70000')", {0x70, 0x11}, 5},  // 70000 wraps to 16 bits
      {"(1,4,INT,EQ,'-2')", {0xFE, 0xFF, 0xFF, 0xFF}, 2},
      {"(1,4,W,EQ,' +16x')", {0x10, 0x00, 0x00, 0x00}, 5},
      {"(1,5,CHA,EQ,'ABC')", {'A', 'B', 'C', 0}, 3},
      {"(1,5,NUM,EQ,'1.5')", {'1', '.', '5', 0}, 3},
      {"(1,6,FL,GT,'1.5')", {'1', '.', '5', 0}, 3},
      {"(1,2,SP,EQ,'12')", {'1', '2', 0}, 2},
      {"(1,5,ZD,EQ,'&HF1F2F3F4C5')", {0xF1, 0xF2, 0xF3, 0xF4, 0xC5}, 5},
      {"(1,2,PD,EQ,'&h1c')", {0x1C}, 1},
      {"(1,3,CHA,EQ,'&EABC')", {0xC1, 0xC2, 0xC3}, 3},
      {"(1,3,STI,EQ,'&e12')", {0xF1, 0xF2}, 2},
      {"(1,3,CHA,EQ,'')", {0}, 0},
  };
  for (const Case& c : cases) {
    std::string text = std::string("APOS INCL") + c.list;
    ASSERT_EQ(parse(text), 0) << text;
    // The row's byte count sets how much is checked, so a trailing 0 in a row also verifies the
    // terminator after the text.
    EXPECT_EQ(value(0, static_cast<int>(c.bytes.size())), c.bytes) << text;
    EXPECT_EQ(e().conditions.entries[0].value_length, c.value_length) << text;
  }
}

// Field lengths 4 and 8 select a single or a double; the FL constant of length 6 in the test above
// stays text.
TEST_F(ConditionsTest, FloatConstants) {
  ASSERT_EQ(parse("APOS INCL(1,4,FL,GT,'1.5',OR,1,8,E,LT,'-2.25e1')"), 0);
  // Taking the bits apart with shifts gives the expected little-endian bytes, 00 00 C0 3F for 1.5.
  uint32_t single = std::bit_cast<uint32_t>(1.5f);
  EXPECT_EQ(value(0, 4), (std::vector<uint8_t>{uint8_t(single), uint8_t(single >> 8), uint8_t(single >> 16),
                                                uint8_t(single >> 24)}));
  double d = 0;
  // The second comparison is entry 1, because the OR is written after both operands. '-2.25e1' is
  // -22.5 and was written with seven characters.
  std::memcpy(&d, e().conditions.entries[1].value, 8);  // the host is little-endian, as the layout is
  EXPECT_EQ(d, -22.5);
  EXPECT_EQ(e().conditions.entries[1].value_length, 7);
}

// Fifty characters fit, with a terminating zero at index 50; one more is refused, whether the
// value is quoted or, at the earlier level, written without quotes.
TEST_F(ConditionsTest, ValueLengthLimit) {
  std::string fifty(50, 'v');
  ASSERT_EQ(parse("APOS INCL(1,50,CHA,EQ,'" + fifty + "')"), 0);
  EXPECT_EQ(e().conditions.entries[0].value_length, 50);
  EXPECT_EQ(e().conditions.entries[0].value[50], 0);
  EXPECT_EQ(parse("APOS INCL(1,50,CHA,EQ,'" + fifty + "v')"), STATUS_BAD_CONSTANT);
  EXPECT_EQ(parse("INCL(1,50,CHA,EQ," + fifty + "v)", kEarlierDos), STATUS_BAD_CONSTANT);
}

// 40 records: 20 comparisons joined by 19 connectors fit, 21 by 20 do not.
TEST_F(ConditionsTest, TableHoldsFortyRecords) {
  std::vector<std::string> items;
  for (int p = 1; p <= 21; ++p) items.push_back(cmp(p));
  // Joins the first n comparisons with one connector. They take 2n - 1 records: 39 for 20
  // comparisons, 41 for 21.
  auto list = [&](int n, const char* connector) {
    std::string s = "APOS INCL(" + items[0];
    for (int k = 1; k < n; ++k) s += std::string(",") + connector + "," + items[k];
    return s + ")";
  };
  ASSERT_EQ(parse(list(20, "AND")), 0);
  EXPECT_EQ(e().conditions.count, 39);
  EXPECT_EQ(e().conditions.entries[38].kind, CONDITION_AND);
  EXPECT_EQ(parse(list(21, "OR")), STATUS_TOO_MANY_ENTRIES);

  // The same limit when the connectors close groups.
  std::string nested = "APOS INCL(" + items[0];
  // Opens a new group at each step, so the 19 connectors wait on the stack until the closing
  // parentheses write them out after the last operand.
  for (int k = 1; k < 20; ++k) nested += ",OR,(" + items[k];
  nested += std::string(19, ')') + ")";
  ASSERT_EQ(parse(nested), 0);
  EXPECT_EQ(e().conditions.count, 39);
}

// The first list fills three records, the second just one. The entries after it must be cleared
// too: entry 1 held position 2 before and is expected to be 0 again.
TEST_F(ConditionsTest, SecondListRebuildsTheTable) {
  ASSERT_EQ(parse("APOS INCL(" + cmp(1) + ",OR," + cmp(2) + ") INCL(5,2,CHA,EQ,10,2)"), 0);
  ASSERT_EQ(e().conditions.count, 1);
  EXPECT_EQ(e().conditions.entries[0].position, 5);
  EXPECT_EQ(e().conditions.entries[0].second_position, 10);
  EXPECT_EQ(e().conditions.entries[1].kind, CONDITION_OPERAND);
  EXPECT_EQ(e().conditions.entries[1].position, 0);
}

// Deep nesting runs into the 100-entry operator stack: refused with 206,
// never written past.
TEST_F(ConditionsTest, OperatorStackIsBounded) {
  // The depth includes the list's own opening parenthesis. 98 is the deepest accepted, and the
  // single comparison still gives one record.
  auto nested = [](int depth) {
    return "APOS INCL" + std::string(depth, '(') + cmp(1) + std::string(depth, ')');
  };
  ASSERT_EQ(parse(nested(98)), 0);
  EXPECT_EQ(e().conditions.count, 1);
  EXPECT_EQ(parse(nested(99)), STATUS_TOO_MANY_ENTRIES);
  EXPECT_EQ(parse(nested(101)), STATUS_TOO_MANY_ENTRIES);
  // Nothing follows the 500 parentheses, so the refusal has to come while they are being pushed,
  // not from the missing comparison.
  EXPECT_EQ(parse("APOS INCL" + std::string(500, '(')), STATUS_TOO_MANY_ENTRIES);
}

// Bytes come back in reverse order of pushing. A pop from the empty stack and a push onto the full
// one both answer false.
TEST_F(ConditionsTest, StackPushAndPop) {
  prepare("");
  uint8_t byte = 0;
  EXPECT_FALSE(e().pop_condition_stack(&byte));
  for (int i = 0; i < kConditionStackSize; ++i) ASSERT_TRUE(e().push_condition_stack(static_cast<uint8_t>(i)));
  // The refused byte must not replace the top entry: the first pop below still expects
  // kConditionStackSize - 1.
  EXPECT_FALSE(e().push_condition_stack(0xEE));
  for (int i = kConditionStackSize - 1; i >= 0; --i) {
    ASSERT_TRUE(e().pop_condition_stack(&byte));
    EXPECT_EQ(byte, i);
  }
  EXPECT_FALSE(e().pop_condition_stack(&byte));
}

// At the earlier level every value is a constant and "&E" means nothing.
TEST_F(ConditionsTest, EarlierLevelValuesAreConstants) {
  // Without APOS the quotes are ordinary characters and stay in the value, as the check on entry 3
  // shows. The number is still converted to the key type.
  ASSERT_EQ(parse("INCL(1,2,CHA,EQ,NY,OR,1,2,BIN,EQ,258,OR,1,5,CHA,EQ,'&EABC')", kEarlierDos), 0);
  ASSERT_EQ(e().conditions.count, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(e().conditions.entries[0].value), "NY");
  EXPECT_EQ(e().conditions.entries[0].second_position, 0);
  EXPECT_EQ(value(1, 2), (std::vector<uint8_t>{0x01, 0x02}));
  EXPECT_STREQ(reinterpret_cast<const char*>(e().conditions.entries[3].value), "'&EABC'");
  // With APOS the quotes are removed, but "&E" remains plain text at this level, while "&H41"
  // still gives the byte 0x41.
  ASSERT_EQ(parse("APOS INCL(1,5,CHA,EQ,'&EABC',OR,1,1,CHA,EQ,&H41)", kEarlierDos), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(e().conditions.entries[0].value), "&EABC");
  EXPECT_EQ(value(1, 1), (std::vector<uint8_t>{0x41}));
}

TEST(ValueConverters, ByKeyType) {
  struct Case {
    uint8_t key_type;
    ValueConverter converter;
  } cases[] = {
      {KEY_CHA, accept_text_constant}, {KEY_ALP, accept_text_constant}, {KEY_NUM, accept_text_constant},
      {KEY_SU, refuse_text_constant},  {KEY_SLI, refuse_text_constant}, {KEY_STI, refuse_text_constant},
      {KEY_STS, refuse_text_constant}, {KEY_ZD, refuse_text_constant},  {KEY_T, refuse_text_constant},
      {KEY_PD, refuse_text_constant},  {KEY_ALT, refuse_text_constant}, {KEY_INT, convert_little_endian_constant},
      {KEY_W, convert_little_endian_constant}, {KEY_BIN, convert_big_endian_constant},
      {KEY_FI, convert_big_endian_constant},   {KEY_E, convert_float_constant},
      {KEY_FL, convert_float_constant},        {KEY_SP, leave_constant}, {KEY_DP, leave_constant},
  };
  // Compares function pointers, so the choice of converter is checked without running any of them.
  for (const Case& c : cases) EXPECT_EQ(value_converter(c.key_type), c.converter) << int(c.key_type);

  uint8_t buffer[8] = {'1', '2', 0};
  // The number converters answer false for a width they do not handle: 3 bytes here, and 8 for the
  // big-endian one.
  EXPECT_FALSE(convert_little_endian_constant(buffer, 3));
  EXPECT_FALSE(convert_big_endian_constant(buffer, 8));
  // With an odd count the middle byte keeps its place while the pairs around it are exchanged.
  uint8_t odd[] = {1, 2, 3, 4, 5};
  reverse_bytes(odd, 5);
  EXPECT_EQ(std::vector<uint8_t>(odd, odd + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace engine
