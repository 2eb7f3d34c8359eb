// PNXSIO on 43-line panels: the screen-size requests, the rows the cursor
// keys reach, no status line, and the screen-set modules that the platform
// may or may not have.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panel_fixture.h"

namespace panels::testing {
namespace {

int set43_calls = 0;
int set25_calls = 0;

class Set43 : public rt::Module {
 public:
  int entry(rt::Params) override {
    ++set43_calls;
    return 7;
  }
};
class Set25 : public rt::Module {
 public:
  int entry(rt::Params) override {
    ++set25_calls;
    return 9;
  }
};

Panel tall_panel() {
  PanelTextBuilder text;
  text.text(1, 1, 0x0F, "TALL PANEL").text(40, 1, 0x0E, "ROW FORTY");
  PanelFieldTableBuilder fields;
  fields.field(2, 1, 3, 0x0A, FIELD_TYPE_INPUT).field(30, 1, 5, 0x0A, FIELD_TYPE_INPUT);
  return Panel("TALLPNL ", text, fields, SCREEN_43_LINES);
}

class PnxsioTallTest : public PnxsioTest {
 protected:
  PnxsioTallTest() {
    set43_calls = 0;
    set25_calls = 0;
  }
  void add_screen_set_modules() {
    programs.add("QXSET43", []() -> std::unique_ptr<rt::Module> { return std::make_unique<Set43>(); });
    programs.add("QXSET25", []() -> std::unique_ptr<rt::Module> { return std::make_unique<Set25>(); });
  }
};

TEST_F(PnxsioTallTest, ShowsAllRowsAndGoesBackTo25Afterwards) {
  Panel p = tall_panel();
  show(p, "{Tab}abc{Enter}");
  const rt::ScreenState& at_key = screen.images_at_keys()[0];
  EXPECT_EQ(at_key.rows, 43);
  EXPECT_EQ(at_key.row_text(40).substr(0, 9), "ROW FORTY");
  EXPECT_EQ(at_key.row_text(25).substr(0, 8), std::string(8, ' '));  // no status marks
  EXPECT_EQ(at_key.cursor_style(), rt::CursorStyle::underline);
  EXPECT_TRUE(at_key.cursor_on_screen());
  EXPECT_EQ(screen.images_at_keys()[1].cursor_row, 29);  // Tab reached row 30
  EXPECT_EQ(p.field(2), "ABC  ");
  EXPECT_EQ(p.block().cursor_row(), 29);
  // Torn down: a cleared 25-row screen, cursor top left, no "X SYSTEM".
  EXPECT_EQ(image().rows, 25);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(image().cursor_row, 0);
}

TEST_F(PnxsioTallTest, CursorKeysRunOverRows0To42AndTypingOutsideOnlyBeeps) {
  Panel p = tall_panel();
  show(p, "{Up}{Up}x{Down}{Enter}");
  const auto& at = screen.images_at_keys();
  EXPECT_EQ(at[1].cursor_row, 0);
  EXPECT_EQ(at[2].cursor_row, 42);
  EXPECT_EQ(at[3].row_text(25).substr(10, 15), std::string(15, ' '));  // no "INPUT INHIBITED"
  EXPECT_EQ(p.block().cursor_row(), 0);  // Down from row 42
  EXPECT_EQ(screen.beeps(), 1);
}

TEST_F(PnxsioTallTest, CallsTheScreenSetModulesWhenThePlatformHasThem) {
  add_screen_set_modules();
  Panel p = tall_panel();
  show(p, "{Enter}");
  EXPECT_EQ(set43_calls, 2);  // twice on the first 43-line display of the run
  EXPECT_EQ(set25_calls, 1);
  p.block().set_option(PANEL_OPTION_DISPLAY_ONLY);
  EXPECT_EQ(show(p), 9);  // QXSET25 was the module called last
  EXPECT_EQ(set43_calls, 3);
  EXPECT_EQ(set25_calls, 2);
}

TEST_F(PnxsioTallTest, ScreenSetModulesThatAreMissingAreLeftOut) {
  Panel p = tall_panel();
  p.block().set_option(PANEL_OPTION_DISPLAY_ONLY);
  EXPECT_EQ(show(p), 0);
  EXPECT_EQ(image().rows, 25);
}

}  // namespace
}  // namespace panels::testing
