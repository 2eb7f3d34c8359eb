// The text-screen and keyboard services of the run-time stand-in: a PC text
// screen of 80 columns by 25 rows (43 on request), each cell a character byte
// and a PC text attribute, and the PC keyboard.
//
// The services keep the screen image and the cursor and hand every change to
// a ScreenDevice: the terminal backend (curses, screen_terminal.h) in the
// programs, the in-memory backend (screen_memory.h) in the tests. They are
// one process-wide object, as the run-time system is; the first use without a
// device installed starts the terminal backend.
//
// Screen positions count from 1: position = (row - 1) * 80 + column, and an
// item that runs past column 80 goes on at column 1 of the next row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard.h"

namespace rt {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kTallScreenRows = 43;
inline constexpr int kScreenCells = kTallScreenRows * kScreenColumns;  // 3440

inline constexpr uint8_t kBlankAttribute = 0x07;      // a cleared cell: light grey on black
inline constexpr uint8_t kNormalAttribute = 0x07;     // rt_screen_io, normal texts
inline constexpr uint8_t kHighlightAttribute = 0x0F;  // rt_screen_io, highlighted texts and keyed fields

// Display adapter types as the video configuration reports them.
namespace adapter {
inline constexpr uint16_t kMonochrome = 0;
inline constexpr uint16_t kCga = 1;
inline constexpr uint16_t kEga = 2;
inline constexpr uint16_t kVga = 3;
inline constexpr uint16_t k8514 = 7;
}  // namespace adapter

struct VideoConfig {
  uint16_t adapter = adapter::kVga;
  uint16_t display = 3;           // colour display of the VGA class
  uint32_t memory_size = 262144;  // bytes of adapter memory; 0 = not reported
};

// The text cursor in scan lines of the character cell, as the video services
// keep it; an attribute of 0xFFFF hides the cursor.
struct CursorShape {
  uint16_t start_line = 14;
  uint16_t end_line = 15;
  uint16_t width = 1;
  uint16_t attribute = 0;
};
inline constexpr uint16_t kCursorHiddenAttribute = 0xFFFF;

enum class CursorStyle { hidden, underline, block };

// The screen as the services hold it. Rows and columns of the accessors
// count from 1, as panels count them; the cursor counts from 0, as
// rt_set_cursor does.
struct ScreenState {
  std::array<uint8_t, kScreenCells> characters{};
  std::array<uint8_t, kScreenCells> attributes{};
  int rows = kScreenRows;
  int cursor_row = 0;
  int cursor_column = 0;
  CursorShape cursor_shape;

  ScreenState();
  // The cursor shows when it stands on a visible cell and its shape is not hidden.
  bool cursor_on_screen() const;
  // A block for a shape that fills the upper half of the cell, else an underline.
  CursorStyle cursor_style() const;
  uint8_t character_at(int row, int column) const;
  uint8_t attribute_at(int row, int column) const;
  // The 80 character bytes of a row, as they are.
  std::string row_text(int row) const;
};

// What changed in the state since the device last saw it.
struct ScreenChange {
  enum class Kind { cells, cleared, cursor, rows };
  Kind kind = Kind::cells;
  int first = 0;  // cell index from 0 (cells only)
  int count = 0;
};

// A display and keyboard behind the services.
class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  virtual void show(const ScreenState& state, const ScreenChange& change) = 0;
  virtual void beep() = 0;
  // Whether a keystroke is waiting; never takes it.
  virtual bool key_waiting(const ScreenState& state) = 0;
  // Waits for a keystroke and takes it.
  virtual KeyStroke read_key(const ScreenState& state) = 0;
  virtual VideoConfig video_config() const = 0;
};

// rt_read_key's answer: the character (0x0D for a key of the registered list,
// 0 for an extended key not in it) and the number of the list entry (0: none).
struct KeyRead {
  uint8_t character = 0;
  uint8_t key_number = 0;
};

enum class ScreenTone { normal, highlighted };

class ScreenServices {
 public:
  explicit ScreenServices(std::unique_ptr<ScreenDevice> device);

  void clear_screen();
  void beep();
  int screen_block(uint8_t function, std::span<const uint8_t> block, std::span<const uint8_t> buffer);
  void set_cursor(uint8_t row, uint8_t column);
  void write_at_cursor(uint8_t character);
  // Text as the console writes it: each character as write_at_cursor does; a
  // line end (LF) takes the cursor to column 1 of the next row, a carriage
  // return to column 1 of its row. Past the last row nothing more shows.
  void write_text_at_cursor(std::span<const uint8_t> text);
  int key_list(uint8_t function, std::span<const uint8_t> list);
  KeyRead read_key();
  bool key_waiting();
  int screen_function(uint8_t function, std::span<const uint8_t> block);

  void screen_position(std::string_view rrcc);
  void screen_io_clear();
  void screen_io_show(std::span<const uint8_t> text, ScreenTone tone);
  void screen_io_key(std::span<uint8_t> field);

  // For the video services (vio.h).
  VideoConfig video_config() const { return device_->video_config(); }
  const CursorShape& cursor_shape() const { return state_.cursor_shape; }
  void set_cursor_shape(const CursorShape& shape);
  int rows() const { return state_.rows; }
  bool set_rows(int rows);

  const ScreenState& state() const { return state_; }
  ScreenDevice& device() { return *device_; }

 private:
  void changed(ScreenChange::Kind kind, int first = 0, int count = 0);
  void put_cells(int first, std::span<const uint8_t> characters, uint8_t attribute);
  int take_item_position(int length);
  uint8_t match_key_list(KeyStroke key) const;

  std::unique_ptr<ScreenDevice> device_;
  ScreenState state_;
  std::vector<std::vector<uint8_t>> key_list_;  // the registered keys' sequences, in list order
  std::optional<int> next_item_;                // cell from 0 set by rt_screen_position
  int after_last_item_ = 0;                     // the cell right behind the previous item
};

// The process-wide services; the first call without a device starts the
// terminal backend (a process without a usable terminal ends with a message).
ScreenServices& screen();
// Puts a device behind the process-wide services and starts them afresh
// (blank screen, cursor at the top left, no key list).
ScreenServices& use_screen_device(std::unique_ptr<ScreenDevice> device);
// Ends the process-wide services: the terminal is given back as it was.
// While the services run, the console's DISPLAY to the standard output goes
// through their write_text_at_cursor (console.h).
void end_screen();

// The services under the names the modules call them by.
void rt_clear_screen();
void rt_beep();
// Function 1 copies characters, function 3 attributes; the block holds
// count, 1-based screen position and 1-based buffer position, each 16-bit
// big-endian. Result 0, or 1 for an unknown function or a short block.
int rt_screen_block(uint8_t function, std::span<const uint8_t> block, std::span<const uint8_t> buffer);
// Row and column from 0; a row past the screen's last or a column of 80 or
// more hides the cursor.
void rt_set_cursor(uint8_t row, uint8_t column);
void rt_write_at_cursor(uint8_t character);
// Function 0 registers a key list: a result byte, then entries of a length
// byte (1 or 2) and the key's sequence, ended by a length byte 0.
int rt_key_list(uint8_t function, std::span<const uint8_t> list);
KeyRead rt_read_key();
uint8_t rt_key_waiting();
// Function 9: screen size (block 0, 0, last row, last column; 25 or 43 rows);
// function 17: cursor shape (block end line, start line).
int rt_screen_function(uint8_t function, std::span<const uint8_t> block);
// "RRCC": row and column from 1 of the next screen item; "0000" (or any text
// that is not four digits) continues right behind the previous item.
void rt_screen_position(std::string_view rrcc);
// One screen item at the position given last: clear the screen, show a text,
// or key a field (ENTER ends it; the field comes back space-padded).
void rt_screen_io_clear();
void rt_screen_io_show(std::string_view text, ScreenTone tone = ScreenTone::normal);
void rt_screen_io_show(std::span<const uint8_t> text, ScreenTone tone = ScreenTone::normal);
void rt_screen_io_key(std::span<uint8_t> field);

}  // namespace rt
