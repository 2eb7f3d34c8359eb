// PNXSIO's key loop on the standard test panel: each case is a key script
// and the field texts, cursor, key code and bells it must leave.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "panel_fixture.h"

namespace panels::testing {
namespace {

// Runs key scripts through PNXSIO with show() and checks what they leave in the fields and the
// control block. One parameterized test takes the whole table of rows: it shows a standard panel,
// then compares field texts, key code, cursor and beeps, and last the screen image taken when the
// final key was read. Two fixture tests stand beside it, one for keys that end the call and one
// for a field that crosses the right screen edge.
struct KeyCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* keys;
  std::array<const char*, 4> inputs;  // fields 2 to 5 afterwards
  int cursor_row;                     // 0-based, as saved in the control block
  int cursor_column;
  int beeps = 0;
  // The values are positional: a row that names another key code must write out its beeps too,
  // even 0.
  uint16_t key_code = KEY_ENTER;
};

// Without this, googletest would print a row as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PnxsioKeyTest : public PnxsioTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PnxsioKeyTest, EditsTheFields) {
  const KeyCase& c = GetParam();
  Panel p = standard_panel();
  show(p, c.keys);
  EXPECT_EQ(p.field(1), "MSG       ");  // output fields come back as shown
  // Field 1 is the output field, so input field n is entry n - 2.
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(p.field(n), c.inputs[n - 2]) << "field " << n;
  PanelControlBlock cb = p.block();
  EXPECT_EQ(cb.key_code(), c.key_code);
  EXPECT_EQ(cb.cursor_row(), c.cursor_row);
  EXPECT_EQ(cb.cursor_column(), c.cursor_column);
  EXPECT_EQ(cb.cursor_row_from_1(), c.cursor_row + 1);
  EXPECT_EQ(cb.cursor_column_from_1(), c.cursor_column + 1);
  EXPECT_EQ(cb.cursor_saved_flag(), '1');
  EXPECT_EQ(screen.beeps(), c.beeps);
  // The cursor the user saw when the last key was read is the one saved: a
  // key that moves the cursor without showing it leaves them apart.
  ASSERT_FALSE(screen.images_at_keys().empty());
  EXPECT_EQ(screen.images_at_keys().back().cursor_row, c.cursor_row);
  EXPECT_EQ(screen.images_at_keys().back().cursor_column, c.cursor_column);
}

// Each text is as wide as its field, 5, 3, 8 and 4 positions, because the comparison counts
// trailing blanks.
constexpr std::array<const char*, 4> kBlank = {"     ", "   ", "        ", "    "};

// The rows follow from the field starts, 0-based: field 2 at row 2 column 9, field 3 at row 2
// column 19, field 4 at row 4 column 9, field 5 at row 6 column 4. So abcdefg fills columns 9 to
// 13, runs on into field 3 and leaves the cursor at column 21. In insert mode abcdef stores four
// letters; the cursor then stands on the last position, column 13, where e and f are each refused
// with a beep. Five Lefts from column 4 pass column 0 and end at 79.
INSTANTIATE_TEST_SUITE_P(
    Keys, PnxsioKeyTest,
    ::testing::Values(
        KeyCase{"LettersAreUpperCased", "abc{Enter}", {"ABC  ", "   ", "        ", "    "}, 2, 12},
        KeyCase{"OvertypeRunsOnIntoTheNextField", "abcdefg{Enter}", {"ABCDE", "FG ", "        ", "    "}, 2, 21},
        KeyCase{"LastFieldWrapsToTheFirstEnterable", "{Tab}{Tab}{Tab}wxyz{Enter}",
                {"     ", "   ", "        ", "WXYZ"}, 2, 9},
        KeyCase{"ShiftTabAtFieldStartGoesBack", "{Tab}{Tab}{S-Tab}x{Enter}", {"     ", "X  ", "        ", "    "},
                2, 20},
        KeyCase{"ShiftTabMidFieldGoesToItsStart", "ab{S-Tab}x{Enter}", {"XB   ", "   ", "        ", "    "}, 2, 10},
        KeyCase{"SecondShiftTabGoesToThePreviousField", "ab{S-Tab}{S-Tab}q{Enter}",
                {"AB   ", "   ", "        ", "Q   "}, 6, 5},
        KeyCase{"HomeGoesToTheHomeField", "{Tab}{Tab}x{Home}y{Enter}", {"Y    ", "   ", "X       ", "    "}, 2, 10},
        KeyCase{"BackspaceMovesLeftWithoutDeleting", "abc{BS}{BS}x{Enter}", {"AXC  ", "   ", "        ", "    "}, 2,
                11},
        KeyCase{"BackspaceAtTheFieldStartBeeps", "{BS}{Enter}", kBlank, 2, 9, 1},
        KeyCase{"DelPullsTheRestLeft", "abcde{Home}{Right}{Del}{Enter}", {"ACDE ", "   ", "        ", "    "}, 2, 10},
        KeyCase{"CtrlEndErasesToTheEnd", "abcde{Home}{Right}{Right}{C-End}{Enter}",
                {"AB   ", "   ", "        ", "    "}, 2, 11},
        KeyCase{"InsertShiftsRight", "abc{Home}{Ins}x{Enter}", {"XABC ", "   ", "        ", "    "}, 2, 10},
        KeyCase{"InsertRefusedInAFullField", "abcde{Home}{Ins}x{Enter}", {"ABCDE", "   ", "        ", "    "}, 2, 9,
                1},
        KeyCase{"InsertRefusedAtTheLastPosition", "{Ins}{Right}{Right}{Right}{Right}x{Enter}", kBlank, 2, 13, 1},
        KeyCase{"InsertNeverMovesToTheNextField", "{Ins}abcdef{Enter}", {"ABCD ", "   ", "        ", "    "}, 2, 13,
                2},
        KeyCase{"InsTwiceIsOvertypeAgain", "ab{Home}{Ins}{Ins}x{Enter}", {"XB   ", "   ", "        ", "    "}, 2, 10},
        KeyCase{"RightPastTheFieldEndLeavesIt", "{Tab}{Right}{Right}{Right}x{Enter}", kBlank, 2, 22, 1},
        KeyCase{"DownKeepsTheColumnAndFindsTheField", "{Down}{Down}x{Enter}", {"     ", "   ", "X       ", "    "}, 4,
                10},
        KeyCase{"UpFromRow0GoesToRow23", "{Up}{Up}{Up}{Enter}", kBlank, 23, 9},
        KeyCase{"DownFromRow23GoesToRow0", "{Up}{Up}{Up}{Down}{Enter}", kBlank, 0, 9},
        KeyCase{"LeftAtColumn0GoesToColumn79", "{Tab}{Tab}{Tab}{Left}{Left}{Left}{Left}{Left}{Enter}", kBlank, 6, 79},
        KeyCase{"RightAtColumn79GoesToColumn0", "{Tab}{Tab}{Tab}{Left}{Left}{Left}{Left}{Left}{Right}{Enter}", kBlank,
                6, 0},
        KeyCase{"PgDnTakesTheNextLinesField", "{PgDn}x{Enter}", {"     ", "   ", "X       ", "    "}, 4, 10},
        KeyCase{"PgDnPastTheLastFieldGoesHome", "{Tab}{Tab}{Tab}{PgDn}x{Enter}", {"X    ", "   ", "        ", "    "},
                2, 10},
        KeyCase{"TabOutsideAFieldTakesTheNextOne", "{Right}{Right}{Right}{Right}{Right}{Tab}x{Enter}",
                {"     ", "X  ", "        ", "    "}, 2, 20},
        KeyCase{"ShiftTabOutsideAFieldTakesTheOneBefore", "{Right}{Right}{Right}{Right}{Right}{S-Tab}x{Enter}",
                {"X    ", "   ", "        ", "    "}, 2, 10},
        KeyCase{"EditingKeysOutsideAFieldBeep", "{Up}{Ins}{Del}{C-End}{Enter}", kBlank, 1, 9, 3},
        KeyCase{"TypingOrBackspaceOutsideAFieldBeeps", "{Up}x{BS}{Enter}", kBlank, 1, 9, 2},
        KeyCase{"UnlistedExtendedKeysBeep", "{C-Left}{A-x}{Enter}", kBlank, 2, 9, 2},
        KeyCase{"PgUpEndsWithTheAltJCode", "{PgUp}", kBlank, 2, 9, 0, 0x0024},
        KeyCase{"EscEndsTheInput", "ab{Esc}", {"AB   ", "   ", "        ", "    "}, 2, 11, 0, 0x001B},
        KeyCase{"F3EndsTheInput", "{Tab}q{F3}", {"     ", "Q  ", "        ", "    "}, 2, 20, 0, KEY_F3}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Every listed key from Enter on ends the call with its code.
TEST_F(PnxsioTest, EveryEndingKeyReturnsItsCode) {
  Panel p = standard_panel();
  // The editing keys stand first in the list and do not end the call, so the loop starts behind
  // them.
  for (std::size_t i = kPanelEditingKeys; i < kPanelKeyList.size(); ++i) {
    const PanelKey& k = kPanelKeyList[i];
    // The key is queued before show(), which gets no script here; a longer sequence is identified
    // by its second byte.
    screen.push_key(k.length == 1 ? rt::keys::typed(k.sequence[0]) : rt::keys::extended(k.sequence[1]));
    show(p);
    EXPECT_EQ(p.block().key_code(), k.code) << "key " << i + 1;
  }
  struct Alias {
    const char* key;
    uint16_t code;
  } aliases[] = {{"{F11}", 0x0082}, {"{A--}", 0x0082}, {"{F12}", 0x0083}, {"{A-=}", 0x0083},
                 {"{PgUp}", 0x0024}, {"{A-j}", 0x0024}, {"{End}", KEY_END},  {"{F1}", KEY_F1},
                 {"{F7}", KEY_F7},   {"{F8}", KEY_F8},  {"{S-F4}", 0x0057},  {"{A-F2}", 0x0069}};
  // Different keys may share a code: F11 and Alt with minus must both return 0x0082.
  for (const Alias& a : aliases) {
    show(p, a.key);
    EXPECT_EQ(p.block().key_code(), a.code) << a.key;
  }
  EXPECT_EQ(screen.beeps(), 0);
}

TEST_F(PnxsioTest, FieldRunningPastColumn80TakesTheCursorToTheNextRow) {
  PanelFieldTableBuilder fields;
  // Positions here are 1-based. The five positions are columns 78 to 80 of row 10 and columns 1
  // and 2 of row 11, so D lands at the start of row 11. The cursor then waits on the fifth
  // position, saved 0-based as row 10, column 1, and has not yet run on to the second field.
  fields.field(10, 78, 5, 0x0A, FIELD_TYPE_INPUT).field(12, 1, 2, 0x0A, FIELD_TYPE_INPUT);
  Panel p("WRAPPNL ", PanelTextBuilder(), fields);
  show(p, "abcd{Enter}");
  EXPECT_EQ(p.field(1), "ABCD ");
  EXPECT_EQ(row(10).substr(77), "ABC");
  EXPECT_EQ(row(11).substr(0, 3), "D  ");
  EXPECT_EQ(p.block().cursor_row(), 10);
  EXPECT_EQ(p.block().cursor_column(), 1);
}

}  // namespace
}  // namespace panels::testing
