// The console services of the run time: the command line, DISPLAY with and
// without a line end, and ACCEPT of one character from the keyboard.
//
// The console is standard output and standard input; DISPLAY writes whole
// lines ended by LF, and output is flushed before the run waits for input.
// While a full-screen display is active, DISPLAY to the standard output goes
// on the display instead (set_console_screen_writer).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "program_table.h"

namespace rt {

// The command tail: the words after the program name, joined by one blank
// (the host hands them over split; no blank leads the tail).
void set_command_line(int argc, char** argv);
void set_command_line(std::string_view tail);
const std::string& command_line();

// ACCEPT ... FROM COMMAND-LINE: the item is blanked, then filled with the
// command tail, cut at the item's length.
void rt_accept_command_line(Item item);

// DISPLAY: the item's bytes, then a line end (rt_display) or not.
void rt_display(std::span<const uint8_t> text);
void rt_display(std::string_view text);
void rt_display_no_newline(std::span<const uint8_t> text);
void rt_display_no_newline(std::string_view text);

// ACCEPT from the console: waits for one line; its first characters land in
// the item (a one-character item takes the first), the rest of the item is
// blanked. An empty line, or the end of the input, gives blanks.
void rt_accept_console(Item item);

// While a full-screen display owns the terminal, DISPLAY to the standard
// output is written on the display at its cursor: the screen services set
// the writer when they start and clear it (null) when they end. Written to
// the terminal behind the display's back, the text would land wherever the
// terminal's cursor stood and the display's picture of the screen would no
// longer match it, so that what the display shows next lands out of place.
// A stream set with set_console_streams keeps its output.
using ConsoleScreenWriter = void (*)(std::span<const uint8_t> text);
void set_console_screen_writer(ConsoleScreenWriter writer);

// The streams behind the console (standard input and output unless a test
// sets others; null restores the standard ones).
void set_console_streams(std::FILE* in, std::FILE* out);
void flush_console();
// The streams the console uses now, so that a program can send the console
// elsewhere for a while and put it back.
std::FILE* console_in_stream();
std::FILE* console_out_stream();

}  // namespace rt
