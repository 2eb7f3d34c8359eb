// PNXSIO: paints a panel from its text definition, field table and control
// block into its own screen image, writes the image to the screen, and runs
// the key loop that edits the input fields until a key ends the input; then
// copies the fields back into the control block with the key and the cursor.
#include "pnxsio.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "byte_order.h"
#include "panel_records.h"
#include "screen.h"

namespace panels {

namespace {

constexpr int kColumns = 80;
// The image has room for 43 rows (3440 cells) whatever the screen size. A 25-line panel uses the
// first 2000 cells, and its status line is cells 1920 to 1999.
constexpr int kImageCells = 43 * kColumns;

constexpr uint8_t kPanelColour = 0x02;         // green on black
constexpr uint8_t kSecondPanelColour = 0x17;   // white on blue, for the panel "PELDRIS "
constexpr uint8_t kFieldDefaultAttribute = 0x08;
constexpr uint8_t kStatusBusyAttribute = 0x07;
constexpr uint8_t kInhibitedAttribute = 0x07;
constexpr uint8_t kStatusBlankAttribute = 0x02;
constexpr std::string_view kSecondColourPanel = "PELDRIS ";

constexpr int kStatusRow = 25;
constexpr std::array<uint8_t, 8> kReadyMarks = {0xFD, 0xC4, 0xDB, ' ', ' ', ' ', ' ', ' '};
constexpr std::string_view kBusyMarks = "X SYSTEM";
constexpr std::string_view kInputInhibited = "INPUT INHIBITED";

// The off-screen start value of the cursor: the bytes of '0' and ' '.
constexpr int kHiddenRow = '0';
constexpr int kHiddenColumn = ' ';

// Function 17 requests of a 43-line display: the thin underline of the
// 8-line character cells of a 43-line screen (end line, start line), the
// shape overtype mode has at the start of every display.
constexpr std::array<std::array<uint8_t, 2>, 2> kTallCursorShapes = {{{7, 6}, {7, 6}}};

// The editing keys by their number in the key list.
enum EditingKey {
  kBackspace = 1,
  kTab = 2,
  kShiftTab = 3,
  kHome = 4,
  kUp = 5,
  kPageUp = 6,
  kLeft = 7,
  kRight = 8,
  kDown = 9,
  kPageDown = 10,
  kInsert = 11,
  kDelete = 12,
  kEraseToEnd = 13,
};

class Pnxsio : public rt::Module {
 public:
  int entry(rt::Params params) override;

 private:
  struct Field {
    int row;           // 1-based, as in the table
    int column;        // 1-based
    int length;
    int cell;          // first cell of the screen image, from 0
    // The field texts lie back to back in the control block in table order, so this offset depends
    // on the lengths of all the fields before it.
    std::size_t text;  // offset of the field's text in the control block
    PanelFieldEntry entry;
    FieldStateEntry state;
  };

  // Kept for one call.
  struct Call {
    int rows = 25;
    // Cursor rows and columns in this struct count from 0, unlike those in Field. The start value,
    // row 48, lies below even a 43-line screen.
    int cursor_row = kHiddenRow;
    int cursor_column = kHiddenColumn;
    int home_row = kHiddenRow;
    int home_column = kHiddenColumn;
    // Field numbers count from 1, so the entry in the vector is fields[n - 1], and 0 has to be
    // ruled out before indexing.
    int home_field = 0;  // from 1; 0 = none
    int current_field = 0;
    // While in_field is true, this and the cursor describe the same cell and have to move
    // together. When in_field is false it can be stale.
    int position = 0;  // in the current field, from 1
    // Tells whether current_field and position are valid. Leaving a field clears this flag but
    // keeps the old current_field number.
    bool in_field = false;
    bool done = false;
    bool no_enterable_field = true;
    bool no_field_flagged = true;
    bool inhibited_shown = false;
    bool second_colours = false;
    std::vector<Field> fields;
  };

  void show_panel();
  void paint_texts();
  void paint_fields();
  void apply_field_states();
  void take_flagged_cursor(const Field& f, int n, bool* became_home);
  void place_initial_cursor();
  void write_whole_image();
  void key_loop();
  void typed_character(uint8_t c);
  void typed_outside_field();
  // Key numbers 1 to 5 and 7 to 13: the cursor keys, and the keys that
  // switch the typing mode or change the field.
  void editing_key(int number);
  bool cursor_key(int number);
  void tab_forward(bool in);
  void tab_backward(bool in);
  void new_line();
  void toggle_insert_mode();
  void erase_in_field(int number);
  void copy_back();
  void tall_setup();
  void tall_teardown();

  // Field searches.
  void look_up_cursor();
  bool next_field_from_cursor();
  void enterable_field_from(int n, int direction);
  bool go_home();
  bool enterable(int n) const;
  bool in_enterable_field() const { return call_.in_field && enterable(call_.current_field); }
  int field_after(int n) const;
  int field_before(int n) const;
  void cursor_to_field(int n);

  void put_cursor() const;
  void cursor_step(int delta);
  void step_in_field(int delta) {
    cursor_step(delta);
    call_.position += delta;
  }
  // The last row the cursor keys reach: row 25 of a 25-line panel is the status line.
  int last_row() const { return call_.rows == 43 ? 42 : 23; }
  // The row Down and PgDn move to: after the last row, row 0.
  int row_below() const { return call_.cursor_row >= last_row() ? 0 : call_.cursor_row + 1; }

  // The screen image and the screen. Items are not clipped to their row, but
  // nothing is read or written outside the image.
  static bool in_image(int cell) { return cell >= 0 && cell < kImageCells; }
  // Cells outside the image read as spaces, which lets the shifting loops run over a field that is
  // partly outside.
  uint8_t char_at(int cell) const { return in_image(cell) ? characters_[cell] : ' '; }
  void set_char(int cell, uint8_t character) {
    if (in_image(cell)) characters_[cell] = character;
  }
  void set_cell(int cell, uint8_t character, uint8_t attribute);
  void write_cells(uint8_t function, int first, int count) const;
  void write_field(const Field& f) const;
  void write_status(int column, std::span<const uint8_t> characters, uint8_t attribute);
  void write_status(int column, std::string_view characters, uint8_t attribute);

  int call_module(std::string_view program_id, rt::Params params);
  void call_if_present(std::string_view program_id);
  void call_qxcursor(uint8_t mode);

  // Kept from call to call, set once at the start of the run.
  std::array<uint8_t, 8> last_panel_name_ = {'8', '7', '6', '5', '4', '3', '2', '1'};
  bool key_list_registered_ = false;
  bool first_tall_display_pending_ = true;
  bool insert_mode_ = false;
  std::array<uint8_t, kImageCells> characters_{};
  std::array<uint8_t, kImageCells> attributes_{};
  uint16_t return_code_ = 0;
  std::array<uint8_t, kPanelKeyListBytes> key_list_ = panel_key_list_bytes();

  // The caller's records during a call.
  PanelControlBlock block_;
  std::span<const uint8_t> texts_;
  PanelFieldTable table_;
  Call call_;
};

int Pnxsio::entry(rt::Params params) {
  // With fewer than three parameters nothing is read or painted, and the caller gets the return
  // code left by the previous call, or 0 on the first.
  if (params.size() < 3) return return_code_;
  block_ = PanelControlBlock(params[0]);
  texts_ = params[1];
  table_ = PanelFieldTable(params[2]);

  if (!key_list_registered_) {
    rt::rt_key_list(0, key_list_);
    key_list_registered_ = true;
  }

  call_ = Call{};
  call_.rows = block_.screen_size_flag() == SCREEN_43_LINES ? 43 : 25;
  std::span<const uint8_t> name = block_.panel_name();
  call_.second_colours = std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) == kSecondColourPanel;
  std::size_t text = block_.texts_offset();
  const std::size_t count = table_.entry_count();
  for (std::size_t i = 0; i < count; ++i) {
    PanelFieldEntry e = table_.entry(i);
    // The cell counts from 0: row 3, column 5 gives 2 * 80 + 4 = 164. With a texts offset of 100
    // and lengths 10 and 5, the first two texts start at 100 and 110, and a third would start at
    // 115.
    Field f{e.row(), e.column(), e.length(), (e.row() - 1) * kColumns + (e.column() - 1), text, e, block_.state(i)};
    call_.fields.push_back(f);
    text += f.length;
  }

  while (!call_.done) show_panel();

  // The busy marks stay on the status line while the caller works. The next 25-line display puts
  // the ready marks over them.
  if (call_.rows == 25)
    write_status(1, kBusyMarks, call_.second_colours ? kSecondPanelColour : kStatusBusyAttribute);
  rt::rt_set_cursor(0, 0);
  return return_code_;
}

// Runs one display. The steps build on each other: the background is filled before anything is
// painted on it, field states are applied over the painted fields, and the screen is switched to
// 43 lines before the image is written.
void Pnxsio::show_panel() {
  std::span<const uint8_t> name = block_.panel_name();
  bool new_panel = !std::equal(name.begin(), name.end(), last_panel_name_.begin(), last_panel_name_.end());
  // When the same panel comes again without the repaint option, its fixed texts are still in the
  // image and only the fields are painted anew. A fresh paint also drops the saved cursor, so the
  // cursor starts on the home field unless a field is flagged.
  if (new_panel || block_.option() == PANEL_OPTION_REPAINT) {
    block_.set_cursor_saved_flag('0');
    attributes_.fill(call_.second_colours ? kSecondPanelColour : kPanelColour);
    characters_.fill(' ');
    paint_texts();
  }
  if (new_panel) rt::rt_clear_screen();
  if (name.size() == last_panel_name_.size()) std::copy(name.begin(), name.end(), last_panel_name_.begin());

  // Insert mode does not carry over into a new display. The flag and the cursor shape are reset
  // together, since the shape is what shows the mode to the user.
  if (insert_mode_) {
    insert_mode_ = false;
    call_qxcursor('0');
  }
  // This has to follow the fill above, which would blank the marks, and precede write_whole_image,
  // which sends row 25 from the image again.
  if (call_.rows == 25)
    write_status(1, kReadyMarks, call_.second_colours ? kSecondPanelColour : kPanelColour);
  paint_fields();
  apply_field_states();
  if (call_.rows == 43) tall_setup();
  write_whole_image();
  place_initial_cursor();
  put_cursor();
  if (block_.alarm() > 0) rt::rt_beep();

  // A display-only panel takes no keys and skips copy_back, so the field texts, key code and
  // cursor in the control block are not updated.
  if (panel_option_display_only(block_.option())) {
    call_.done = true;
  } else {
    call_.position = 1;
    key_loop();
    copy_back();
  }
  if (call_.rows == 43) tall_teardown();
}

void Pnxsio::set_cell(int cell, uint8_t character, uint8_t attribute) {
  if (!in_image(cell)) return;
  characters_[cell] = character;
  attributes_[cell] = attribute;
}

void Pnxsio::paint_texts() {
  PanelTextReader reader(texts_);
  PanelTextItem item;
  while (reader.next(item)) {
    // An item that runs past column 80 goes on in the next row, because cells are numbered
    // straight through. A repeated item supplies one character for all its cells.
    int cell = (item.row - 1) * kColumns + (item.column - 1);
    for (int i = 0; i < item.cells; ++i)
      set_cell(cell + i, item.repeated() ? item.text[0] : item.text[i], item.attribute);
  }
}

void Pnxsio::paint_fields() {
  std::span<uint8_t> cb = block_.bytes();
  for (std::size_t i = 0; i < call_.fields.size(); ++i) {
    const Field& f = call_.fields[i];
    uint8_t attribute = f.entry.attribute() == 0 ? kFieldDefaultAttribute : f.entry.attribute();
    for (int k = 0; k < f.length; ++k) {
      // A text that reaches beyond the end of the control block is shown as spaces instead of
      // being read there.
      uint8_t c = f.text + k < cb.size() ? cb[f.text + k] : ' ';
      set_cell(f.cell + k, c, attribute);
    }
    // The first field that can be entered and is not protected becomes the home field and takes
    // the cursor. Protection is tested separately here because apply_field_states, which turns it
    // into a field type, runs later.
    if (call_.home_field == 0 && field_type_enterable(f.entry.type()) && f.state.protect() != FIELD_PROTECT) {
      call_.home_field = static_cast<int>(i + 1);
      call_.home_row = f.row - 1;
      call_.home_column = f.column - 1;
      call_.cursor_row = call_.home_row;
      call_.cursor_column = call_.home_column;
      call_.current_field = call_.home_field;
      call_.in_field = true;
      call_.no_enterable_field = false;
    }
  }
}

// The first flagged field takes the cursor, and becomes the home field when
// there is none yet.
void Pnxsio::take_flagged_cursor(const Field& f, int n, bool* became_home) {
  call_.no_field_flagged = false;
  cursor_to_field(n);
  if (call_.home_field != 0) return;
  call_.home_field = n;
  call_.home_row = f.row - 1;
  call_.home_column = f.column - 1;
  *became_home = true;
}

void Pnxsio::apply_field_states() {
  for (std::size_t i = 0; i < call_.fields.size(); ++i) {
    const Field& f = call_.fields[i];
    int n = static_cast<int>(i + 1);
    bool took_cursor = false;
    bool became_home = false;
    if (f.state.flag() == FIELD_FLAG_CURSOR || f.state.flag() == FIELD_FLAG_ERROR) {
      f.state.set_flag(0);
      if (call_.no_field_flagged) {
        take_flagged_cursor(f, n, &became_home);
        took_cursor = true;
      }
    }
    if (f.state.attribute_override() != 0)
      for (int k = 0; k < f.length; ++k)
        if (in_image(f.cell + k)) attributes_[f.cell + k] = f.state.attribute_override();
    if (f.state.protect() == FIELD_PROTECT)
      f.entry.set_type(f.entry.type() == FIELD_TYPE_OUTPUT ? FIELD_TYPE_PROTECTED_OUTPUT
                                                            : FIELD_TYPE_PROTECTED_INPUT);
    if (took_cursor) {
      look_up_cursor();
      if (!call_.in_field && became_home) {
        call_.home_field = 0;
        call_.home_row = kHiddenRow;
        call_.home_column = kHiddenColumn;
      }
    }
  }
}

void Pnxsio::place_initial_cursor() {
  if (!call_.no_field_flagged) return;  // on the first flagged field already
  // The saved row is taken up again from its first column: a saved row of 4 puts the cursor at the
  // start of the fifth screen line, inside a field if an enterable one begins there.
  if (block_.cursor_saved_flag() == '1') {
    call_.cursor_row = block_.cursor_row();
    call_.cursor_column = 0;
    look_up_cursor();
  }
  // Otherwise the cursor stands on the home field, or off the screen.
}

// Sends a run of cells from the image to the same place on the screen: characters for function 1,
// attributes otherwise. The request holds the count and twice the start cell counted from 1, most
// significant byte first. Ten cells from cell 164 give 00 0A 00 A5 00 A5. The caller keeps the
// range inside the image.
void Pnxsio::write_cells(uint8_t function, int first, int count) const {
  std::array<uint8_t, 6> block;
  common::store_u16_be(&block[0], static_cast<uint16_t>(count));
  common::store_u16_be(&block[2], static_cast<uint16_t>(first + 1));
  common::store_u16_be(&block[4], static_cast<uint16_t>(first + 1));
  rt::rt_screen_block(function, block, function == 1 ? std::span<const uint8_t>(characters_)
                                                     : std::span<const uint8_t>(attributes_));
}

void Pnxsio::write_whole_image() {
  if (call_.rows == 25) {
    write_cells(3, 0, 2000);
    write_cells(1, 0, 2000);
    return;
  }
  // The 3440 cells go out in two runs, 1440 and then 2000, for the attributes and again for the
  // characters.
  write_cells(3, 0, 1440);
  write_cells(3, 1440, 2000);
  for (const auto& shape : kTallCursorShapes) rt::rt_screen_function(17, shape);
  write_cells(1, 0, 1440);
  write_cells(1, 1440, 2000);
}

// Cuts the field to the part inside the image before writing. Only characters are sent, since
// editing leaves the attributes alone.
void Pnxsio::write_field(const Field& f) const {
  int first = std::max(f.cell, 0);
  int end = std::min(f.cell + f.length, kImageCells);
  if (first < end) write_cells(1, first, end - first);
}

void Pnxsio::write_status(int column, std::span<const uint8_t> characters, uint8_t attribute) {
  // Column 11 gives 24 * 80 + 10 = cell 1930. The characters go into the image as well, so the
  // image and the screen agree on the status line.
  int first = (kStatusRow - 1) * kColumns + (column - 1);
  for (std::size_t i = 0; i < characters.size(); ++i) set_cell(first + static_cast<int>(i), characters[i], attribute);
  write_cells(3, first, static_cast<int>(characters.size()));
  write_cells(1, first, static_cast<int>(characters.size()));
}

void Pnxsio::write_status(int column, std::string_view characters, uint8_t attribute) {
  write_status(column, std::span(reinterpret_cast<const uint8_t*>(characters.data()), characters.size()), attribute);
}

void Pnxsio::put_cursor() const {
  // The screen call takes bytes, so values outside 0 to 255 are clamped instead of wrapping round
  // to a visible position.
  auto byte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  rt::rt_set_cursor(byte(call_.cursor_row), byte(call_.cursor_column));
}

// Moves the cursor one cell on or back within a field; a field that runs past
// column 80 goes on at column 1 of the next row, and so does the cursor.
void Pnxsio::cursor_step(int delta) {
  // Handles a single wrap, which is enough for the steps of 1 and -1 used here: column 79 plus 1
  // becomes column 0 of the next row. The caller adjusts position itself.
  call_.cursor_column += delta;
  if (call_.cursor_column >= kColumns) {
    call_.cursor_column -= kColumns;
    ++call_.cursor_row;
  } else if (call_.cursor_column < 0) {
    call_.cursor_column += kColumns;
    --call_.cursor_row;
  }
}

int Pnxsio::call_module(std::string_view program_id, rt::Params params) {
  // Each module call replaces the return code, cut to 16 bits, and entry hands back whatever the
  // last one left.
  return_code_ = static_cast<uint16_t>(rt_call(program_id, params));
  return return_code_;
}

// QXSET43 and QXSET25 belong to the platform, not to this system: they are
// called as CALL ... ON EXCEPTION, so that when the program table has no such
// module the call is left out and the return code stays as it was (the
// screen-size service does the switching itself).
void Pnxsio::call_if_present(std::string_view program_id) {
  if (std::optional<int> rc = programs().try_call(program_id, rt::Params())) return_code_ = static_cast<uint16_t>(*rc);
}

void Pnxsio::call_qxcursor(uint8_t mode) {
  std::array<uint8_t, 2> result{};
  std::array<rt::Item, 2> params = {rt::Item(&mode, 1), rt::Item(result)};
  call_module("QXCURSOR", params);
}

void Pnxsio::tall_setup() {
  call_if_present("QXSET43");
  // The first 43-line display in the life of this object calls the module twice, later ones once.
  if (first_tall_display_pending_) {
    call_if_present("QXSET43");
    first_tall_display_pending_ = false;
  }
  // The last row and column counted from 0: 42 and 79 for 43 lines of 80 columns. The teardown
  // uses 24 and 79.
  const std::array<uint8_t, 4> size = {0, 0, 42, 79};
  rt::rt_screen_function(9, size);
}

void Pnxsio::tall_teardown() {
  rt::rt_clear_screen();
  call_if_present("QXSET25");
  const std::array<uint8_t, 4> size = {0, 0, 24, 79};
  rt::rt_screen_function(9, size);
}

// Takes keys until one ends the input. The order of the tests matters: keys that end the input
// come first, so they work even on a panel with nothing to enter.
void Pnxsio::key_loop() {
  while (!call_.done) {
    // PNXKBD waits without taking the keystroke, which the next line reads. It returns 0, so every
    // key also sets the return code to 0.
    call_module("PNXKBD", rt::Params());
    rt::KeyRead key = rt::rt_read_key();
    key_list_[0] = key.key_number;
    uint8_t c = key.character;
    // Small letters a to z become capitals before they reach a field: 0x61 becomes 0x41. Other
    // characters pass unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x20);
    // Any key takes the message away before it is acted on. The 15 spaces match the length of the
    // message.
    if (call_.inhibited_shown) {
      write_status(11, std::string_view("               "), kStatusBlankAttribute);
      call_.inhibited_shown = false;
    }
    int number = key.key_number;
    if (number > kPanelEditingKeys && number <= static_cast<int>(kPanelKeyList.size())) {
      block_.set_key_code(kPanelKeyList[number - 1].code);
      call_.done = true;
    } else if (number == kPageUp) {
      block_.set_key_code(kPanelKeyList[kPanelKeyAltJ - 1].code);
      call_.done = true;
    } else if (call_.no_enterable_field && call_.no_field_flagged) {
      rt::rt_beep();
    } else if (c == 0) {
      rt::rt_beep();
    } else if (number != 0) {
      editing_key(number);
    } else {
      typed_character(c);
    }
  }
}

void Pnxsio::typed_outside_field() {
  // A 43-line panel has no status line here, so there the beep is the only sign.
  if (call_.rows == 25) {
    write_status(11, kInputInhibited, kInhibitedAttribute);
    call_.inhibited_shown = true;
  }
  rt::rt_beep();
}

void Pnxsio::typed_character(uint8_t c) {
  if (!in_enterable_field()) {
    typed_outside_field();
    return;
  }
  const Field& f = call_.fields[call_.current_field - 1];
  if (!insert_mode_) {
    // Writing at the cursor moves the screen's cursor on as well; a cell
    // outside the image takes no character, and the cursor is put instead.
    const int cell = f.cell + call_.position - 1;
    if (in_image(cell)) rt::rt_write_at_cursor(c);
    set_char(cell, c);
    ++call_.position;
    cursor_step(1);
    if (!in_image(cell)) put_cursor();
    if (call_.position > f.length) {
      call_.position = 1;
      enterable_field_from(field_after(call_.current_field), 1);
      put_cursor();
    }
    return;
  }
  int last = f.cell + f.length - 1;
  if (call_.position >= f.length || (char_at(last) != ' ' && char_at(last) != 0)) {
    rt::rt_beep();
    return;
  }
  for (int cell = last; cell > f.cell + call_.position - 1; --cell) set_char(cell, char_at(cell - 1));
  set_char(f.cell + call_.position - 1, c);
  write_field(f);
  cursor_step(1);
  ++call_.position;
  put_cursor();
}

// The keys of the key list below the ending keys: Ins switches the typing
// mode, Del and Ctrl-End change the field, the others move the cursor.
void Pnxsio::editing_key(int number) {
  if (number == kInsert) {
    toggle_insert_mode();
  } else if (number == kDelete || number == kEraseToEnd) {
    erase_in_field(number);
  } else if (cursor_key(number)) {
    put_cursor();
  }
}

// False when the key is refused: the cursor stays and is not put again.
bool Pnxsio::cursor_key(int number) {
  const bool in = in_enterable_field();
  switch (number) {
    case kBackspace:
      if (!in) {
        typed_outside_field();
        return false;
      }
      if (call_.position == 1) {
        rt::rt_beep();
        return false;
      }
      step_in_field(-1);
      return true;
    case kTab:
      tab_forward(in);
      return true;
    case kShiftTab:
      tab_backward(in);
      return true;
    case kHome:
      if (go_home()) call_.position = 1;
      return true;
    case kUp:
      call_.cursor_row = (call_.cursor_row <= 0 || call_.cursor_row > last_row()) ? last_row() : call_.cursor_row - 1;
      look_up_cursor();
      return true;
    case kDown:
      call_.cursor_row = row_below();
      look_up_cursor();
      return true;
    case kLeft:
      if (in && call_.position > 1) {
        step_in_field(-1);
      } else {
        call_.cursor_column =
            (call_.cursor_column <= 0 || call_.cursor_column >= kColumns) ? kColumns - 1 : call_.cursor_column - 1;
        look_up_cursor();
      }
      return true;
    case kRight:
      if (in && call_.position < call_.fields[call_.current_field - 1].length) {
        step_in_field(1);
      } else {
        call_.cursor_column = call_.cursor_column >= kColumns - 1 ? 0 : call_.cursor_column + 1;
        look_up_cursor();
      }
      return true;
    case kPageDown:
      new_line();
      return true;
    default: return false;
  }
}

void Pnxsio::tab_forward(bool in) {
  if (in) {
    enterable_field_from(field_after(call_.current_field), 1);
  } else if (!next_field_from_cursor()) {
    go_home();
  }
  call_.position = 1;
}

void Pnxsio::tab_backward(bool in) {
  if (in && call_.position == 1) {
    enterable_field_from(field_before(call_.current_field), -1);
  } else if (in) {
    cursor_to_field(call_.current_field);
  } else if (next_field_from_cursor() || go_home()) {
    enterable_field_from(field_before(call_.current_field), -1);
  }
  call_.position = 1;
}

// PgDn: column 0 of the next row, then the first field from there on.
void Pnxsio::new_line() {
  call_.cursor_column = 0;
  call_.cursor_row = row_below();
  // The cursor has left the field it was in, whatever is found next.
  call_.in_field = false;
  if (!next_field_from_cursor()) go_home();
  call_.position = 1;
}

void Pnxsio::toggle_insert_mode() {
  if (!in_enterable_field()) {
    rt::rt_beep();
    return;
  }
  insert_mode_ = !insert_mode_;
  call_qxcursor(insert_mode_ ? 'I' : '0');
}

// Del pulls the rest of the field one place left, Ctrl-End blanks it from
// the cursor on; the cursor stays where it is.
void Pnxsio::erase_in_field(int number) {
  if (!in_enterable_field()) {
    rt::rt_beep();
    return;
  }
  const Field& f = call_.fields[call_.current_field - 1];
  int end = f.cell + f.length;
  int at = f.cell + call_.position - 1;
  if (number == kDelete) {
    for (int cell = at; cell + 1 < end; ++cell) set_char(cell, char_at(cell + 1));
    set_char(end - 1, ' ');
  } else {
    for (int cell = at; cell < end; ++cell) set_char(cell, ' ');
  }
  write_field(f);
}

void Pnxsio::copy_back() {
  std::span<uint8_t> cb = block_.bytes();
  for (const Field& f : call_.fields) {
    for (int k = 0; k < f.length; ++k) {
      int cell = f.cell + k;
      // Both ends are checked: cells outside the image leave the control block's bytes as they
      // were, and text beyond the block's end is dropped.
      if (f.text + k < cb.size() && in_image(cell)) cb[f.text + k] = characters_[cell];
    }
    // Undoes the type change made for protected fields, so the table goes back to the caller with
    // its plain output and input types.
    if (f.entry.type() == FIELD_TYPE_PROTECTED_OUTPUT) f.entry.set_type(FIELD_TYPE_OUTPUT);
    if (f.entry.type() == FIELD_TYPE_PROTECTED_INPUT) f.entry.set_type(FIELD_TYPE_INPUT);
  }
  // Lets a later display of the same panel without repaint start on this row. The cursor is stored
  // from 0 and again from 1: row 4 is also stored as 5.
  block_.set_cursor_saved_flag('1');
  block_.set_cursor_row(static_cast<uint8_t>(call_.cursor_row));
  block_.set_cursor_column(static_cast<uint8_t>(call_.cursor_column));
  block_.set_cursor_row_from_1(static_cast<uint16_t>(call_.cursor_row + 1));
  block_.set_cursor_column_from_1(static_cast<uint16_t>(call_.cursor_column + 1));
}

bool Pnxsio::enterable(int n) const {
  // The range test comes first because it guards the indexing. Field number 0, meaning none, gives
  // false.
  return n >= 1 && n <= static_cast<int>(call_.fields.size()) &&
         field_type_enterable(call_.fields[n - 1].entry.type());
}

// Both neighbours wrap round, so the fields form a ring in table order.
int Pnxsio::field_after(int n) const { return n >= static_cast<int>(call_.fields.size()) ? 1 : n + 1; }
int Pnxsio::field_before(int n) const { return n <= 1 ? static_cast<int>(call_.fields.size()) : n - 1; }

void Pnxsio::cursor_to_field(int n) {
  // The number has to be a valid one. Position is not set here: the caller sets it to 1 or has
  // look_up_cursor work it out.
  const Field& f = call_.fields[n - 1];
  call_.cursor_row = f.row - 1;
  call_.cursor_column = f.column - 1;
  call_.current_field = n;
  call_.in_field = true;
}

void Pnxsio::look_up_cursor() {
  call_.in_field = false;
  for (std::size_t i = 0; i < call_.fields.size(); ++i) {
    const Field& f = call_.fields[i];
    // Stopping at the first field below the cursor's row relies on the table being in ascending
    // row order.
    if (f.row - 1 > call_.cursor_row) return;
    if (f.row - 1 == call_.cursor_row && f.column - 1 <= call_.cursor_column &&
        f.column - 1 + f.length - 1 >= call_.cursor_column) {
      if (enterable(static_cast<int>(i + 1))) {
        call_.current_field = static_cast<int>(i + 1);
        // A field at column 10 with length 5 covers columns 9 to 13 counted from 0. A cursor at 11
        // gives 11 + 1 - 10 + 1 = position 3.
        call_.position = call_.cursor_column + 1 - f.column + 1;
        call_.in_field = true;
      }
      // The first field that covers the cursor settles the search, even when it cannot be entered.
      return;
    }
  }
}

bool Pnxsio::next_field_from_cursor() {
  for (std::size_t i = 0; i < call_.fields.size(); ++i) {
    const Field& f = call_.fields[i];
    if (f.row - 1 < call_.cursor_row) continue;
    // A field on the cursor's row is passed over only if it ends before the cursor, so one that
    // covers the cursor still counts.
    if (f.row - 1 == call_.cursor_row && f.column - 1 + f.length - 1 < call_.cursor_column) continue;
    if (enterable(static_cast<int>(i + 1))) {
      cursor_to_field(static_cast<int>(i + 1));
      return true;
    }
  }
  return false;
}

void Pnxsio::enterable_field_from(int n, int direction) {
  int count = static_cast<int>(call_.fields.size());
  if (count == 0) return;
  // One round of the ring at most. The starting field is tried first, and if none can be entered
  // the key beeps and the cursor stays.
  for (int tried = 0; tried < count; ++tried) {
    if (enterable(n)) {
      cursor_to_field(n);
      return;
    }
    n = direction > 0 ? field_after(n) : field_before(n);
  }
  rt::rt_beep();
}

// The home field, when there is one that can be entered. A panel whose only
// candidates are flagged fields that cannot be entered has none: the key
// beeps and the cursor stays, so that no such field is ever changed.
bool Pnxsio::go_home() {
  if (call_.home_field == 0 || !enterable(call_.home_field)) {
    rt::rt_beep();
    return false;
  }
  // Only the stored cursor changes here. The caller sets position and moves the cursor on the
  // screen.
  call_.cursor_row = call_.home_row;
  call_.cursor_column = call_.home_column;
  call_.current_field = call_.home_field;
  call_.in_field = true;
  return true;
}

}  // namespace

std::unique_ptr<rt::Module> make_pnxsio() { return std::make_unique<Pnxsio>(); }

}  // namespace panels
