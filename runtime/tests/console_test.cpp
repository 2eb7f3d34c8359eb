/*
 * Checks that command-line words reach a fixed-size item, and that console display and accept
 * calls work on streams the tests supply. A console test queues its typed input in one temporary
 * file, hands that and an output file to the runtime, makes the calls and reads the output file
 * back. The fixture owns both streams, and answer must run before the console calls so that they
 * use them.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "scratch_dir.h"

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

}  // namespace
