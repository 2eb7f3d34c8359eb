// PC key codes, key names, typed text and the terminal escape sequences of
// the PC keys.
#include "keyboard.h"

#include <array>
#include <cctype>
#include <string>

#include "screen_cp437.h"

namespace rt {

namespace keys {

namespace {

// Scan codes of the letter keys, 'A' to 'Z' (the Alt-letter codes).
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

// Folds a lower-case letter to upper case, then looks its scan code up by position in the
// alphabet. 'x' becomes 'X', index 23, and so {0, 0x2D}. Letters need a table because their codes
// follow the keyboard rows, not the alphabet.
std::optional<KeyStroke> alt_key(char32_t c) {
  if (c >= 'a' && c <= 'z') c -= 0x20;
  if (c >= 'A' && c <= 'Z') return extended(kLetterScan[c - 'A']);
  // The digits '1' to '9' run from 0x78 to 0x80 ('9' is 0x78 + 8). '0' stands after '9' on the key
  // row, so it takes 0x81 below and can't share this formula.
  if (c >= '1' && c <= '9') return extended(static_cast<uint8_t>(0x78 + (c - '1')));
  if (c == '0') return extended(0x81);
  if (c == '-') return extended(0x82);
  if (c == '=') return extended(0x83);
  return std::nullopt;
}

}  // namespace keys

namespace {

// The name must be in upper case: key_from_name folds its input and then compares exactly.
struct NamedKey {
  std::string_view name;
  KeyStroke key;
};

// Holds just the names that can't be computed. Function keys and Alt with a character are worked
// out in key_from_name after this table has been searched.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", keys::enter},       {"TAB", keys::tab},
    {"S-TAB", keys::shift_tab},   {"BS", keys::backspace},
    {"ESC", keys::escape},        {"HOME", keys::home},
    {"END", keys::end},           {"C-END", keys::ctrl_end},
    {"UP", keys::up},             {"DOWN", keys::down},
    {"LEFT", keys::left},         {"RIGHT", keys::right},
    {"PGUP", keys::page_up},      {"PGDN", keys::page_down},
    {"INS", keys::insert},        {"DEL", keys::del},
    {"C-LEFT", keys::ctrl_left},  {"C-RIGHT", keys::ctrl_right},
    {"C-HOME", keys::ctrl_home},  {"C-PGUP", keys::ctrl_page_up},
    {"C-PGDN", keys::ctrl_page_down},
};

// Reads "F1" to "F12" from text already in upper case and gives nullopt for anything else, such as
// "F0" or "F13". The length limit leaves at most two digits, so n can't overflow; a leading zero
// is accepted ("F01" is 1).
std::optional<int> function_key_number(std::string_view text) {
  if (text.size() < 2 || text.size() > 3 || text[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  return n;
}

}  // namespace

// Tries the fixed names first, then a plain function key, then a one-letter prefix with '-'. Names
// such as "S-TAB" and "C-HOME" are thus settled by the table before the prefix is looked at.
std::optional<KeyStroke> key_from_name(std::string_view name) {
  std::string upper;
  // The cast keeps bytes above 0x7F from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (const NamedKey& k : kNamedKeys)
    if (k.name == upper) return k.key;
  if (auto n = function_key_number(upper)) return keys::function_key(*n);
  // More than two characters are required so that something follows the '-'; a bare "A-" ends as
  // nullopt.
  if (upper.size() > 2 && upper[1] == '-') {
    // A view into upper, so upper must stay unchanged while rest is in use.
    std::string_view rest = std::string_view(upper).substr(2);
    if (auto n = function_key_number(rest)) {
      switch (upper[0]) {
        case 'S': return keys::shift_function_key(*n);
        case 'C': return keys::ctrl_function_key(*n);
        case 'A': return keys::alt_function_key(*n);
        default: return std::nullopt;
      }
    }
    // Single characters combine with Alt alone. "A-x" arrives here as "A-X" and gives {0, 0x2D};
    // "A--" is Alt with '-' and gives {0, 0x82}.
    if (upper[0] == 'A' && rest.size() == 1) return keys::alt_key(static_cast<unsigned char>(rest[0]));
  }
  return std::nullopt;
}

// Takes the payload bits of the lead byte, then appends six bits from each continuation byte. E2
// 82 AC starts with c = 2, becomes 0x82 after the second byte and 0x20AC after the third, with
// length 3.
Utf8Decoded decode_utf8(std::span<const uint8_t> bytes) {
  using Kind = Utf8Decoded::Kind;
  // The default result is incomplete with length 0, so no bytes at all reads as a character still
  // to come.
  if (bytes.empty()) return {};
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return {Kind::character, lead, 1};
  // The lead byte gives the length and the range its second byte must lie
  // in (which rules out overlong forms, surrogates and codes past U+10FFFF).
  std::size_t length = 0;
  // The ordinary range of a continuation byte. The special lead bytes below narrow it, for the
  // second byte only.
  uint8_t low = 0x80, high = 0xBF;
  char32_t c = 0;
  // C0 and C1 are left out because they could only start overlong forms of codes below 0x80. They
  // end in the last branch, with stray continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    // After E0, a second byte below 0xA0 would encode a code below 0x800, which fits in two bytes.
    // After ED, one above 0x9F would give a surrogate, from U+D800 on.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    // After F0, a second byte below 0x90 would give a code below 0x10000, which fits in three
    // bytes. After F4, one above 0x8F would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Kind::invalid, 0, 1};
  }
  // Bytes are checked in order, so a wrong byte at hand is found before a later one is missed: E2
  // 82 is incomplete, but E2 28 is invalid at once.
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return {Kind::incomplete, 0, 0};
    const uint8_t b = bytes[k];
    // The length is 1 even when the third or fourth byte is the wrong one; the bytes between are
    // then decoded again on their own.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {Kind::invalid, 0, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {Kind::character, c, length};
}

// The control characters with a key of their own are tested first, since the ASCII line would give
// them scan code 0 and they would no longer equal keys::enter, keys::tab or keys::backspace.
KeyStroke key_from_character(char32_t c) {
  if (c == '\r' || c == '\n') return keys::enter;
  if (c == '\t') return keys::tab;
  // Terminals send either 0x08 or 0x7F for Backspace, so both give the same key.
  if (c == 0x08 || c == 0x7F) return keys::backspace;
  // Other control characters pass here too. 0x1B becomes {0x1B, 0}, which is not equal to
  // keys::escape with its scan code 1.
  if (c < 0x7F) return keys::typed(static_cast<uint8_t>(c));
  if (std::optional<uint8_t> byte = unicode_to_cp437(c)) return keys::typed(*byte);
  return KeyStroke{};
}

// Given at least one byte and more_can_come false, the result takes at least one byte, so a loop
// over the remaining bytes ends. E2 82 cut short gives two unknown keys: one for E2, then one for
// the stray 82.
Utf8Key key_from_utf8(std::span<const uint8_t> bytes, bool more_can_come) {
  if (bytes.empty()) return {};
  const Utf8Decoded decoded = decode_utf8(bytes);
  switch (decoded.kind) {
    case Utf8Decoded::Kind::character: return {key_from_character(decoded.character), decoded.length};
    case Utf8Decoded::Kind::incomplete:
      if (more_can_come) return {};
      break;  // cut short: its first byte is the bad one
    case Utf8Decoded::Kind::invalid: break;
  }
  return {KeyStroke{}, 1};
}

namespace {

using keys::alt_function_key;
using keys::ctrl_function_key;
using keys::function_key;
using keys::shift_function_key;

// xterm numbers its modifiers 2 (Shift), 3 (Alt) and 5 (Ctrl) in "CSI 1;m P"
// for F1-F4 and "CSI n;m ~" for F5-F12; tmux and screen follow it, the Linux
// console has its own F1-F5.
constexpr TerminalKeySequence kSequences[] = {
    {"\033[Z", keys::shift_tab},
    {"\033[A", keys::up},
    {"\033[B", keys::down},
    {"\033[C", keys::right},
    {"\033[D", keys::left},
    {"\033OA", keys::up},
    {"\033OB", keys::down},
    {"\033OC", keys::right},
    {"\033OD", keys::left},
    {"\033[H", keys::home},
    {"\033OH", keys::home},
    {"\033[1~", keys::home},
    {"\033[7~", keys::home},
    {"\033[F", keys::end},
    {"\033OF", keys::end},
    {"\033[4~", keys::end},
    {"\033[8~", keys::end},
    {"\033[2~", keys::insert},
    {"\033[3~", keys::del},
    {"\033[5~", keys::page_up},
    {"\033[6~", keys::page_down},
    {"\033[1;5F", keys::ctrl_end},
    {"\033[4;5~", keys::ctrl_end},
    {"\033[8^", keys::ctrl_end},
    {"\033[1;5H", keys::ctrl_home},
    {"\033[1;5D", keys::ctrl_left},
    {"\033[1;5C", keys::ctrl_right},
    {"\033[5;5~", keys::ctrl_page_up},
    {"\033[6;5~", keys::ctrl_page_down},
    {"\033OP", function_key(1)},
    {"\033OQ", function_key(2)},
    {"\033OR", function_key(3)},
    {"\033OS", function_key(4)},
    {"\033[11~", function_key(1)},
    {"\033[12~", function_key(2)},
    {"\033[13~", function_key(3)},
    {"\033[14~", function_key(4)},
    {"\033[[A", function_key(1)},
    {"\033[[B", function_key(2)},
    {"\033[[C", function_key(3)},
    {"\033[[D", function_key(4)},
    {"\033[[E", function_key(5)},
    {"\033[15~", function_key(5)},
    {"\033[17~", function_key(6)},
    {"\033[18~", function_key(7)},
    {"\033[19~", function_key(8)},
    {"\033[20~", function_key(9)},
    {"\033[21~", function_key(10)},
    {"\033[23~", function_key(11)},
    {"\033[24~", function_key(12)},
    {"\033[1;2P", shift_function_key(1)},
    {"\033[1;2Q", shift_function_key(2)},
    {"\033[1;2R", shift_function_key(3)},
    {"\033[1;2S", shift_function_key(4)},
    {"\033[15;2~", shift_function_key(5)},
    {"\033[17;2~", shift_function_key(6)},
    {"\033[18;2~", shift_function_key(7)},
    {"\033[19;2~", shift_function_key(8)},
    {"\033[20;2~", shift_function_key(9)},
    {"\033[21;2~", shift_function_key(10)},
    {"\033[23;2~", shift_function_key(11)},
    {"\033[24;2~", shift_function_key(12)},
    {"\033[1;3P", alt_function_key(1)},
    {"\033[1;3Q", alt_function_key(2)},
    {"\033[1;3R", alt_function_key(3)},
    {"\033[1;3S", alt_function_key(4)},
    {"\033[15;3~", alt_function_key(5)},
    {"\033[17;3~", alt_function_key(6)},
    {"\033[18;3~", alt_function_key(7)},
    {"\033[19;3~", alt_function_key(8)},
    {"\033[20;3~", alt_function_key(9)},
    {"\033[21;3~", alt_function_key(10)},
    {"\033[23;3~", alt_function_key(11)},
    {"\033[24;3~", alt_function_key(12)},
    {"\033[1;5P", ctrl_function_key(1)},
    {"\033[1;5Q", ctrl_function_key(2)},
    {"\033[1;5R", ctrl_function_key(3)},
    {"\033[1;5S", ctrl_function_key(4)},
    {"\033[15;5~", ctrl_function_key(5)},
    {"\033[17;5~", ctrl_function_key(6)},
    {"\033[18;5~", ctrl_function_key(7)},
    {"\033[19;5~", ctrl_function_key(8)},
    {"\033[20;5~", ctrl_function_key(9)},
    {"\033[21;5~", ctrl_function_key(10)},
    {"\033[23;5~", ctrl_function_key(11)},
    {"\033[24;5~", ctrl_function_key(12)},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
// Several sequences may stand for one key, as "\033[A" and "\033OA" do for Up.
std::span<const TerminalKeySequence> terminal_key_sequences() { return kSequences; }

}  // namespace rt
