// The screen and keyboard services on the in-memory backend: block writes,
// cursor, key list, screen size and the one-field-at-a-time screen items.
#include "screen.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "screen_memory.h"

namespace rt {
namespace {

// Builds the six-byte parameter block: three 16-bit values, high byte first. Both positions count
// from 1. For example block(5, 159, 3) gives 0, 5, 0, 159, 0, 3.
std::array<uint8_t, 6> block(uint16_t count, uint16_t position, uint16_t buffer_position) {
  return {static_cast<uint8_t>(count >> 8),    static_cast<uint8_t>(count),
          static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position),
          static_cast<uint8_t>(buffer_position >> 8), static_cast<uint8_t>(buffer_position)};
}

std::vector<uint8_t> bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Google Test builds a new fixture for each test, so each starts with its own screen. The scope
// must stay declared before device, because members are initialised in declaration order and
// device refers into it.
class ScreenTest : public ::testing::Test {
 protected:
  MemoryScreenScope scope;
  MemoryScreen& device = scope.device();
  const ScreenState& image() { return device.image(); }
};

// The image's accessors count rows and columns from 1, so (25, 80) is the last visible cell.
TEST_F(ScreenTest, StartsBlankWithTheCursorTopLeft) {
  EXPECT_EQ(image().row_text(1), std::string(80, ' '));
  EXPECT_EQ(image().attribute_at(25, 80), kBlankAttribute);
  EXPECT_EQ(image().rows, 25);
  EXPECT_TRUE(image().cursor_on_screen());
  EXPECT_EQ(image().cursor_style(), CursorStyle::underline);
}

// Function 3 writes attributes and function 1 writes characters. The attributes go first, so the
// later checks show that the text left them alone.
TEST_F(ScreenTest, BlockWritesCharactersOrAttributesAndKeepsTheOther) {
  std::vector<uint8_t> text = bytes("..HELLO..");
  std::vector<uint8_t> colours(9, 0x1E);
  // Row 2, column 79: the text runs on into row 3.
  EXPECT_EQ(rt_screen_block(3, block(5, 80 + 79, 3), colours), 0);
  EXPECT_EQ(image().character_at(2, 79), ' ');
  EXPECT_EQ(image().attribute_at(2, 79), 0x1E);
  EXPECT_EQ(rt_screen_block(1, block(5, 80 + 79, 3), text), 0);
  // Buffer position 3 skips the two dots. Five cells from position 159 are columns 79 and 80 of
  // row 2, then columns 1 to 3 of row 3, so "HELLO" splits into "HE" and "LLO".
  EXPECT_EQ(image().row_text(2).substr(78), "HE");
  EXPECT_EQ(image().row_text(3).substr(0, 4), "LLO ");
  EXPECT_EQ(image().attribute_at(3, 3), 0x1E);
  EXPECT_EQ(image().attribute_at(3, 4), kBlankAttribute);
  ASSERT_FALSE(device.cell_writes().empty());
  // The device records cells from 0, so position 159 appears as 158. The write is one run of five
  // cells, not one run per row.
  EXPECT_EQ(device.cell_writes().back().first, 80 + 78);
  EXPECT_EQ(device.cell_writes().back().count, 5);
}

TEST_F(ScreenTest, BlockWritesStayInsideTheImageAndTheBuffer) {
  std::vector<uint8_t> text = bytes("ABCDEFGH");
  // Runs past the last of the 43 x 80 cells: only the first two land.
  EXPECT_EQ(rt_screen_block(1, block(8, kScreenCells - 1, 1), text), 0);
  // Positions count from 1 and the array from 0, so position kScreenCells - 1 is index
  // kScreenCells - 2. Of the eight characters asked for, A and B fit.
  EXPECT_EQ(device.image().characters[kScreenCells - 2], 'A');
  EXPECT_EQ(device.image().characters[kScreenCells - 1], 'B');
  // The buffer holds only 8 characters from its position 7 on: two are copied.
  EXPECT_EQ(rt_screen_block(1, block(6, 1, 7), text), 0);
  EXPECT_EQ(image().row_text(1).substr(0, 4), "GH  ");
  // Count 0, an unknown function and a short block change nothing.
  EXPECT_EQ(rt_screen_block(1, block(0, 1, 1), text), 0);
  // A count of 0 is accepted with result 0, while an unknown function or a block under six bytes
  // gives result 1.
  EXPECT_EQ(rt_screen_block(2, block(3, 1, 1), text), 1);
  EXPECT_EQ(rt_screen_block(1, std::array<uint8_t, 4>{0, 3, 0, 1}, text), 1);
  EXPECT_EQ(image().row_text(1).substr(0, 4), "GH  ");
}

TEST_F(ScreenTest, CursorPastTheScreenIsHidden) {
  struct Case {
    uint8_t row, column;
    // The cursor counts from 0, so 24, 79 is the last visible cell, and row 25 or column 80 is
    // already one past the edge.
    bool shown;
  } cases[] = {{0, 0, true}, {24, 79, true}, {25, 0, false}, {0, 80, false}, {48, 32, false}};
  for (const Case& c : cases) {
    rt_set_cursor(c.row, c.column);
    EXPECT_EQ(image().cursor_on_screen(), c.shown) << int(c.row) << "," << int(c.column);
  }
}

TEST_F(ScreenTest, WriteAtCursorKeepsTheAttributeAndWrapsAfterColumn80) {
  std::vector<uint8_t> colour(2, 0x4F);
  rt_screen_block(3, block(2, 80, 1), colour);  // row 1 column 80 and row 2 column 1
  // Row 0, column 79 for the cursor is the cell that character_at calls (1, 80). The X lands there
  // and the cursor wraps to the start of the next row for the Y.
  rt_set_cursor(0, 79);
  rt_write_at_cursor('X');
  rt_write_at_cursor('Y');
  EXPECT_EQ(image().character_at(1, 80), 'X');
  EXPECT_EQ(image().character_at(2, 1), 'Y');
  EXPECT_EQ(image().attribute_at(2, 1), 0x4F);
  // Counted from 0, this is row 2, column 2 of the screen: one cell behind the Y.
  EXPECT_EQ(image().cursor_row, 1);
  EXPECT_EQ(image().cursor_column, 1);
  // Off the screen the character is dropped, but the cursor still moves on.
  rt_set_cursor(48, 32);
  rt_write_at_cursor('Z');
  EXPECT_EQ(image().cursor_column, 33);
}

TEST_F(ScreenTest, ClearBlanksEveryCell) {
  std::vector<uint8_t> text = bytes("TEXT");
  rt_screen_block(1, block(4, 1, 1), text);
  // Gives the cells an attribute as well as text, so the test can tell a full clear from one that
  // only blanks characters.
  rt_screen_block(3, block(4, 1, 1), std::vector<uint8_t>(4, 0x70));
  rt_clear_screen();
  EXPECT_EQ(image().row_text(1), std::string(80, ' '));
  EXPECT_EQ(image().attribute_at(1, 1), kBlankAttribute);
  EXPECT_EQ(device.clears(), 2);  // the start and this one
}

TEST_F(ScreenTest, KeyListGivesEnterAndTheEntryNumber) {
  // Result byte; Enter; F1; Backspace; end.
  const std::vector<uint8_t> list = {0, 1, 0x0D, 2, 0, 0x3B, 1, 0x08, 0};
  // Each entry is a length byte followed by that many code bytes, and a length of 0 ends the list.
  // An extended key takes two bytes, 0 and its scan code, as in 2, 0, 0x3B for F1. An entry's
  // place in the list, from 1, is the number reported for its key.
  ASSERT_EQ(rt_key_list(0, list), 0);
  // A listed key reads as Enter (0x0D) with its entry number. An unlisted one keeps its own
  // character, 0 for an extended key, with number 0.
  struct Case {
    KeyStroke key;
    KeyRead read;
  } cases[] = {
      {keys::enter, {0x0D, 1}},
      {keys::function_key(1), {0x0D, 2}},
      {keys::backspace, {0x0D, 3}},
      {keys::function_key(2), {0, 0}},     // extended, not listed
      {keys::typed('a'), {'a', 0}},        // typed, not listed
      {keys::typed(0x0D), {0x0D, 1}},      // Ctrl-M is the Enter character
      {keys::extended(0x0D), {0, 0}},      // an extended code equal to a listed character
  };
  for (const Case& c : cases) device.push_key(c.key);
  for (const Case& c : cases) {
    KeyRead r = rt_read_key();
    EXPECT_EQ(r.character, c.read.character) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(r.key_number, c.read.key_number) << int(c.key.character) << "/" << int(c.key.scan);
  }
  EXPECT_FALSE(device.script_overrun());
  // Only the first argument differs from the accepted call above, so it is the 1 that is refused.
  EXPECT_EQ(rt_key_list(1, list), 1);
}

TEST_F(ScreenTest, KeyWaitingNeverTakesTheKey) {
  // The 2 makes the key stay unseen for two polls. After that each poll reports it again, until
  // rt_read_key takes it.
  device.push_key(keys::typed('Q'), 2);
  EXPECT_EQ(rt_key_waiting(), 0);
  EXPECT_EQ(rt_key_waiting(), 0);
  EXPECT_EQ(rt_key_waiting(), 1);
  EXPECT_EQ(rt_key_waiting(), 1);
  EXPECT_EQ(rt_read_key().character, 'Q');
  EXPECT_EQ(device.keys_left(), 0u);
}

TEST_F(ScreenTest, ScreenSizeFunctionSwitchesBetween25And43Rows) {
  // The last two bytes are the last row and last column counted from 0: 42, 79 asks for 43 rows of
  // 80 columns, and 24, 79 for 25 rows.
  EXPECT_EQ(rt_screen_function(9, std::array<uint8_t, 4>{0, 0, 42, 79}), 0);
  EXPECT_EQ(image().rows, 43);
  rt_set_cursor(30, 5);
  EXPECT_TRUE(image().cursor_on_screen());
  EXPECT_EQ(rt_screen_function(9, std::array<uint8_t, 4>{0, 0, 24, 79}), 0);
  EXPECT_EQ(image().rows, 25);
  // The cursor keeps its place at row 30 when the screen shrinks, which is now below the last
  // visible row.
  EXPECT_FALSE(image().cursor_on_screen());
  // Other sizes are refused and leave the screen as it is.
  EXPECT_EQ(rt_screen_function(9, std::array<uint8_t, 4>{0, 0, 49, 79}), 1);
  EXPECT_EQ(rt_screen_function(9, std::array<uint8_t, 4>{0, 0, 42, 39}), 1);
  EXPECT_EQ(image().rows, 25);
  EXPECT_EQ(rt_screen_function(5, std::array<uint8_t, 4>{}), 1);
}

TEST_F(ScreenTest, CursorShapeFunctionAndStyles) {
  rt_set_cursor(3, 3);
  struct Case {
    uint8_t end_line, start_line;
    CursorStyle style;
  } cases[] = {{15, 1, CursorStyle::block},     {14, 14, CursorStyle::underline}, {12, 11, CursorStyle::underline},
               {8, 1, CursorStyle::block},      {7, 7, CursorStyle::underline},   {1, 12, CursorStyle::block}};
  for (const Case& c : cases) {
    EXPECT_EQ(rt_screen_function(17, std::array<uint8_t, 2>{c.end_line, c.start_line}), 0);
    EXPECT_EQ(image().cursor_shape.start_line, c.start_line);
    EXPECT_EQ(image().cursor_style(), c.style) << int(c.start_line) << "-" << int(c.end_line);
  }
}

TEST_F(ScreenTest, ScreenItemsGoWherePositionedOrBehindThePreviousOne) {
  rt_screen_io_clear();
  rt_screen_position("0301");
  rt_screen_io_show("Type of install....: ");
  rt_screen_position("0000");
  rt_screen_io_show("I", ScreenTone::highlighted);
  rt_screen_io_show("!");  // no position given: behind the previous item too
  rt_screen_position("0162");
  rt_screen_io_show("hint");
  EXPECT_EQ(image().row_text(3).substr(0, 23), "Type of install....: I!");
  EXPECT_EQ(image().attribute_at(3, 1), kNormalAttribute);
  EXPECT_EQ(image().attribute_at(3, 22), kHighlightAttribute);
  EXPECT_EQ(image().attribute_at(3, 23), kNormalAttribute);
  EXPECT_EQ(image().row_text(1).substr(61, 4), "hint");
  // A normal text over a highlighted one takes the normal attribute.
  rt_screen_position("0322");
  rt_screen_io_show("U");
  EXPECT_EQ(image().character_at(3, 22), 'U');
  EXPECT_EQ(image().attribute_at(3, 22), kNormalAttribute);
}

TEST_F(ScreenTest, ScreenItemsAreClippedToTheScreen) {
  rt_screen_position("2580");
  rt_screen_io_show("XYZ");
  EXPECT_EQ(image().character_at(25, 80), 'X');
  // Index 2000 is 25 x 80, the first cell of row 26. The image holds that cell although 25 rows
  // are shown, so text running on would be stored there unseen.
  EXPECT_EQ(device.image().characters[2000], ' ');  // nothing past the last visible cell
  rt_screen_position("9999");  // taken as the last row and column
  rt_screen_io_show("Q");
  EXPECT_EQ(image().character_at(25, 80), 'Q');
}

// The initial value and the result are std::string so that they can hold NUL bytes, which a plain
// C string would end at.
struct KeyFieldCase {
  const char* name;
  std::string initial;
  const char* keys;
  std::string result;
  int beeps;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// KeyFieldCase. It makes failures show the case's name.
void PrintTo(const KeyFieldCase& c, std::ostream* os) { *os << c.name; }

class ScreenKeyFieldTest : public ScreenTest, public ::testing::WithParamInterface<KeyFieldCase> {};

TEST_P(ScreenKeyFieldTest, KeysTheFieldUntilEnter) {
  const KeyFieldCase& c = GetParam();
  ASSERT_TRUE(device.push_keys(c.keys));
  // The vector's size is the width of the field, and the keyed value comes back in the same bytes.
  std::vector<uint8_t> field(c.initial.begin(), c.initial.end());
  rt_screen_position("0538");
  rt_screen_io_key(field);
  EXPECT_EQ(std::string(field.begin(), field.end()), c.result);
  // Column 38 is offset 37 in the row text. The screen must show the same value that the caller
  // gets back, spaces included.
  EXPECT_EQ(image().row_text(5).substr(37, field.size()), c.result);
  EXPECT_EQ(image().attribute_at(5, 38), kHighlightAttribute);
  EXPECT_EQ(device.beeps(), c.beeps);
  EXPECT_EQ(device.keys_left(), 0u);
  EXPECT_FALSE(device.script_overrun());
}

// In the arrows case two moves right reach C, x replaces it and steps on to D, two moves left
// reach B, and y replaces that: "AyxD". In the backspace case End goes behind the C, three
// backspaces blank the field and the fourth beeps at its start. A one-character field takes q and
// beeps at r. The case names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Fields, ScreenKeyFieldTest,
    ::testing::Values(KeyFieldCase{"EnterKeepsTheValue", "KORAX   ", "{Enter}", "KORAX   ", 0},
                      KeyFieldCase{"TypingOverwritesFromTheStart", "KORAX   ", "spf2{Enter}", "spf2X   ", 0},
                      KeyFieldCase{"CtrlEndErasesTheRest", "KORAX   ", "sp{C-End}{Enter}", "sp      ", 0},
                      KeyFieldCase{"BackspaceErasesLeft", "ABC", "{End}{BS}{BS}{BS}{BS}{Enter}", "   ", 1},
                      KeyFieldCase{"ArrowsMoveWithinTheField", "ABCD", "{Right}{Right}x{Left}{Left}y{Enter}",
                                   "AyxD", 0},
                      KeyFieldCase{"DelPullsTheRestLeft", "ABCD", "{Right}{Del}{Enter}", "ACD ", 0},
                      KeyFieldCase{"FullFieldRefusesMore", "?", "qr{Enter}", "q", 1},
                      KeyFieldCase{"NulBytesComeBackAsSpaces", std::string("A\0\0", 3), "{Enter}", "A  ", 0},
                      KeyFieldCase{"OtherKeysBeep", "A", "{F1}{Esc}{Enter}", "A", 2}),
    [](const ::testing::TestParamInfo<KeyFieldCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, KeyedFieldStandsWherePositionedWithTheCursorOnIt) {
  device.push_keys("{wait}{Enter}");
  std::vector<uint8_t> answer = bytes("?");
  rt_screen_position("2301");
  rt_screen_io_key(answer);
  ASSERT_EQ(device.images_at_keys().size(), 1u);
  // The image recorded at the key shows the field while it waits for input, not after the call has
  // returned. Its cursor counts from 0, so row 22, column 0 is position "2301".
  const ScreenState& at_key = device.images_at_keys()[0];
  EXPECT_EQ(at_key.character_at(23, 1), '?');
  EXPECT_EQ(at_key.cursor_row, 22);
  EXPECT_EQ(at_key.cursor_column, 0);
}

}  // namespace
}  // namespace rt
