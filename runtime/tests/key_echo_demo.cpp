// A small program for the keyboard's terminal test: it reads keystrokes from
// the real terminal through the terminal backend and writes each one to a
// result file as "CC:SS" (character and scan code in hex), until F3.
//
//   key_echo_demo RESULT_FILE
//
// The result file gets "ready" first, once the terminal is set up.
#include <cstdio>

#include "keyboard.h"
#include "screen.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* results = std::fopen(argv[1], "w");
  if (results == nullptr) return 2;
  rt::ScreenServices& screen = rt::screen();
  screen.clear_screen();
  std::fputs("ready\n", results);
  std::fflush(results);
  for (;;) {
    rt::KeyStroke key = screen.device().read_key(screen.state());
    std::fprintf(results, "%02X:%02X\n", key.character, key.scan);
    std::fflush(results);
    if (key == rt::keys::function_key(3)) break;
  }
  rt::end_screen();
  std::fclose(results);
  return 0;
}
