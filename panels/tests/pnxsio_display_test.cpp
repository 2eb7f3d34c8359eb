// PNXSIO's painting and call rules: text items, field attributes and states,
// the status line, repainting, display-only calls, protection, the saved
// cursor, panels without enterable fields and 43-line panels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panel_fixture.h"

namespace panels::testing {
namespace {

TEST_F(PnxsioTest, PaintsTextsAndFieldsInTheirAttributes) {
  Panel p = standard_panel();
  p.set_field(2, "ab");
  show(p, "{Enter}");
  EXPECT_EQ(row(1).substr(0, 10), "TEST PANEL");
  EXPECT_EQ(image().attribute_at(1, 1), 0x0F);
  EXPECT_EQ(image().attribute_at(1, 11), 0x02);  // the panel's colour around the texts
  EXPECT_EQ(row(1).substr(70), "MSG       ");
  EXPECT_EQ(row(3).substr(0, 16), "NAME:    ab     ");
  EXPECT_EQ(image().attribute_at(3, 10), 0x0A);
  EXPECT_EQ(row(5).substr(0, 6), "----- ");
  EXPECT_EQ(image().attribute_at(5, 5), 0x0E);
  EXPECT_EQ(image().attribute_at(5, 10), 0x08);  // field attribute 0
  EXPECT_EQ(row(24).substr(0, 8), "<F3>=End");
}

TEST_F(PnxsioTest, TextItemCountsAndPlaces) {
  PanelTextBuilder text;
  text.text(2, 1, 0x0F, std::string(80, '=')) // count 80: a whole row
      .repeated(3, 1, 0x0E, '*', 1)           // count 81: once
      .text(3, 5, 0x0F, "")                   // count 0: nothing, 4 bytes
      .text(3, 6, 0x0D, "NEXT")
      .text(4, 78, 0x0C, "WRAP")              // runs on into row 5
      .text(2, 3, 0x07, "over");              // a later item over an earlier one
  Panel p("TEXTPNL ", text, PanelFieldTableBuilder());
  show(p, "{Enter}");
  EXPECT_EQ(row(2), "==over" + std::string(74, '='));
  EXPECT_EQ(image().attribute_at(2, 3), 0x07);
  EXPECT_EQ(row(3).substr(0, 10), "*    NEXT ");
  EXPECT_EQ(image().attribute_at(3, 5), 0x02);
  EXPECT_EQ(image().attribute_at(3, 6), 0x0D);
  EXPECT_EQ(row(4).substr(77), "WRA");
  EXPECT_EQ(row(5).substr(0, 2), "P ");
  EXPECT_EQ(image().attribute_at(5, 1), 0x0C);
}

TEST_F(PnxsioTest, StatusLineIsReadyWhileKeysAreReadAndBusyAfterwards) {
  Panel p = standard_panel();
  show(p, "{Enter}");
  ASSERT_EQ(screen.images_at_keys().size(), 1u);
  const rt::ScreenState& ready = screen.images_at_keys()[0];
  EXPECT_EQ(ready.row_text(25).substr(0, 8), "\xFD\xC4\xDB     ");
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(ready.attribute_at(25, c), 0x02);
  EXPECT_TRUE(ready.cursor_on_screen());
  EXPECT_EQ(ready.cursor_row, 2);
  EXPECT_EQ(ready.cursor_column, 9);
  EXPECT_EQ(row(25).substr(0, 8), "X SYSTEM");
  EXPECT_EQ(image().attribute_at(25, 1), 0x07);
  EXPECT_EQ(image().cursor_row, 0);  // back in the top-left corner
  EXPECT_EQ(image().cursor_column, 0);
}

TEST_F(PnxsioTest, InputInhibitedShowsUntilTheNextKey) {
  Panel p = standard_panel();
  p.texts = PanelTextBuilder().text(25, 1, 0x0F, std::string(30, '#')).finish();
  show(p, "{Up}x{Left}{Enter}");
  const auto& at = screen.images_at_keys();
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(at[1].row_text(25).substr(8, 22), "##" + std::string(20, '#'));
  EXPECT_EQ(at[2].row_text(25).substr(10, 15), "INPUT INHIBITED");
  EXPECT_EQ(at[2].attribute_at(25, 11), 0x07);
  // Erased before the next key is handled: spaces in 0x02 for good.
  EXPECT_EQ(at[3].row_text(25).substr(10, 15), std::string(15, ' '));
  EXPECT_EQ(at[3].attribute_at(25, 11), 0x02);
  EXPECT_EQ(row(25).substr(8, 2), "##");   // the text item keeps columns 9-10
  EXPECT_EQ(row(25).substr(25, 5), "#####");
  EXPECT_EQ(screen.beeps(), 1);
}

TEST_F(PnxsioTest, RepaintsOnlyForANewPanelOrOptionS) {
  Panel p = standard_panel();
  show(p, "{Enter}");
  int clears = screen.clears();

  // The same panel again: no clear, the old texts stay, changed fields show.
  p.texts = PanelTextBuilder().text(1, 1, 0x0F, "CHANGED").finish();
  p.set_field(2, "NEW");
  show(p, "{Enter}");
  EXPECT_EQ(screen.clears(), clears);
  EXPECT_EQ(row(1).substr(0, 10), "TEST PANEL");
  EXPECT_EQ(row(3).substr(9, 5), "NEW  ");
  EXPECT_EQ(p.block().cursor_saved_flag(), '1');

  // 'S': the texts are painted anew without a clear, the saved cursor is forgotten.
  p.block().set_option(PANEL_OPTION_REPAINT);
  p.block().set_cursor_row(6);
  show(p, "{Enter}");
  EXPECT_EQ(screen.clears(), clears);
  EXPECT_EQ(row(1).substr(0, 10), "CHANGED   ");
  EXPECT_EQ(screen.images_at_keys().back().cursor_row, 2);  // home, not the saved row 6

  // Another name clears the screen.
  Panel other = standard_panel("OTHERPNL");
  show(other, "{Enter}");
  EXPECT_EQ(screen.clears(), clears + 1);
}

TEST_F(PnxsioTest, SavedCursorStartsAtTheSavedRowsFirstColumn) {
  PanelFieldTableBuilder fields;
  fields.field(3, 1, 6, 0x0A, FIELD_TYPE_INPUT).field(5, 2, 6, 0x0A, FIELD_TYPE_INPUT);
  Panel p("SAVEPNL ", PanelTextBuilder(), fields);
  show(p, "{Down}{Down}{Right}{Right}{Enter}");  // ends at row 4, column 2 (0-based)
  EXPECT_EQ(p.block().cursor_row(), 4);
  EXPECT_EQ(p.block().cursor_column(), 2);

  // Row 4's field starts in column 2: column 0 of the row is in no field.
  show(p, "x{Enter}");
  EXPECT_EQ(screen.images_at_keys().back().cursor_row, 4);
  EXPECT_EQ(p.field(2), "      ");
  EXPECT_EQ(screen.beeps(), 1);

  // Row 2's field starts in column 1: the cursor is in it.
  p.block().set_cursor_row(2);
  show(p, "y{Enter}");
  EXPECT_EQ(p.field(1), "Y     ");
}

TEST_F(PnxsioTest, FlagsPutTheCursorAndAreConsumed) {
  Panel p = standard_panel();
  p.state(3).set_flag(FIELD_FLAG_ERROR);
  p.state(4).set_flag(FIELD_FLAG_CURSOR);
  p.state(5).set_flag('Q');
  p.block().set_cursor_saved_flag('1');  // a flag wins over the saved cursor
  p.block().set_cursor_row(6);
  show(p, "x{Enter}");
  EXPECT_EQ(p.field(3), "X  ");  // the first flagged field in table order
  EXPECT_EQ(p.state(3).flag(), 0);
  EXPECT_EQ(p.state(4).flag(), 0);
  EXPECT_EQ(p.state(5).flag(), 'Q');
}

TEST_F(PnxsioTest, AttributeOverrideLastsForTheCall) {
  Panel p = standard_panel();
  p.state(1).set_attribute_override(0x0C);
  show(p, "{Enter}");
  EXPECT_EQ(image().attribute_at(1, 71), 0x0C);
  p.state(1).set_attribute_override(0);
  show(p, "{Enter}");
  EXPECT_EQ(image().attribute_at(1, 71), 0x0F);
}

TEST_F(PnxsioTest, ProtectedFieldIsShownSkippedCopiedBackAndRestored) {
  Panel p = standard_panel();
  p.set_field(2, "KEEP");
  p.state(2).set_protect(FIELD_PROTECT);
  p.state(1).set_protect(FIELD_PROTECT);
  // Home is field 3; Shift-Tab and Tab pass over field 2; seven Lefts from
  // field 3 put the cursor on field 2's last character, where 'y' is refused.
  show(p, "x{S-Tab}{S-Tab}d{Tab}q{Left}{Left}{Left}{Left}{Left}{Left}{Left}y{Enter}");
  EXPECT_EQ(p.field(2), "KEEP ");
  EXPECT_EQ(p.field(3), "Q  ");
  EXPECT_EQ(p.field(5), "D   ");
  EXPECT_EQ(row(3).substr(9, 5), "KEEP ");
  EXPECT_EQ(p.block().cursor_column(), 13);
  EXPECT_EQ(p.entry(1).type(), FIELD_TYPE_OUTPUT);
  EXPECT_EQ(p.entry(2).type(), FIELD_TYPE_INPUT);
  EXPECT_EQ(screen.beeps(), 1);
}

TEST_F(PnxsioTest, FlagOnAProtectedFieldShowsTheCursorThereButRefusesTyping) {
  Panel p = standard_panel();
  p.state(3).set_flag(FIELD_FLAG_ERROR);
  p.state(3).set_protect(FIELD_PROTECT);
  show(p, "z{Tab}k{Enter}");
  EXPECT_EQ(screen.images_at_keys()[0].cursor_column, 19);
  EXPECT_EQ(p.field(3), "   ");
  EXPECT_EQ(p.field(4), "K       ");  // Tab from the cursor: the next enterable field
  EXPECT_EQ(screen.beeps(), 1);
}

TEST_F(PnxsioTest, ProtectedInputTypeComesBackAsBlank) {
  Panel p = standard_panel();
  p.entry(2).set_type(0x00);  // an input field of type NUL
  p.state(2).set_protect(FIELD_PROTECT);
  show(p, "{Enter}");
  EXPECT_EQ(p.entry(2).type(), FIELD_TYPE_INPUT);
}

TEST_F(PnxsioTest, DisplayOnlyReadsNoKeyAndLeavesTheBlock) {
  Panel p = standard_panel();
  p.block().set_key_code(0x1234);
  p.set_field(2, "abc");
  p.state(2).set_protect(FIELD_PROTECT);
  p.state(1).set_protect(FIELD_PROTECT);
  p.state(3).set_flag(FIELD_FLAG_CURSOR);
  p.block().set_option(PANEL_OPTION_DISPLAY_ONLY_TOO);
  show(p);
  EXPECT_TRUE(screen.images_at_keys().empty());
  EXPECT_EQ(screen.key_polls(), 0);
  PanelControlBlock cb = p.block();
  EXPECT_EQ(cb.key_code(), 0x1234);
  EXPECT_EQ(cb.cursor_saved_flag(), '0');
  EXPECT_EQ(p.field(2), "abc  ");
  EXPECT_EQ(row(3).substr(9, 5), "abc  ");
  EXPECT_EQ(row(25).substr(0, 8), "X SYSTEM");
  EXPECT_EQ(p.state(3).flag(), 0);
  EXPECT_EQ(p.entry(1).type(), FIELD_TYPE_PROTECTED_OUTPUT);
  EXPECT_EQ(p.entry(2).type(), FIELD_TYPE_PROTECTED_INPUT);

  // The next call that reads keys, without 'P': field 2 still cannot be
  // entered, and the types are put back afterwards.
  p.state(1).set_protect(0);
  p.state(2).set_protect(0);
  cb.set_option('Y');
  show(p, "x{Enter}");
  EXPECT_EQ(p.field(2), "abc  ");  // copied back as it was shown
  EXPECT_EQ(p.field(3), "X  ");
  EXPECT_EQ(p.entry(1).type(), FIELD_TYPE_OUTPUT);
  EXPECT_EQ(p.entry(2).type(), FIELD_TYPE_INPUT);
}

TEST_F(PnxsioTest, PanelWithoutEnterableFieldsOnlyEnds) {
  PanelFieldTableBuilder fields;
  fields.field(1, 56, 25, 0x0F, FIELD_TYPE_OUTPUT).field(3, 1, 10, 0x0F, FIELD_TYPE_OUTPUT);
  Panel p("HELPPNL ", PanelTextBuilder(0x07).text(2, 1, 0x0F, "HELP"), fields);
  show(p, "a{Tab}{S-Tab}{Home}{Up}{Left}{BS}{Del}{Ins}{C-End}{PgDn}{F8}");
  EXPECT_EQ(p.block().key_code(), KEY_F8);
  EXPECT_EQ(screen.beeps(), 11);
  for (const rt::ScreenState& s : screen.images_at_keys()) EXPECT_FALSE(s.cursor_on_screen());
  EXPECT_EQ(screen.images_at_keys().back().row_text(25).substr(10, 15), std::string(15, ' '));
}

TEST_F(PnxsioTest, FlaggedFieldThatCannotBeEnteredIsNeverChanged) {
  PanelFieldTableBuilder fields;
  fields.field(3, 5, 6, 0x0F, FIELD_TYPE_OUTPUT);
  Panel p("FLAGPNL ", PanelTextBuilder(), fields);
  p.set_field(1, "OUTPUT");
  p.state(1).set_flag(FIELD_FLAG_CURSOR);
  show(p, "{Home}a{Tab}b{S-Tab}c{Enter}");
  EXPECT_EQ(p.field(1), "OUTPUT");
  EXPECT_EQ(row(3).substr(4, 6), "OUTPUT");
  EXPECT_EQ(screen.beeps(), 6);
  EXPECT_EQ(screen.images_at_keys()[0].cursor_row, 2);  // the cursor shows on the flagged field
  EXPECT_EQ(screen.images_at_keys()[0].cursor_column, 4);
}

TEST_F(PnxsioTest, SecondColourSetForPeldris) {
  Panel p = standard_panel("PELDRIS ");
  show(p, "{Enter}");
  EXPECT_EQ(image().attribute_at(2, 40), 0x17);
  EXPECT_EQ(screen.images_at_keys()[0].attribute_at(25, 1), 0x17);
  EXPECT_EQ(image().attribute_at(25, 1), 0x17);
  EXPECT_EQ(image().attribute_at(3, 10), 0x0A);
}

TEST_F(PnxsioTest, AlarmBeepsWhenThePanelIsShown) {
  struct Case {
    int16_t alarm;
    int beeps;
  } cases[] = {{5, 1}, {1, 1}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) {
    screen.forget_history();
    Panel p = standard_panel();
    p.block().set_alarm(c.alarm);
    show(p, "{Enter}");
    EXPECT_EQ(screen.beeps(), c.beeps) << c.alarm;
  }
}

TEST_F(PnxsioTest, InsertModeEndsWithTheNextDisplay) {
  Panel p = standard_panel();
  show(p, "{Ins}{Enter}");
  EXPECT_EQ(screen.images_at_keys().back().cursor_style(), rt::CursorStyle::block);
  p.state(2).set_flag(FIELD_FLAG_CURSOR);
  show(p, "x{Enter}");
  EXPECT_EQ(screen.images_at_keys().back().cursor_style(), rt::CursorStyle::underline);
  EXPECT_EQ(p.field(2), "X    ");  // overtype again
}

TEST_F(PnxsioTest, DisplayWritesEachBufferOnceAndATypedCharacterOneCell) {
  Panel p = standard_panel();
  screen.forget_history();
  show(p, "ab{Enter}");
  int whole = 0;
  int single = 0;
  for (const rt::ScreenChange& w : screen.cell_writes()) {
    if (w.kind == rt::ScreenChange::Kind::cleared) continue;
    if (w.count == 2000) ++whole;
    else if (w.count == 1) ++single;
    else EXPECT_EQ(w.count, 8) << "a status-line write";
  }
  EXPECT_EQ(whole, 2);
  EXPECT_EQ(single, 2);
}

// Records that do not fit the screen image or their own bytes are read and
// written only where they lie inside them.
TEST_F(PnxsioTest, RecordsOutsideTheImageOrCutShortAreHandledSafely) {
  PanelTextBuilder text;
  text.text(44, 1, 0x0F, "BELOW").text(43, 78, 0x0F, "EDGE").text(0, 1, 0x0F, "ABOVE");
  PanelFieldTableBuilder fields;
  fields.field(0, 1, 5, 0x0A, FIELD_TYPE_INPUT).field(43, 79, 5, 0x0A, FIELD_TYPE_INPUT);
  Panel p("EDGEPNL ", text, fields);
  p.texts.pop_back();                       // no end marker
  p.control.resize(p.control.size() - 3);   // the last field's text cut short
  p.table.resize(p.table.size() - 16 + 3);  // no complete end entry either
  show(p, "abc{Tab}xy{Ins}z{Left}{Del}{C-End}{Enter}");
  EXPECT_EQ(p.block().key_code(), KEY_ENTER);
  EXPECT_EQ(row(1).substr(0, 5), "     ");  // "ABOVE" fell before the image

  std::vector<uint8_t> stub(100, 0);  // a control block too short for any field
  std::vector<rt::Item> params = {rt::Item(stub), rt::Item(p.texts), rt::Item(p.table)};
  screen.push_keys("{Enter}");
  programs.call("PNXSIO", params);
  EXPECT_EQ(screen.keys_left(), 0u);
}

// A cursor-shape module that answers with return code 5.
class ShapeWithReturnCode : public rt::Module {
 public:
  int entry(rt::Params) override { return 5; }
};

TEST_F(PnxsioTest, ReturnsTheReturnCodeOfTheLastModuleCalled) {
  programs.add("QXCURSOR", []() -> std::unique_ptr<rt::Module> { return std::make_unique<ShapeWithReturnCode>(); });
  Panel p = standard_panel();
  EXPECT_EQ(show(p, "{Ins}{Enter}"), 0);  // PNXKBD came after QXCURSOR
  p.block().set_option(PANEL_OPTION_DISPLAY_ONLY);
  EXPECT_EQ(show(p), 5);  // insert mode switched off at the display
}

}  // namespace
}  // namespace panels::testing
