// The records with which a program shows a full-screen panel through PNXSIO:
// the control block (panel name, options, key code, cursor, per-field states
// and the field texts), the text definition (the panel's fixed texts) and the
// field table (the fields' places, lengths, attributes and types), the key
// codes PNXSIO returns and the key list it registers.
//
// The records are byte layouts owned by the caller; the views below read and
// write them in place, little-endian, and never reach outside the bytes they
// were given (a read outside gives 0, a write outside is dropped). The
// builders make the text definition, the field table and a blank control
// block in the same layouts.
//
// The key-code names are the system's own and clash with curses' macros of
// the same names: a file that includes this header must not include curses.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "byte_order.h"

namespace panels {

// PanelKeyCode values the callers test.
inline constexpr uint16_t KEY_ENTER = 0x000D;
inline constexpr uint16_t KEY_F1 = 0x003B;
inline constexpr uint16_t KEY_F3 = 0x003D;
inline constexpr uint16_t KEY_F7 = 0x0041;
inline constexpr uint16_t KEY_F8 = 0x0042;
inline constexpr uint16_t KEY_END = 0x004F;

// FieldStateEntry flag and protect values.
inline constexpr uint8_t FIELD_FLAG_CURSOR = 'C';
inline constexpr uint8_t FIELD_FLAG_ERROR = 'E';
inline constexpr uint8_t FIELD_PROTECT = 'P';

// PanelFieldEntry types; any type up to 0x20 is an input field.
inline constexpr uint8_t FIELD_TYPE_INPUT = ' ';
inline constexpr uint8_t FIELD_TYPE_OUTPUT = 'X';
inline constexpr uint8_t FIELD_TYPE_PROTECTED_OUTPUT = 'Y';
inline constexpr uint8_t FIELD_TYPE_PROTECTED_INPUT = 'Z';
inline constexpr bool field_type_enterable(uint8_t type) { return type <= 0x20; }

// PanelControlBlock screen-size flag and options.
inline constexpr uint8_t SCREEN_43_LINES = '9';
inline constexpr uint8_t PANEL_OPTION_REPAINT = 'S';
inline constexpr uint8_t PANEL_OPTION_DISPLAY_ONLY = 'R';
inline constexpr uint8_t PANEL_OPTION_DISPLAY_ONLY_TOO = 'O';
inline constexpr bool panel_option_display_only(uint8_t option) {
  return option == PANEL_OPTION_DISPLAY_ONLY || option == PANEL_OPTION_DISPLAY_ONLY_TOO;
}

// Bytes of a record, read and written only inside their span.
class RecordBytes {
 public:
  RecordBytes() = default;
  explicit RecordBytes(std::span<uint8_t> bytes) : bytes_(bytes) {}
  std::span<uint8_t> bytes() const { return bytes_; }
  bool holds(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  uint8_t u8(std::size_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }
  void set_u8(std::size_t offset, uint8_t v) const {
    if (holds(offset, 1)) bytes_[offset] = v;
  }
  uint16_t u16(std::size_t offset) const { return holds(offset, 2) ? common::load_u16_le(&bytes_[offset]) : 0; }
  void set_u16(std::size_t offset, uint16_t v) const {
    if (holds(offset, 2)) common::store_u16_le(&bytes_[offset], v);
  }

 private:
  std::span<uint8_t> bytes_;
};

// FieldStateEntry: 4 bytes per field inside the control block.
class FieldStateEntry : public RecordBytes {
 public:
  using RecordBytes::RecordBytes;
  static constexpr std::size_t kSize = 4;
  uint8_t flag() const { return u8(0); }
  void set_flag(uint8_t v) const { set_u8(0, v); }
  uint8_t attribute_override() const { return u8(1); }
  void set_attribute_override(uint8_t v) const { set_u8(1, v); }
  uint8_t protect() const { return u8(3); }
  void set_protect(uint8_t v) const { set_u8(3, v); }
};

class PanelControlBlock : public RecordBytes {
 public:
  using RecordBytes::RecordBytes;

  static constexpr std::size_t kPanelName = 0;  // 8 characters
  static constexpr std::size_t kFieldCount = 8;
  static constexpr std::size_t kScreenSize = 10;
  static constexpr std::size_t kKeyCode = 184;
  static constexpr std::size_t kOption = 186;
  static constexpr std::size_t kCursorRow = 200;
  static constexpr std::size_t kCursorColumn = 201;
  static constexpr std::size_t kCursorSaved = 204;
  static constexpr std::size_t kAlarm = 217;
  static constexpr std::size_t kCursorRowFrom1 = 236;
  static constexpr std::size_t kCursorColumnFrom1 = 238;
  static constexpr std::size_t kFieldStates = 316;

  // The size of a control block for this many fields of this total length.
  static constexpr std::size_t size_for(std::size_t field_count, std::size_t total_field_length) {
    return kFieldStates + FieldStateEntry::kSize * field_count + total_field_length;
  }

  std::span<const uint8_t> panel_name() const {
    return holds(kPanelName, 8) ? bytes().subspan(kPanelName, 8) : std::span<const uint8_t>();
  }
  void set_panel_name(std::string_view name) const {
    for (std::size_t i = 0; i < 8; ++i) set_u8(kPanelName + i, i < name.size() ? name[i] : ' ');
  }
  uint16_t field_count() const { return u16(kFieldCount); }
  void set_field_count(uint16_t v) const { set_u16(kFieldCount, v); }
  uint8_t screen_size_flag() const { return u8(kScreenSize); }
  void set_screen_size_flag(uint8_t v) const { set_u8(kScreenSize, v); }
  uint16_t key_code() const { return u16(kKeyCode); }
  void set_key_code(uint16_t v) const { set_u16(kKeyCode, v); }
  uint8_t option() const { return u8(kOption); }
  void set_option(uint8_t v) const { set_u8(kOption, v); }
  uint8_t cursor_row() const { return u8(kCursorRow); }
  void set_cursor_row(uint8_t v) const { set_u8(kCursorRow, v); }
  uint8_t cursor_column() const { return u8(kCursorColumn); }
  void set_cursor_column(uint8_t v) const { set_u8(kCursorColumn, v); }
  uint8_t cursor_saved_flag() const { return u8(kCursorSaved); }
  void set_cursor_saved_flag(uint8_t v) const { set_u8(kCursorSaved, v); }
  int16_t alarm() const { return static_cast<int16_t>(u16(kAlarm)); }
  void set_alarm(int16_t v) const { set_u16(kAlarm, static_cast<uint16_t>(v)); }
  uint16_t cursor_row_from_1() const { return u16(kCursorRowFrom1); }
  void set_cursor_row_from_1(uint16_t v) const { set_u16(kCursorRowFrom1, v); }
  uint16_t cursor_column_from_1() const { return u16(kCursorColumnFrom1); }
  void set_cursor_column_from_1(uint16_t v) const { set_u16(kCursorColumnFrom1, v); }

  // The state of field i (from 0); empty when it lies outside the block.
  FieldStateEntry state(std::size_t i) const {
    std::size_t offset = kFieldStates + FieldStateEntry::kSize * i;
    if (!holds(offset, FieldStateEntry::kSize)) return FieldStateEntry();
    return FieldStateEntry(bytes().subspan(offset, FieldStateEntry::kSize));
  }
  // Where the field texts begin: right after the field states.
  std::size_t texts_offset() const { return kFieldStates + FieldStateEntry::kSize * field_count(); }
};

// PanelFieldEntry: 16 bytes per field in the field table.
class PanelFieldEntry : public RecordBytes {
 public:
  using RecordBytes::RecordBytes;
  static constexpr std::size_t kSize = 16;
  static constexpr uint8_t kEndRow = 0xFF;
  uint8_t row() const { return u8(0); }
  uint8_t column() const { return u8(1); }
  uint8_t length() const { return u8(2); }
  uint8_t attribute() const { return u8(3); }
  uint8_t type() const { return u8(4); }
  void set_type(uint8_t v) const { set_u8(4, v); }
  uint16_t data_offset() const { return u16(5); }
  uint16_t previous_field() const { return u16(12); }
  uint16_t next_field() const { return u16(14); }
};

class PanelFieldTable : public RecordBytes {
 public:
  using RecordBytes::RecordBytes;
  static constexpr std::size_t kHeaderSize = 16;
  // Entry i (from 0); empty when it lies outside the table.
  PanelFieldEntry entry(std::size_t i) const {
    std::size_t offset = kHeaderSize + PanelFieldEntry::kSize * i;
    if (offset >= bytes().size()) return PanelFieldEntry();
    return PanelFieldEntry(bytes().subspan(offset, std::min(PanelFieldEntry::kSize, bytes().size() - offset)));
  }
  // The entries before the end marker (or the end of the bytes).
  std::size_t entry_count() const {
    std::size_t n = 0;
    while (entry(n).holds(0, 5) && entry(n).row() != PanelFieldEntry::kEndRow) ++n;
    return n;
  }
};

// One PanelTextItem: its cells show `text` (count up to 80), or the one
// character `text[0]` repeated `cells` times (count 81 to 254).
struct PanelTextItem {
  uint8_t count = 0;
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t attribute = 0;
  std::span<const uint8_t> text;
  int cells = 0;
  bool repeated() const { return count > 80; }
};

// Reads the items of a PanelTextDefinition after its 10-byte header, up to
// the end marker 0xFF (or an item cut short by the end of the bytes).
class PanelTextReader {
 public:
  static constexpr std::size_t kHeaderSize = 10;
  static constexpr uint8_t kEnd = 0xFF;
  explicit PanelTextReader(std::span<const uint8_t> definition) : bytes_(definition) {}
  bool next(PanelTextItem& item) {
    if (at_ + 4 > bytes_.size() || bytes_[at_] == kEnd) return false;
    item.count = bytes_[at_];
    item.row = bytes_[at_ + 1];
    item.column = bytes_[at_ + 2];
    item.attribute = bytes_[at_ + 3];
    std::size_t text_length = item.count > 80 ? 1 : item.count;
    if (at_ + 4 + text_length > bytes_.size()) return false;
    item.text = bytes_.subspan(at_ + 4, text_length);
    item.cells = item.count > 80 ? item.count - 80 : item.count;
    at_ += 4 + text_length;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = kHeaderSize;
};

// A PanelKeyList entry: the key's sequence and the PanelKeyCode returned.
struct PanelKey {
  uint8_t length;
  uint8_t sequence[2];
  uint16_t code;
};

// Keys 1 to 13 are the editing keys PNXSIO handles itself (their codes are
// never returned); every other key ends the input with its code.
inline constexpr int kPanelEditingKeys = 13;
inline constexpr std::array<PanelKey, 52> kPanelKeyList = {{
    {1, {0x08, 0}, 0x0008},     // 1 Backspace
    {1, {0x09, 0}, 0x0009},     // 2 Tab
    {2, {0, 0x0F}, 0x000F},     // 3 Shift-Tab
    {2, {0, 0x47}, 0x0047},     // 4 Home
    {2, {0, 0x48}, 0x0048},     // 5 Up
    {2, {0, 0x49}, 0x0049},     // 6 PgUp (returns entry 40's code)
    {2, {0, 0x4B}, 0x004B},     // 7 Left
    {2, {0, 0x4D}, 0x004D},     // 8 Right
    {2, {0, 0x50}, 0x0050},     // 9 Down
    {2, {0, 0x51}, 0x0051},     // 10 PgDn
    {2, {0, 0x52}, 0x0052},     // 11 Ins
    {2, {0, 0x53}, 0x0053},     // 12 Del
    {2, {0, 0x75}, 0x0075},     // 13 Ctrl-End
    {1, {0x0D, 0}, KEY_ENTER},  // 14 Enter
    {1, {0x1B, 0}, 0x001B},     // 15 Esc
    {2, {0, 0x3B}, 0x003B},     // 16 F1
    {2, {0, 0x3C}, 0x003C},     // 17 F2
    {2, {0, 0x3D}, 0x003D},     // 18 F3
    {2, {0, 0x3E}, 0x003E},     // 19 F4
    {2, {0, 0x3F}, 0x003F},     // 20 F5
    {2, {0, 0x40}, 0x0040},     // 21 F6
    {2, {0, 0x41}, 0x0041},     // 22 F7
    {2, {0, 0x42}, 0x0042},     // 23 F8
    {2, {0, 0x43}, 0x0043},     // 24 F9
    {2, {0, 0x44}, 0x0044},     // 25 F10
    {2, {0, 0x85}, 0x0082},     // 26 F11, the code of Alt-minus
    {2, {0, 0x86}, 0x0083},     // 27 F12, the code of Alt-equals
    {2, {0, 0x78}, 0x0078},     // 28 Alt-1
    {2, {0, 0x79}, 0x0079},     // 29 Alt-2
    {2, {0, 0x7A}, 0x007A},     // 30 Alt-3
    {2, {0, 0x7B}, 0x007B},     // 31 Alt-4
    {2, {0, 0x7C}, 0x007C},     // 32 Alt-5
    {2, {0, 0x7D}, 0x007D},     // 33 Alt-6
    {2, {0, 0x7E}, 0x007E},     // 34 Alt-7
    {2, {0, 0x7F}, 0x007F},     // 35 Alt-8
    {2, {0, 0x80}, 0x0080},     // 36 Alt-9
    {2, {0, 0x81}, 0x0081},     // 37 Alt-0
    {2, {0, 0x82}, 0x0082},     // 38 Alt-minus
    {2, {0, 0x83}, 0x0083},     // 39 Alt-equals
    {2, {0, 0x24}, 0x0024},     // 40 Alt-J
    {2, {0, 0x17}, 0x0017},     // 41 Alt-I
    {2, {0, 0x16}, 0x0016},     // 42 Alt-U
    {2, {0, 0x20}, 0x0020},     // 43 Alt-D
    {2, {0, 0x13}, 0x0013},     // 44 Alt-R
    {2, {0, 0x1F}, 0x001F},     // 45 Alt-S
    {2, {0, 0x19}, 0x0019},     // 46 Alt-P
    {2, {0, 0x4F}, KEY_END},    // 47 End
    {2, {0, 0x69}, 0x0069},     // 48 Alt-F2
    {2, {0, 0x54}, 0x0054},     // 49 Shift-F1
    {2, {0, 0x55}, 0x0055},     // 50 Shift-F2
    {2, {0, 0x56}, 0x0056},     // 51 Shift-F3
    {2, {0, 0x57}, 0x0057},     // 52 Shift-F4
}};
inline constexpr int kPanelKeyPageUp = 6;
inline constexpr int kPanelKeyAltJ = 40;

// The list as the key-list service takes it: a result byte, the entries
// (length byte and sequence), a length byte 0.
inline constexpr std::size_t kPanelKeyListBytes = [] {
  std::size_t n = 2;
  for (const PanelKey& k : kPanelKeyList) n += 1 + k.length;
  return n;
}();
inline constexpr std::array<uint8_t, kPanelKeyListBytes> panel_key_list_bytes() {
  std::array<uint8_t, kPanelKeyListBytes> bytes{};
  std::size_t at = 1;
  for (const PanelKey& k : kPanelKeyList) {
    bytes[at++] = k.length;
    for (int i = 0; i < k.length; ++i) bytes[at++] = k.sequence[i];
  }
  bytes[at] = 0;
  return bytes;
}

// Builds a PanelTextDefinition: the header (4 zero bytes, the version byte,
// 'A', 4 zero bytes), the items, the end marker.
class PanelTextBuilder {
 public:
  explicit PanelTextBuilder(uint8_t version = 0x02) : bytes_{0, 0, 0, 0, version, 'A', 0, 0, 0, 0} {}
  // Up to 80 characters.
  PanelTextBuilder& text(uint8_t row, uint8_t column, uint8_t attribute, std::string_view characters) {
    bytes_.insert(bytes_.end(), {static_cast<uint8_t>(characters.size()), row, column, attribute});
    bytes_.insert(bytes_.end(), characters.begin(), characters.end());
    return *this;
  }
  // One character shown 1 to 174 times.
  PanelTextBuilder& repeated(uint8_t row, uint8_t column, uint8_t attribute, uint8_t character, int times) {
    bytes_.insert(bytes_.end(), {static_cast<uint8_t>(80 + times), row, column, attribute, character});
    return *this;
  }
  std::vector<uint8_t> finish() const {
    std::vector<uint8_t> out = bytes_;
    out.push_back(PanelTextReader::kEnd);
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Builds a PanelFieldTable: the header (field count, 4 zero bytes, 'A', 0x01,
// 0x00, 5 blanks, 2 zero bytes), the entries with their data offsets and the
// ring of previous and next fields, and an end entry of 0xFF bytes.
class PanelFieldTableBuilder {
 public:
  PanelFieldTableBuilder& field(uint8_t row, uint8_t column, uint8_t length, uint8_t attribute, uint8_t type) {
    fields_.push_back(Field{row, column, length, attribute, type});
    return *this;
  }
  std::size_t total_length() const {
    std::size_t n = 0;
    for (const Field& f : fields_) n += f.length;
    return n;
  }
  std::size_t count() const { return fields_.size(); }
  std::vector<uint8_t> finish(std::size_t end_marker_bytes = PanelFieldEntry::kSize) const {
    uint16_t n = static_cast<uint16_t>(fields_.size());
    std::vector<uint8_t> out(PanelFieldTable::kHeaderSize + PanelFieldEntry::kSize * n, 0);
    common::store_u16_le(&out[0], n);
    out[6] = 'A';
    out[7] = 0x01;
    for (int i = 9; i < 14; ++i) out[i] = ' ';
    uint16_t offset = static_cast<uint16_t>(1 + FieldStateEntry::kSize * n);
    for (uint16_t i = 0; i < n; ++i) {
      uint8_t* e = &out[PanelFieldTable::kHeaderSize + PanelFieldEntry::kSize * i];
      const Field& f = fields_[i];
      e[0] = f.row;
      e[1] = f.column;
      e[2] = f.length;
      e[3] = f.attribute;
      e[4] = f.type;
      common::store_u16_le(e + 5, offset);
      common::store_u16_le(e + 12, i == 0 ? n : i);
      common::store_u16_le(e + 14, i + 1 == n ? 1 : i + 2);
      offset = static_cast<uint16_t>(offset + f.length);
    }
    out.insert(out.end(), std::max<std::size_t>(end_marker_bytes, 1), 0xFF);
    return out;
  }

 private:
  struct Field {
    uint8_t row, column, length, attribute, type;
  };
  std::vector<Field> fields_;
};

// A control block of zero bytes for the fields of a table, with its panel
// name, field count and screen-size flag set and every field text blank.
inline std::vector<uint8_t> make_control_block(std::string_view panel_name, const PanelFieldTableBuilder& table,
                                               uint8_t screen_size_flag = '0') {
  std::vector<uint8_t> bytes(PanelControlBlock::size_for(table.count(), table.total_length()), 0);
  PanelControlBlock block{std::span<uint8_t>(bytes)};
  block.set_panel_name(panel_name);
  block.set_field_count(static_cast<uint16_t>(table.count()));
  block.set_screen_size_flag(screen_size_flag);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(block.texts_offset()), bytes.end(), ' ');
  return bytes;
}

}  // namespace panels
