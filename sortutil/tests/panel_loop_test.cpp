// The online panel loop on the in-memory screen with scripted keys: the keys
// that end, refuse or run, the '~' filling, the help pages, a run from typed
// fields, the exit code of online use and the console line held until the
// screen is left.
#include <sys/stat.h>

#include <memory>

#include "screen_memory.h"
#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

using common::testing::read_file;
using common::testing::write_file;

class PanelLoop : public UtilityTest {
 protected:
  explicit PanelLoop(const UtilityBuild& build = kVeltrix) : UtilityTest(build) {}

  // Runs the utility online with the keys; the exit code's RETURN-CODE.
  int run_online(std::string_view keys) {
    EXPECT_TRUE(screen.device().push_keys(keys)) << keys;
    int rc = run("");
    EXPECT_FALSE(screen.device().script_overrun()) << keys;
    return rc;
  }
  const std::vector<rt::ScreenState>& images() { return screen.device().images_at_keys(); }
  static std::string text_at(const rt::ScreenState& image, int row, int column, int length) {
    return image.row_text(row).substr(column - 1, length);
  }

  rt::MemoryScreenScope screen;
};

// The keys that fill QXSORT1 from the SORT mark on: SORT, SORTIN, LRECL,
// RECFM F, SORTOUT and the first field line (a filled field moves the cursor
// on by itself).
std::string typed_job(std::string_view field_line) {
  return "S{Tab}in.dat{Tab}10{Tab}F{Tab}{Tab}{Tab}{Tab}out.dat{Tab}{Tab}{Tab}" + std::string(field_line) + "{Enter}";
}

TEST_F(PanelLoop, EndKeysEndAtOnceWithExitCodeZero) {
  // Home takes the cursor from the SORT mark to the command field. PNXSIO
  // upper-cases what is typed; a '~' typed arrives as a blank.
  for (const char* keys : {"{F3}", "{End}", "{Home}x{Enter}", "{Home}=x{F5}", "{Home}X~{Enter}"}) {
    programs.cancel("_PVLTRIX");
    programs.cancel("PNXSIO");
    const int clears = screen.device().clears();
    EXPECT_EQ(run_online(keys), 0) << keys;
    EXPECT_GT(screen.device().clears(), clears) << keys;
    EXPECT_EQ(state().end_of_run, '1') << keys;
  }
}

TEST_F(PanelLoop, TheFirstPanelShowsTheBannerAndEmptyFieldsAsTildes) {
  run_online("{F3}");
  const rt::ScreenState& shown = images().at(0);
  EXPECT_EQ(text_at(shown, 1, 56, 25), "- VELTRIX Ver 1.1.01 --- ");
  EXPECT_EQ(shown.attribute_at(1, 56), 0x0F);
  EXPECT_EQ(text_at(shown, 12, 20, 44), std::string(44, '~'));
  EXPECT_EQ(text_at(shown, 4, 17, 1), "~");
  EXPECT_EQ(shown.cursor_row, 3);  // on the SORT mark
  EXPECT_EQ(shown.cursor_column, 16);
}

class PveltrixPanelLoop : public PanelLoop {
 protected:
  PveltrixPanelLoop() : PanelLoop(kPveltrix) {}
};

TEST_F(PveltrixPanelLoop, ShowsItsOwnVersion) {
  EXPECT_EQ(run_online("{F3}"), 0);
  EXPECT_EQ(text_at(images().at(0), 1, 56, 25), "- VELTRIX Ver 1.1.00 --- ");
}

TEST_F(PanelLoop, OtherKeysAreRefusedAndTheFieldsKept) {
  run_online("{Tab}{Tab}KEEP{F2}{Esc}{PgUp}{F3}");
  ASSERT_EQ(images().size(), 10u);
  for (std::size_t i : {7u, 8u, 9u}) {  // the displays after F2, Esc and PgUp
    const rt::ScreenState& shown = images().at(i);
    EXPECT_EQ(text_at(shown, 1, 56, 25), padded("INVALID PFKEY", 25)) << i;
    EXPECT_EQ(shown.attribute_at(1, 56), 0x0C) << i;
    EXPECT_EQ(text_at(shown, 6, 20, 6), "KEEP  ") << i;
    EXPECT_EQ(shown.cursor_row, 1) << i;  // on the command field
    EXPECT_EQ(shown.cursor_column, 12) << i;
  }
  EXPECT_EQ(bridge_log().calls, 0);
}

TEST_F(PanelLoop, ACommandOtherThanXIsNoEndAndEnterValidates) {
  run_online("{Home}X1{Enter}{F3}");
  const rt::ScreenState& after = images().back();
  EXPECT_EQ(text_at(after, 1, 56, 25), padded("SPECIFY SORT OR MERGE", 25));
  EXPECT_EQ(text_at(after, 2, 13, 4), "X1  ");
}

TEST_F(PanelLoop, ATypedJobRunsAndThePanelComesBackEmptyWithTheCount) {
  write_file("in.dat", "CCCCCCC1\r\nAAAAAAA2\r\nBBBBBBB3\r\n");
  EXPECT_EQ(run_online(typed_job("1,6,CH,A") + "{F3}"), 0);
  // Typed names arrive upper-cased: the input is found ignoring case, the
  // new output is made under the name as typed.
  EXPECT_EQ(read_file("OUT.DAT"), "AAAAAAA2\r\nBBBBBBB3\r\nCCCCCCC1\r\n");
  const rt::ScreenState& after = images().back();
  EXPECT_EQ(text_at(after, 1, 56, 25), "RECORDS SORTED=      3   ");
  EXPECT_EQ(after.attribute_at(1, 56), 0x0C);
  EXPECT_EQ(text_at(after, 6, 20, 35), std::string(35, '~'));
  EXPECT_EQ(text_at(after, 19, 14, 67), std::string(67, '~'));
  EXPECT_EQ(after.cursor_row, 3);
  EXPECT_EQ(console(), "");
}

TEST_F(PanelLoop, TheTextTheEngineReceivesFromTypedFields) {
  record_engine_calls();
  write_file("in.dat", "X");
  run_online(typed_job("1,6,CH,A") + "{F3}");
  ASSERT_EQ(bridge_log().calls, 1);
  EXPECT_EQ(bridge_log().input_list, "IN.DAT");
  EXPECT_EQ(bridge_log().output_name, "OUT.DAT");
  EXPECT_TRUE(bridge_log().control_text.starts_with("S(1,6,C,A) ")) << bridge_log().control_text;
  EXPECT_TRUE(bridge_log().control_text.ends_with(" R(00010) "));
}

TEST_F(PanelLoop, ASortcntlDataSetBringsItsConditionsToTheEngine) {
  record_engine_calls();
  write_file("in.dat", "X");
  write_file("cntl.txt", "  OMIT COND=(1,2,CH,EQ,'AB')\n  SORT FIELDS=(1,6,CH,A)\n");
  run_online("S{Tab}in.dat{Tab}10{Tab}F{Tab}{Tab}{Tab}{Tab}out.dat{Tab}{Tab}cntl.txt{Enter}{F3}");
  ASSERT_EQ(bridge_log().calls, 1);
  EXPECT_TRUE(bridge_log().control_text.starts_with("S(00001,006,C,A))OM(00001,002,C,EQ,\"\xC1\xC2\") "))
      << bridge_log().control_text;

  // The engine takes the text: the same job on the real bridge omits the
  // record whose key is "AB" in EBCDIC.
  programs.add("__SMFCB", make_smfcb);
  programs.cancel("__SMFCB");
  programs.cancel("_PVLTRIX");
  programs.cancel("PNXSIO");
  write_file("in.dat", "\xC1\xC2\r\nAB\r\n");
  write_file("cntl.txt", "  OMIT COND=(1,2,CH,EQ,'AB')\n  SORT FIELDS=(1,2,CH,A)\n");
  run_online("S{Tab}in.dat{Tab}4{Tab}F{Tab}{Tab}{Tab}{Tab}out.dat{Tab}{Tab}cntl.txt{Enter}{F3}");
  EXPECT_EQ(field(message_line), "RECORDS SORTED=      1   ");
  EXPECT_EQ(read_file("OUT.DAT"), "AB\r\n");
}

TEST_F(PanelLoop, OnlineUseEndsWithTheStatusOfItsLastRun) {
  record_engine_calls();
  write_file("in.dat", "X");
  bridge_log().answer_status = 10306;
  // A failed run keeps the fields; a later pass failing validation does not
  // change the exit code.
  EXPECT_EQ(run_online(typed_job("1,6,CH,A") + "{Enter}{Tab}{Tab}{C-End}{Enter}{F3}"), 10306);
  EXPECT_EQ(rt::exit_code_for(10306), 255);
  EXPECT_EQ(bridge_log().calls, 2);
}

TEST_F(PanelLoop, HelpPagesAndTheirKeys) {
  auto page_of = [&](std::size_t i) { return text_at(images().at(i), 1, 31, 25); };
  const std::string one = " VELTRIX HELP SCREEN ONE ", two = " VELTRIX HELP SCREEN TWO ";
  run_online("{F1}{F8}{F7}{F2}{F3}{F3}");
  ASSERT_EQ(images().size(), 6u);
  EXPECT_EQ(page_of(1), one);
  EXPECT_EQ(page_of(2), two);
  EXPECT_EQ(page_of(3), one);  // F7 (any key) leads back to page one
  EXPECT_EQ(page_of(4), one);  // another key shows page one again
  EXPECT_EQ(text_at(images().at(5), 1, 16, 20), "  SORT PARAMETER SPE");
  EXPECT_EQ(text_at(images().at(1), 1, 56, 25), std::string(25, '-'));

  for (const char* keys : {"{F1}{F8}{F3}{F3}", "{F1}{F8}=x{Enter}{F3}", "{F1}x{F9}{F3}", "{F1}{End}{F3}"}) {
    programs.cancel("_PVLTRIX");
    programs.cancel("PNXSIO");
    screen.device().forget_history();
    run_online(keys);
    EXPECT_EQ(text_at(images().back(), 1, 16, 20), "  SORT PARAMETER SPE") << keys;
  }
}

// A screen that notes, at every key it is asked for, how much the test's
// console has received so far.
class WatchingScreen : public rt::MemoryScreen {
 public:
  WatchingScreen(std::FILE* console, std::vector<long>* sizes) : console_(console), sizes_(sizes) {}
  rt::KeyStroke read_key(const rt::ScreenState& state) override {
    std::fflush(console_);
    struct stat st {};
    fstat(fileno(console_), &st);
    sizes_->push_back(static_cast<long>(st.st_size));
    return MemoryScreen::read_key(state);
  }

 private:
  std::FILE* console_;
  std::vector<long>* sizes_;
};

TEST_F(PanelLoop, AConsoleLineWaitsUntilTheScreenIsLeft) {
  write_file("in.dat", "X");
  write_file("cntl.txt", "  INCLUDE COND=(1,3,PD,EQ,'1')\n  SORT FIELDS=(1,6,CH,A)\n");
  std::vector<long> console_sizes;
  auto device = std::make_unique<WatchingScreen>(out.get(), &console_sizes);
  device->push_keys("S{Tab}in.dat{Tab}10{Tab}F{Tab}{Tab}{Tab}{Tab}out.dat{Tab}{Tab}cntl.txt{Enter}{F3}");
  rt::use_screen_device(std::move(device));
  EXPECT_EQ(run(""), 0);
  // Nothing reached the console while the panel was on the screen.
  ASSERT_FALSE(console_sizes.empty());
  EXPECT_EQ(console_sizes.back(), 0);
  // The screen was given back at the end: only the program's data are looked at.
  EXPECT_EQ(field(message_line), padded("INCLUDE/OMIT SYNTAX ERROR", 25));
  EXPECT_EQ(console(), "VELTRIX ONLY SUPPORTS FIELD FORMAT \"CH\" IN IN INCLUDE or OMIT CONDITIONS\n");
}

TEST_F(PanelLoop, NothingHeldLeavesTheScreenAsItIs) {
  run_online("{F3}");
  EXPECT_EQ(console(), "");
  EXPECT_EQ(screen.device().images_at_keys().size(), 1u);  // the device is still there
}

}  // namespace
}  // namespace sortutil::testing
