// The screen and keyboard services over a ScreenDevice, and the process-wide
// services object.
#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "byte_order.h"
#include "console.h"
#include "screen_terminal.h"

namespace rt {

// Blanks are real spaces with the blank attribute, so a reader of the image can tell an empty cell
// from a place outside it, which character_at gives as 0.
ScreenState::ScreenState() {
  characters.fill(' ');
  attributes.fill(kBlankAttribute);
}

// The cursor's row and column count from 0, unlike those of character_at and row_text, which count
// from 1. The row can equal rows once writing has run past the last line; the cursor then counts
// as hidden, as it does with the hidden attribute.
bool ScreenState::cursor_on_screen() const {
  return cursor_row >= 0 && cursor_row < rows && cursor_column >= 0 && cursor_column < kScreenColumns &&
         cursor_shape.attribute != kCursorHiddenAttribute;
}

CursorStyle ScreenState::cursor_style() const {
  if (!cursor_on_screen()) return CursorStyle::hidden;
  const CursorShape& s = cursor_shape;
  // A start line after the end line is the PC's two-part cursor, which
  // covers the cell's top as a block does.
  if (s.start_line > s.end_line || s.start_line * 2 <= s.end_line) return CursorStyle::block;
  return CursorStyle::underline;
}

namespace {

// Row 1, column 1 is cell 0, and row 2, column 1 is cell kScreenColumns.
int cell_of(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }
bool in_image(int cell) { return cell >= 0 && cell < kScreenCells; }

// The normal cursor of an adapter: the two lowest scan lines of its cell.
CursorShape normal_cursor(const VideoConfig& config) {
  uint16_t height = 16;
  if (config.adapter == adapter::kEga) height = 14;
  if (config.adapter == adapter::kCga || config.adapter == adapter::kMonochrome) height = 8;
  return CursorShape{static_cast<uint16_t>(height - 2), static_cast<uint16_t>(height - 1), 1, 0};
}

}  // namespace

uint8_t ScreenState::character_at(int row, int column) const {
  int cell = cell_of(row, column);
  return in_image(cell) ? characters[cell] : 0;
}

uint8_t ScreenState::attribute_at(int row, int column) const {
  int cell = cell_of(row, column);
  return in_image(cell) ? attributes[cell] : 0;
}

// A row outside the image gives an empty string; any other gives exactly kScreenColumns bytes,
// trailing blanks included.
std::string ScreenState::row_text(int row) const {
  int first = cell_of(row, 1);
  if (!in_image(first)) return std::string();
  return std::string(characters.begin() + first, characters.begin() + first + kScreenColumns);
}

// The device must not be null. Its configuration sets the cursor shape before the first show, so
// that the device's first picture already has the right cursor.
ScreenServices::ScreenServices(std::unique_ptr<ScreenDevice> device) : device_(std::move(device)) {
  state_.cursor_shape = normal_cursor(device_->video_config());
  changed(ScreenChange::Kind::cleared, 0, kScreenCells);
}

// The one way to the device's picture: a method alters state_ first and then calls this, since the
// device is handed the state as it stands together with what changed. A change to state_ without
// this call is not reported to the device.
void ScreenServices::changed(ScreenChange::Kind kind, int first, int count) {
  device_->show(state_, ScreenChange{kind, first, count});
}

// Only the image is blanked; the cursor, the number of rows and the place of the next item stay.
void ScreenServices::clear_screen() {
  state_.characters.fill(' ');
  state_.attributes.fill(kBlankAttribute);
  changed(ScreenChange::Kind::cleared, 0, kScreenCells);
}

void ScreenServices::beep() { device_->beep(); }

// The block holds three 16-bit numbers: the count of cells, the first cell and the first buffer
// position, the last two counted from 1. Function 1 copies characters and function 3 attributes. A
// copy cut short, even to nothing, still gives 0.
int ScreenServices::screen_block(uint8_t function, std::span<const uint8_t> block,
                                 std::span<const uint8_t> buffer) {
  if ((function != 1 && function != 3) || block.size() < 6) return 1;
  int count = common::load_u16_be(&block[0]);
  int first = common::load_u16_be(&block[2]) - 1;
  int from = common::load_u16_be(&block[4]) - 1;
  auto& target = function == 1 ? state_.characters : state_.attributes;
  // Whatever falls outside the image or the buffer is not copied.
  int start = std::max({first, 0, first - from});
  // Count 5, first cell 81, buffer position 3 and a buffer of 4 bytes give first = 80 and from =
  // 2, so start is 80 and end is 80 - 2 + 4 = 82: buffer[2] and buffer[3] go to cells 80 and 81.
  int end = std::min({first + count, kScreenCells, first - from + static_cast<int>(buffer.size())});
  if (start >= end) return 0;
  for (int cell = start; cell < end; ++cell) target[cell] = buffer[cell - first + from];
  changed(ScreenChange::Kind::cells, start, end - start);
  return 0;
}

// The place counts from 0 and is not limited here: off the screen, the cursor is hidden and
// write_at_cursor stores nothing.
void ScreenServices::set_cursor(uint8_t row, uint8_t column) {
  state_.cursor_row = row;
  state_.cursor_column = column;
  changed(ScreenChange::Kind::cursor);
}

// The cell keeps its attribute. The cursor moves on even when nothing was stored, and nothing
// scrolls: behind the last cell it stands on the row below the screen, where further characters
// are dropped.
void ScreenServices::write_at_cursor(uint8_t character) {
  if (state_.cursor_row < state_.rows && state_.cursor_column < kScreenColumns) {
    int cell = state_.cursor_row * kScreenColumns + state_.cursor_column;
    state_.characters[cell] = character;
    changed(ScreenChange::Kind::cells, cell, 1);
  }
  if (++state_.cursor_column >= kScreenColumns) {
    state_.cursor_column = 0;
    ++state_.cursor_row;
  }
  changed(ScreenChange::Kind::cursor);
}

void ScreenServices::write_text_at_cursor(std::span<const uint8_t> text) {
  for (uint8_t character : text) {
    if (character == '\n') {
      // A line end on the last row leaves the cursor just below the screen, and further line ends
      // keep it there.
      set_cursor(static_cast<uint8_t>(std::min(state_.cursor_row + 1, state_.rows)), 0);
    } else if (character == '\r') {
      set_cursor(static_cast<uint8_t>(state_.cursor_row), 0);
    } else {
      write_at_cursor(character);
    }
  }
}

// After the first byte come entries of a length byte and that many key bytes, up to a length of 0.
// The bytes 0, 1, 1B, 2, 0, 3B, 0 (hex) list Escape as entry 1 and F1 as entry 2. An entry that
// runs past the end stops the reading, but those before it count. The new list replaces the old
// one.
int ScreenServices::key_list(uint8_t function, std::span<const uint8_t> list) {
  if (function != 0) return 1;
  key_list_.clear();
  std::size_t at = 1;  // after the result byte
  while (at < list.size() && list[at] != 0) {
    std::size_t length = list[at];
    if (at + 1 + length > list.size()) break;
    key_list_.emplace_back(list.begin() + at + 1, list.begin() + at + 1 + length);
    at += 1 + length;
  }
  return 0;
}

// Gives the number of the first matching entry, counted from 1, as 0 means no match; the limit of
// 255 keeps the number within its byte. Entries of other lengths match nothing but still take up a
// number.
uint8_t ScreenServices::match_key_list(KeyStroke key) const {
  for (std::size_t i = 0; i < key_list_.size() && i < 255; ++i) {
    const std::vector<uint8_t>& e = key_list_[i];
    bool match = false;
    if (e.size() == 1) match = key.character != 0 && key.character == e[0];
    // The second byte counts only for an extended key, whose character is 0.
    if (e.size() == 2) match = key.character == e[0] && (e[0] != 0 || key.scan == e[1]);
    if (match) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

KeyRead ScreenServices::read_key() {
  KeyStroke key = device_->read_key(state_);
  uint8_t number = match_key_list(key);
  // A listed key is reported as 0x0D with its number, so the number tells it from an unlisted
  // Enter, which comes with 0. An unlisted extended key gives 0 for both.
  if (number != 0) return KeyRead{0x0D, number};
  return KeyRead{key.character, 0};
}

bool ScreenServices::key_waiting() { return device_->key_waiting(state_); }

int ScreenServices::screen_function(uint8_t function, std::span<const uint8_t> block) {
  if (function == 9) {
    // Bytes 2 and 3 are the last row and last column counted from 0, so a row byte of 24 asks for
    // 25 rows.
    if (block.size() < 4 || block[3] != kScreenColumns - 1) return 1;
    return set_rows(block[2] + 1) ? 0 : 1;
  }
  if (function == 17) {
    if (block.size() < 2) return 1;
    // Starting from the present shape keeps the fields the block does not carry. The end line
    // comes first in the block.
    CursorShape shape = state_.cursor_shape;
    shape.end_line = block[0];
    shape.start_line = block[1];
    set_cursor_shape(shape);
    return 0;
  }
  return 1;
}

void ScreenServices::set_cursor_shape(const CursorShape& shape) {
  state_.cursor_shape = shape;
  changed(ScreenChange::Kind::cursor);
}

// The image and the cursor are left alone, so a cursor below a shortened screen becomes hidden.
bool ScreenServices::set_rows(int rows) {
  if (rows != kScreenRows && rows != kTallScreenRows) return false;
  state_.rows = rows;
  changed(ScreenChange::Kind::rows);
  return true;
}

// Takes two digits of row and two of column: "0210" is cell kScreenColumns + 9. With fewer than
// four digits, or "0000", the next item follows the last one.
void ScreenServices::screen_position(std::string_view rrcc) {
  int digits[4];
  for (int i = 0; i < 4; ++i) {
    if (i >= static_cast<int>(rrcc.size()) || rrcc[i] < '0' || rrcc[i] > '9') {
      next_item_.reset();
      return;
    }
    digits[i] = rrcc[i] - '0';
  }
  int row = digits[0] * 10 + digits[1];
  int column = digits[2] * 10 + digits[3];
  // This must come before the clamping, which would turn "0000" into row 1, column 1. A single
  // zero is clamped: "0005" is row 1, column 5.
  if (row == 0 && column == 0) {
    next_item_.reset();
    return;
  }
  // A place off the screen is taken as the nearest place on it.
  row = std::clamp(row, 1, state_.rows);
  column = std::clamp(column, 1, kScreenColumns);
  next_item_ = cell_of(row, column);
}

// A set position serves one item only. After an item of 5 characters at cell 0, the next one
// without a position starts at cell 5. Each item must call this once, or those after it shift.
int ScreenServices::take_item_position(int length) {
  int first = next_item_.value_or(after_last_item_);
  next_item_.reset();
  after_last_item_ = first + length;
  return first;
}

void ScreenServices::put_cells(int first, std::span<const uint8_t> characters, uint8_t attribute) {
  int visible = state_.rows * kScreenColumns;
  // Text runs on from one row into the next and is cut at the last visible row, not at the end of
  // the image.
  int end = std::min(first + static_cast<int>(characters.size()), visible);
  if (first >= end) return;
  for (int cell = first; cell < end; ++cell) {
    state_.characters[cell] = characters[cell - first];
    state_.attributes[cell] = attribute;
  }
  changed(ScreenChange::Kind::cells, first, end - first);
}

void ScreenServices::screen_io_clear() {
  clear_screen();
  next_item_.reset();
  after_last_item_ = 0;
}

void ScreenServices::screen_io_show(std::span<const uint8_t> text, ScreenTone tone) {
  int first = take_item_position(static_cast<int>(text.size()));
  put_cells(first, text, tone == ScreenTone::highlighted ? kHighlightAttribute : kNormalAttribute);
}

// Edits the caller's bytes in place, typing over what is there, until Enter. Keys come straight
// from the device, so the key list has no effect here.
void ScreenServices::screen_io_key(std::span<uint8_t> field) {
  const int n = static_cast<int>(field.size());
  const int first = take_item_position(n);
  const int last_cell = state_.rows * kScreenColumns - 1;
  // It reaches n when the last place is filled or End is pressed in a full field; typing then only
  // beeps, while Right stops at n - 1.
  int at = 0;  // the cursor's place in the field, 0..n
  auto place_cursor = [&] {
    int cell = std::min(first + at, last_cell);
    state_.cursor_row = cell / kScreenColumns;
    state_.cursor_column = cell % kScreenColumns;
    changed(ScreenChange::Kind::cursor);
  };
  auto show_field = [&] { put_cells(first, field, kHighlightAttribute); };
  show_field();
  place_cursor();
  for (;;) {
    KeyStroke key = device_->read_key(state_);
    if (key.character == keys::enter.character) break;
    if (key.character == keys::backspace.character) {
      if (at == 0) {
        beep();
        continue;
      }
      field[--at] = ' ';
    } else if (key == keys::left) {
      if (at > 0) --at;
    } else if (key == keys::right) {
      if (at < n - 1) ++at;
    } else if (key == keys::home) {
      at = 0;
    } else if (key == keys::end) {
      // Right behind the last character keyed.
      at = n;
      while (at > 0 && (field[at - 1] == ' ' || field[at - 1] == 0)) --at;
    } else if (key == keys::del) {
      if (at < n) {
        // Delete on the B of "ABCD" gives "ACD" and a blank.
        std::copy(field.begin() + at + 1, field.end(), field.begin() + at);
        field[n - 1] = ' ';
      }
    } else if (key == keys::ctrl_end) {
      std::fill(field.begin() + std::min(at, n), field.end(), ' ');
    } else if (key.character >= 0x20 && key.character != 0x7F) {
      if (at >= n) {
        beep();
        continue;
      }
      field[at++] = key.character;
    } else {
      beep();
      continue;
    }
    show_field();
    place_cursor();
  }
  // NUL and other control bytes the field came with may survive the editing, so they are made
  // blanks before the caller gets it.
  for (uint8_t& c : field)
    if (c < 0x20) c = ' ';
  show_field();
}

namespace {

// Null until the services start and again after end_screen. The reference lets callers replace the
// object itself.
std::unique_ptr<ScreenServices>& process_screen() {
  static std::unique_ptr<ScreenServices> services;
  return services;
}

// The console's writer while the services run: the services that run, never
// a terminal started for it.
void write_console_text(std::span<const uint8_t> text) {
  if (const std::unique_ptr<ScreenServices>& services = process_screen()) services->write_text_at_cursor(text);
}

ScreenServices& start_services(std::unique_ptr<ScreenDevice> device) {
  std::unique_ptr<ScreenServices>& services = process_screen();
  // The old services go before the new ones are made, because the new constructor shows its
  // picture at once. References to the old ones are dead from here on.
  services.reset();
  services = std::make_unique<ScreenServices>(std::move(device));
  set_console_screen_writer(write_console_text);
  return *services;
}

}  // namespace

// Starts the terminal on first use; when that fails, the process ends with code 1 instead of
// returning.
ScreenServices& screen() {
  std::unique_ptr<ScreenServices>& services = process_screen();
  if (!services) {
    std::string why_not;
    std::unique_ptr<ScreenDevice> terminal = make_terminal_screen(why_not);
    if (!terminal) {
      std::fprintf(stderr, "The full-screen display cannot be used: %s\n", why_not.c_str());
      std::exit(1);
    }
    start_services(std::move(terminal));
  }
  return *services;
}

// While this device is in place, screen() makes no terminal.
ScreenServices& use_screen_device(std::unique_ptr<ScreenDevice> device) { return start_services(std::move(device)); }

// A later call of screen() starts afresh, without the key list or the item position.
void end_screen() {
  set_console_screen_writer(nullptr);
  process_screen().reset();
}

// This and the functions below go through screen(), so whichever is called first starts the
// display, even a beep.
void rt_clear_screen() { screen().clear_screen(); }
void rt_beep() { screen().beep(); }
int rt_screen_block(uint8_t function, std::span<const uint8_t> block, std::span<const uint8_t> buffer) {
  return screen().screen_block(function, block, buffer);
}
void rt_set_cursor(uint8_t row, uint8_t column) { screen().set_cursor(row, column); }
void rt_write_at_cursor(uint8_t character) { screen().write_at_cursor(character); }
int rt_key_list(uint8_t function, std::span<const uint8_t> list) { return screen().key_list(function, list); }
KeyRead rt_read_key() { return screen().read_key(); }
uint8_t rt_key_waiting() { return screen().key_waiting() ? 1 : 0; }
int rt_screen_function(uint8_t function, std::span<const uint8_t> block) {
  return screen().screen_function(function, block);
}
void rt_screen_position(std::string_view rrcc) { screen().screen_position(rrcc); }
void rt_screen_io_clear() { screen().screen_io_clear(); }
void rt_screen_io_show(std::string_view text, ScreenTone tone) {
  screen().screen_io_show(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), tone);
}
void rt_screen_io_show(std::span<const uint8_t> text, ScreenTone tone) { screen().screen_io_show(text, tone); }
void rt_screen_io_key(std::span<uint8_t> field) { screen().screen_io_key(field); }

}  // namespace rt
