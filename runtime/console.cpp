// The console services: command tail, DISPLAY, ACCEPT.
#include "console.h"

#include <algorithm>

namespace rt {

namespace {

// Keeps the command tail and the console streams in process-wide state and moves text between them
// and fixed-length items. Output funnels through rt_display_no_newline, which hands it to a screen
// writer if one is set and output is still stdout, and otherwise writes to the stream. Items are
// blank-filled first, then take as much text as fits.
std::string& tail() {
  static std::string text;
  return text;
}

// Null stands for stdin or stdout, looked up at each use.
std::FILE* console_in = nullptr;
std::FILE* console_out = nullptr;
ConsoleScreenWriter screen_writer = nullptr;

std::FILE* in_stream() { return console_in != nullptr ? console_in : stdin; }
std::FILE* out_stream() { return console_out != nullptr ? console_out : stdout; }
// Output sent to another stream bypasses the screen writer even while one is set.
bool on_screen() { return screen_writer != nullptr && out_stream() == stdout; }

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void set_command_line(int argc, char** argv) {
  std::string text;
  // Starts behind the program name; arguments A and B give "A B", and no arguments an empty tail.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text += argv[i];
  }
  tail() = std::move(text);
}

void set_command_line(std::string_view text) { tail().assign(text); }

const std::string& command_line() { return tail(); }

void rt_accept_command_line(Item item) {
  std::fill(item.begin(), item.end(), ' ');
  const std::string& text = tail();
  std::copy_n(text.begin(), std::min(text.size(), item.size()), item.begin());
}

void rt_display(std::span<const uint8_t> text) {
  rt_display_no_newline(text);
  rt_display_no_newline(std::string_view("\n"));
}

void rt_display(std::string_view text) { rt_display(bytes_of(text)); }

void rt_display_no_newline(std::span<const uint8_t> text) {
  if (on_screen()) {
    screen_writer(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), out_stream());
}

void rt_display_no_newline(std::string_view text) { rt_display_no_newline(bytes_of(text)); }

void rt_accept_console(Item item) {
  // Brings out a prompt still in the buffer before the read waits.
  flush_console();
  std::string line;
  for (int c = std::fgetc(in_stream()); c != EOF && c != '\n'; c = std::fgetc(in_stream()))
    line.push_back(static_cast<char>(c));
  // A line "AB" ended by CR LF fills a four-byte item with "AB" and two blanks; end of input at
  // once leaves all blanks.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::fill(item.begin(), item.end(), ' ');
  std::copy_n(line.begin(), std::min(line.size(), item.size()), item.begin());
}

void set_console_screen_writer(ConsoleScreenWriter writer) { screen_writer = writer; }

void set_console_streams(std::FILE* in, std::FILE* out) {
  console_in = in;
  console_out = out;
}

void flush_console() { std::fflush(out_stream()); }

std::FILE* console_in_stream() { return in_stream(); }
std::FILE* console_out_stream() { return out_stream(); }

}  // namespace rt
