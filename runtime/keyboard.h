// PC keystrokes as the keyboard BIOS delivers them (an ASCII character and a
// scan code, the character 0 for an extended key), the keys the panels use,
// key names for scripted keyboards, and what the terminal backend turns into
// PC keystrokes: typed text and the terminal escape sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rt {

struct KeyStroke {
  uint8_t character = 0;  // ASCII code; 0 for an extended key
  uint8_t scan = 0;       // PC scan code; for an extended key its extended code
  friend bool operator==(KeyStroke, KeyStroke) = default;
};

namespace keys {

constexpr KeyStroke typed(uint8_t character) { return KeyStroke{character, 0}; }
constexpr KeyStroke extended(uint8_t scan) { return KeyStroke{0, scan}; }

inline constexpr KeyStroke backspace{0x08, 0x0E};
inline constexpr KeyStroke tab{0x09, 0x0F};
inline constexpr KeyStroke enter{0x0D, 0x1C};
inline constexpr KeyStroke escape{0x1B, 0x01};
inline constexpr KeyStroke shift_tab = extended(0x0F);
inline constexpr KeyStroke home = extended(0x47);
inline constexpr KeyStroke up = extended(0x48);
inline constexpr KeyStroke page_up = extended(0x49);
inline constexpr KeyStroke left = extended(0x4B);
inline constexpr KeyStroke right = extended(0x4D);
inline constexpr KeyStroke end = extended(0x4F);
inline constexpr KeyStroke down = extended(0x50);
inline constexpr KeyStroke page_down = extended(0x51);
inline constexpr KeyStroke insert = extended(0x52);
inline constexpr KeyStroke del = extended(0x53);
inline constexpr KeyStroke ctrl_left = extended(0x73);
inline constexpr KeyStroke ctrl_right = extended(0x74);
inline constexpr KeyStroke ctrl_end = extended(0x75);
inline constexpr KeyStroke ctrl_page_down = extended(0x76);
inline constexpr KeyStroke ctrl_home = extended(0x77);
inline constexpr KeyStroke ctrl_page_up = extended(0x84);

// F1 to F12, plain or with Shift, Ctrl or Alt; {0, 0} outside 1..12. In
// each group the PC numbers F1-F10 one after another; F11 and F12 came later
// and stand elsewhere.
constexpr KeyStroke function_key_in_group(uint8_t f1, uint8_t f11, int n) {
  if (n < 1 || n > 12) return KeyStroke{};
  return extended(static_cast<uint8_t>(n <= 10 ? f1 + n - 1 : f11 + n - 11));
}
constexpr KeyStroke function_key(int n) { return function_key_in_group(0x3B, 0x85, n); }
constexpr KeyStroke shift_function_key(int n) { return function_key_in_group(0x54, 0x87, n); }
constexpr KeyStroke ctrl_function_key(int n) { return function_key_in_group(0x5E, 0x89, n); }
constexpr KeyStroke alt_function_key(int n) { return function_key_in_group(0x68, 0x8B, n); }

// Alt with a letter (either case), a digit, '-' or '='; nullopt for others.
std::optional<KeyStroke> alt_key(char32_t c);

}  // namespace keys

// A key by name, as test scripts and tools write them: "Enter", "Tab",
// "S-Tab", "BS", "Esc", "Home", "End", "C-End", "Up", "Down", "Left", "Right",
// "PgUp", "PgDn", "Ins", "Del", "F1".."F12", "S-F1", "C-F1", "A-F1", "A-x"
// (Alt with a letter, digit, '-' or '='), "C-Left", "C-Right", "C-Home",
// "C-PgUp", "C-PgDn". Names are not case-sensitive.
std::optional<KeyStroke> key_from_name(std::string_view name);

// Typed text as a terminal sends it. In a UTF-8 locale a character comes as
// one to four bytes; decode_utf8 says what the bytes at hand begin with:
//   character   a whole character of `length` bytes
//   invalid     a byte that begins no character (a stray continuation byte,
//               a byte never used in UTF-8, a lead byte whose next byte does
//               not continue it, an overlong form, a surrogate, a code above
//               U+10FFFF); `length` 1: the byte after it is looked at afresh
//   incomplete  the start of a character whose further bytes are not here
// So one bad byte costs one key, and the keys that came with it are kept.
struct Utf8Decoded {
  enum class Kind : uint8_t { character, invalid, incomplete };
  Kind kind = Kind::incomplete;
  char32_t character = 0;
  std::size_t length = 0;
};
Utf8Decoded decode_utf8(std::span<const uint8_t> bytes);

// The keystroke of a typed character: Enter, Tab and Backspace for their
// control characters, ASCII as it is, and the characters of code page 437
// as their bytes; a character the PC cannot type is the unknown extended key
// {0, 0}, as is a byte that is no character (decode_utf8's invalid).
KeyStroke key_from_character(char32_t c);

// The key that typed text in a UTF-8 locale begins with, and how many of the
// bytes at hand it takes. `length` 0: the bytes begin a character whose
// further bytes are not here yet and more can come (read one more and ask
// again). A byte that is no character, or the start of a character that
// stops short (no more can come), is the unknown key {0, 0} and takes that
// one byte: what followed it is read afresh.
//   "A..." -> 'A', 1     "\xC3\xA9" -> 0x82, 2     "\xFF..." -> {0, 0}, 1
//   "\xC3" -> length 0 while more can come, else {0, 0}, 1
struct Utf8Key {
  KeyStroke key;
  std::size_t length = 0;
};
Utf8Key key_from_utf8(std::span<const uint8_t> bytes, bool more_can_come);

// Escape sequences of xterm-style terminals (xterm, tmux, screen, the Linux
// console) for the PC keys that the terminal description may not name. The
// terminal backend binds each one; whatever the description adds on top comes
// through the curses key codes.
struct TerminalKeySequence {
  std::string_view sequence;
  KeyStroke key;
};
std::span<const TerminalKeySequence> terminal_key_sequences();

}  // namespace rt
