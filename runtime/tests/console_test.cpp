#include "console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "scratch_dir.h"
#include "screen_memory.h"

namespace {

using rt::testing::ScratchDir;

std::string text_of(std::span<const uint8_t> item) { return std::string(item.begin(), item.end()); }

TEST(Console, CommandTailIsBlankedThenFilledAndCut) {
  struct Case {
    std::vector<std::string> argv;
    std::size_t item_size;
    std::string expected;
  };
  const Case cases[] = {
      {{"VELTRIX"}, 6, "      "},
      {{"VELTRIX", "SORT01.JCL"}, 12, "SORT01.JCL  "},
      {{"VELTRIX", "SORT01.JCL", "pause", "ascii"}, 22, "SORT01.JCL pause ascii"},
      {{"VELTRIX", "SORT01.JCL", "PAUSE"}, 8, "SORT01.J"},
      {{"DRAVINST", "/D"}, 4, "/D  "},
  };
  for (const Case& c : cases) {
    // These pointers lead into the buffers of words, a writable copy of the case's strings, so
    // words must not change once they are taken.
    std::vector<char*> argv;
    std::vector<std::string> words = c.argv;
    for (std::string& w : words) argv.push_back(w.data());
    rt::set_command_line(static_cast<int>(argv.size()), argv.data());
    // The 'x' filling makes a position the call leaves unwritten show up: in 12 characters,
    // SORT01.JCL must be followed by two blanks.
    std::vector<uint8_t> item(c.item_size, 'x');
    rt::rt_accept_command_line(item);
    EXPECT_EQ(text_of(item), c.expected);
  }
}

struct ConsoleFixture : ::testing::Test {
  ScratchDir dir;
  std::unique_ptr<FILE, int (*)(FILE*)> in{std::tmpfile(), std::fclose};
  std::unique_ptr<FILE, int (*)(FILE*)> out{std::tmpfile(), std::fclose};

  void answer(const std::string& typed) {
    std::fputs(typed.c_str(), in.get());
    // Without the rewind, reading would start behind the text just written and find only the end
    // of the file.
    std::rewind(in.get());
    rt::set_console_streams(in.get(), out.get());
  }
  std::string written() {
    std::fflush(out.get());
    std::rewind(out.get());
    std::string text;
    for (int c = std::fgetc(out.get()); c != EOF; c = std::fgetc(out.get())) text.push_back(static_cast<char>(c));
    return text;
  }
};

TEST_F(ConsoleFixture, DisplayWithAndWithoutLineEnd) {
  answer("");
  rt::rt_display("VELTRIX ABEND - EXECUTION TERMINATED");
  rt::rt_display_no_newline("BATCH JCL DSN NOT FOUND - ");
  const uint8_t name[] = {'X', '.', 'J', 'C', 'L', ' ', ' '};
  rt::rt_display(name);
  EXPECT_EQ(written(), "VELTRIX ABEND - EXECUTION TERMINATED\nBATCH JCL DSN NOT FOUND - X.JCL  \n");
}

TEST_F(ConsoleFixture, AcceptTakesTheFirstCharacterOfALine) {
  answer("y and more\n\nq\r\n");
  uint8_t one = 0;
  rt::rt_accept_console(rt::item(one));
  EXPECT_EQ(one, 'y');
  // The rest of the first line, " and more", must be gone by now, or this would not see the empty
  // line.
  rt::rt_accept_console(rt::item(one));
  EXPECT_EQ(one, ' ');  // an empty line
  rt::rt_accept_console(rt::item(one));
  EXPECT_EQ(one, 'q');
  one = 'x';
  rt::rt_accept_console(rt::item(one));
  EXPECT_EQ(one, ' ');  // the end of the input
}

TEST_F(ConsoleFixture, OutputIsWrittenBeforeTheWait) {
  answer("\n");
  rt::rt_display_no_newline("HIT ENTER TO CONTINUE  ");
  // The prompt must be out before the run waits for the answer.
  uint8_t one;
  rt::rt_accept_console(rt::item(one));
  // Read the file underneath the stream, so the stream's own buffer does not
  // count.
  char buffer[32] = {};
  // The prompt has 21 characters and two trailing blanks, hence 23 bytes.
  EXPECT_EQ(pread(fileno(out.get()), buffer, sizeof buffer, 0), 23);
}

// While a full-screen display is active, DISPLAY to the standard output is
// written at the screen's cursor, each cell keeping its attribute, and a line
// end takes the cursor to the start of the next row; written to the terminal
// behind the display's back it would put the display out of step. A stream
// a program set itself keeps its output, and without a display the output
// goes to the standard output again.
TEST(ConsoleOnTheScreen, DisplayGoesToTheScreenWhileADisplayIsActive) {
  ScratchDir dir;
  std::unique_ptr<FILE, int (*)(FILE*)> held{std::tmpfile(), std::fclose};
  rt::ScreenState shown, after_held;
  ::testing::internal::CaptureStdout();
  {
    rt::MemoryScreenScope screen;
    rt::rt_screen_position("0511");
    rt::rt_screen_io_show("XX", rt::ScreenTone::highlighted);
    rt::rt_set_cursor(4, 10);
    rt::rt_display("AB");
    rt::rt_display_no_newline("CD");
    rt::flush_console();
    shown = screen.device().image();
    rt::set_console_streams(nullptr, held.get());
    rt::rt_display("HELD");
    rt::set_console_streams(nullptr, nullptr);
    after_held = screen.device().image();
  }
  rt::rt_display("AFTER");
  rt::flush_console();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "AFTER\n");

  EXPECT_EQ(shown.row_text(5).substr(8, 6), "  AB  ");
  EXPECT_EQ(shown.attribute_at(5, 11), rt::kHighlightAttribute);
  EXPECT_EQ(shown.row_text(6).substr(0, 3), "CD ");
  EXPECT_EQ(shown.cursor_row, 5);
  EXPECT_EQ(shown.cursor_column, 2);
  EXPECT_EQ(after_held.row_text(6), shown.row_text(6));
  std::rewind(held.get());
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, held.get()), 5u);
  EXPECT_EQ(std::string(text, 5), "HELD\n");
}

}  // namespace
