// A small program for the terminal test: it shows a panel through PNXSIO on
// the real terminal again and again, writes what each call returned to a
// result file, and ends on F3. With --field it keys one field through the
// one-field-at-a-time screen items instead.
//
//   pnxsio_terminal_demo RESULT_FILE [--field]
//
// The result file gets "pid=N" first, then one line per call.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panel_records.h"
#include "pnxkbd.h"
#include "pnxsio.h"
#include "program_table.h"
#include "qxcursor.h"
#include "screen.h"

namespace {

using namespace panels;

// Runs PNXSIO or a single keyed field on the real terminal and reports the outcome in a file,
// since the screen itself is in use. main opens the file and writes the process id, then hands
// over to one of the two runs. The panel run keeps one set of records for all its calls, so field
// texts and the saved cursor carry over from call to call. Both runs end the screen before they
// return.
std::string text_of(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t length) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

int run_panel(std::FILE* results) {
  PanelTextBuilder text;
  text.text(1, 1, 0x0F, "-- PNXSIO TERMINAL TEST --")
      .text(3, 1, 0x02, "NAME ===>")
      .text(3, 24, 0x02, "CODE:")
      .text(5, 1, 0x02, "LINE ===>")
      .text(7, 1, 0x0E, "\xC9\xCD\xCD\xBB \xB0\xB1\xB2 \x81")
      .text(24, 1, 0x0F, "<F3>=End");
  PanelFieldTableBuilder fields;
  fields.field(1, 56, 25, 0x0F, FIELD_TYPE_OUTPUT)
      .field(3, 11, 10, 0x0A, FIELD_TYPE_INPUT)
      .field(3, 30, 4, 0x0A, FIELD_TYPE_INPUT)
      .field(5, 11, 20, 0x0A, FIELD_TYPE_INPUT);
  std::vector<uint8_t> control = make_control_block("DEMOPNL ", fields);
  std::vector<uint8_t> texts = text.finish();
  std::vector<uint8_t> table = fields.finish();
  // The block and the parameter items work on the bytes of these vectors, so none of them may be
  // resized from here on.
  PanelControlBlock block(control);
  const std::size_t message = block.texts_offset();
  // The field texts lie back to back in table order, with widths 25, 10, 4 and 20.
  const std::size_t name = message + 25, code = name + 10, line = code + 4;
  std::memcpy(&control[message], "READY                    ", 25);

  rt::ProgramTable programs;
  // PNXSIO calls the other two by name, so all three are registered before the first call.
  programs.add("PNXSIO", make_pnxsio);
  programs.add("PNXKBD", make_pnxkbd);
  programs.add("QXCURSOR", make_qxcursor);
  std::vector<rt::Item> params = {rt::Item(control), rt::Item(texts), rt::Item(table)};
  for (;;) {
    programs.call("PNXSIO", params);
    uint16_t key = block.key_code();
    std::fprintf(results, "key=%04X row=%u col=%u name=[%s] code=[%s] line=[%s]\n", key, block.cursor_row(),
                 block.cursor_column(), text_of(control, name, 10).c_str(), text_of(control, code, 4).c_str(),
                 text_of(control, line, 20).c_str());
    // The next call waits for keys, so without the flush a reader of the file would not see this
    // line yet.
    std::fflush(results);
    if (key == KEY_F3) break;
    // "KEY ", four hex digits and 17 blanks make 25 characters, plus the ending NUL. Only the 25
    // are copied, which overwrites the old message completely.
    char shown[26];
    std::snprintf(shown, sizeof shown, "KEY %04X%-17s", key, "");
    std::memcpy(&control[message], shown, 25);
  }
  programs.end_run();
  rt::end_screen();
  return 0;
}

int run_field(std::FILE* results) {
  rt::rt_screen_io_clear();
  rt::rt_screen_position("0301");
  rt::rt_screen_io_show("ANSWER:", rt::ScreenTone::highlighted);
  // The field is keyed in place: it starts as ABC with three blanks, and the result line is
  // written from the same bytes.
  std::vector<uint8_t> field = {'A', 'B', 'C', ' ', ' ', ' '};
  rt::rt_screen_position("0310");
  rt::rt_screen_io_key(field);
  rt::end_screen();
  std::fprintf(results, "field=[%s]\n", std::string(field.begin(), field.end()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RESULT_FILE [--field]\n", argv[0]);
    return 2;
  }
  std::FILE* results = std::fopen(argv[1], "w");
  if (results == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::fprintf(results, "pid=%d\n", static_cast<int>(getpid()));
  // Flushed before any key is awaited, so that the process id can be read while the program runs.
  std::fflush(results);
  int rc = argc > 2 && std::strcmp(argv[2], "--field") == 0 ? run_field(results) : run_panel(results);
  std::fclose(results);
  return rc;
}
