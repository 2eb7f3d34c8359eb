// PC key codes, key names, the terminal key sequences and the code page 437
// glyphs the terminal backend shows.
#include "keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "screen_cp437.h"

namespace rt {
namespace {

// Most of these keys have character 0 and are told apart by the scan code alone. Case does not
// matter in the names shown: "tab" is found like "Enter", and "A-j" like "A-I". In "A--" the
// second hyphen is the key itself, not another separator.
TEST(KeyboardTest, NamesGiveThePcKeys) {
  struct Case {
    const char* name;
    KeyStroke key;
  } cases[] = {
      {"Enter", {0x0D, 0x1C}}, {"tab", {0x09, 0x0F}},   {"S-Tab", {0, 0x0F}},   {"BS", {0x08, 0x0E}},
      {"Esc", {0x1B, 0x01}},   {"Home", {0, 0x47}},     {"Up", {0, 0x48}},      {"PgUp", {0, 0x49}},
      {"Left", {0, 0x4B}},     {"Right", {0, 0x4D}},    {"End", {0, 0x4F}},     {"Down", {0, 0x50}},
      {"PgDn", {0, 0x51}},     {"Ins", {0, 0x52}},      {"Del", {0, 0x53}},     {"C-End", {0, 0x75}},
      {"F1", {0, 0x3B}},       {"F10", {0, 0x44}},      {"F11", {0, 0x85}},     {"F12", {0, 0x86}},
      {"S-F1", {0, 0x54}},     {"S-F4", {0, 0x57}},     {"C-F1", {0, 0x5E}},    {"A-F2", {0, 0x69}},
      {"A-F12", {0, 0x8C}},    {"A-j", {0, 0x24}},      {"A-I", {0, 0x17}},     {"A-u", {0, 0x16}},
      {"A-d", {0, 0x20}},      {"A-r", {0, 0x13}},      {"A-s", {0, 0x1F}},     {"A-p", {0, 0x19}},
      {"A-1", {0, 0x78}},      {"A-9", {0, 0x80}},      {"A-0", {0, 0x81}},     {"A--", {0, 0x82}},
      {"A-=", {0, 0x83}},
  };
  for (const Case& c : cases) {
    std::optional<KeyStroke> key = key_from_name(c.name);
    // This ends the test on a missing key, because the next line reads the optional and must not
    // do so when it is empty.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
  // F0 and F13 lie just outside the function keys 1 to 12, X- is no prefix, and "Tab2" shows that
  // the whole name must match, not only its start.
  for (const char* bad : {"F0", "F13", "A-!", "X-F1", "Tab2", ""}) EXPECT_FALSE(key_from_name(bad)) << bad;
}

TEST(KeyboardTest, TerminalSequencesAreDistinctAndMapTheXtermKeys) {
  std::set<std::string_view> seen;
  for (const TerminalKeySequence& s : terminal_key_sequences()) {
    // insert reports false for a sequence already seen; two entries with the same bytes would
    // leave the key ambiguous. The message drops the leading escape character so that printing it
    // does not send a control sequence to the terminal.
    EXPECT_TRUE(seen.insert(s.sequence).second) << "twice: " << std::string(s.sequence.substr(1));
    EXPECT_EQ(s.sequence[0], '\033');
    // Character 0 with a nonzero scan code keeps these keys apart from typed characters and from
    // the empty KeyStroke that stands for an unknown key.
    EXPECT_EQ(s.key.character, 0) << std::string(s.sequence.substr(1));
    EXPECT_NE(s.key.scan, 0) << std::string(s.sequence.substr(1));
  }
  auto key_of = [](std::string_view sequence) {
    for (const TerminalKeySequence& s : terminal_key_sequences())
      if (s.sequence == sequence) return s.key;
    // A sequence missing from the table yields the empty key, which makes the comparison below
    // fail instead of passing unnoticed.
    return KeyStroke{};
  };
  EXPECT_EQ(key_of("\033[Z"), keys::shift_tab);
  EXPECT_EQ(key_of("\033[1;5F"), keys::ctrl_end);
  EXPECT_EQ(key_of("\033[1~"), keys::home);
  EXPECT_EQ(key_of("\033[4~"), keys::end);
  EXPECT_EQ(key_of("\033[2~"), keys::insert);
  EXPECT_EQ(key_of("\033[3~"), keys::del);
  EXPECT_EQ(key_of("\033[5~"), keys::page_up);
  EXPECT_EQ(key_of("\033[6~"), keys::page_down);
  EXPECT_EQ(key_of("\033OP"), keys::function_key(1));
  EXPECT_EQ(key_of("\033[21~"), keys::function_key(10));
  EXPECT_EQ(key_of("\033[23~"), keys::function_key(11));
  EXPECT_EQ(key_of("\033[24~"), keys::function_key(12));
  EXPECT_EQ(key_of("\033[1;2P"), keys::shift_function_key(1));
  EXPECT_EQ(key_of("\033[1;3Q"), keys::alt_function_key(2));
}

// The span only points into text and copies nothing, so it must not outlive the string. A
// temporary made from a literal lasts until the end of the full expression, which is long enough
// for the direct calls below.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The keys of a terminal's bytes when no more come after them.
std::vector<KeyStroke> typed_keys(const std::string& text) {
  std::vector<KeyStroke> out;
  std::span<const uint8_t> rest = bytes_of(text);
  // The false argument says that no more bytes will come, so even an unfinished character must use
  // up at least one byte. A length of 0 here would repeat the loop forever.
  while (!rest.empty()) {
    const Utf8Key typed = key_from_utf8(rest, false);
    out.push_back(typed.key);
    rest = rest.subspan(typed.length);
  }
  return out;
}

// A character reports its full length, an unfinished one 0 so that its bytes stay queued, and an
// invalid one 1 so that decoding resumes at the very next byte. For E2 94 41 only E2 is consumed,
// which keeps the 41, the letter A, from being swallowed with the broken start.
TEST(KeyboardTest, Utf8DecodingTakesOneBadByteAsOneKey) {
  using Kind = Utf8Decoded::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    char32_t character;
    std::size_t length;
  } cases[] = {
      {"A", Kind::character, U'A', 1},
      {"\xC3\xA9", Kind::character, U'\u00E9', 2},
      {"\xE2\x94\x80x", Kind::character, U'\u2500', 3},
      {"\xF0\x9F\x98\x80", Kind::character, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", Kind::character, U'\U0010FFFF', 4},
      {"\xC3", Kind::incomplete, 0, 0},
      {"\xE2\x94", Kind::incomplete, 0, 0},
      {"\xFF", Kind::invalid, 0, 1},
      {"\x80", Kind::invalid, 0, 1},             // a continuation byte without its lead
      {"\xC3\x41", Kind::invalid, 0, 1},        // a lead byte not continued
      {"\xE2\x94\x41", Kind::invalid, 0, 1},
      {"\xC0\xAF", Kind::invalid, 0, 1},        // overlong
      {"\xE0\x80\xAF", Kind::invalid, 0, 1},   // overlong
      {"\xED\xA0\x80", Kind::invalid, 0, 1},   // a surrogate
      {"\xF4\x90\x80\x80", Kind::invalid, 0, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", Kind::invalid, 0, 1},
  };
  for (const Case& c : cases) {
    Utf8Decoded d = decode_utf8(bytes_of(c.bytes));
    EXPECT_EQ(d.kind, c.kind) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    EXPECT_EQ(d.character, c.character) << c.bytes;
  }

  // The keys that come with a bad byte are kept.
  const KeyStroke unknown{};
  // The literal is split because a hex escape takes all hex digits that follow: joined together, b
  // and c would become part of the number after \x.
  EXPECT_EQ(typed_keys("a\xFF" "bc"), (std::vector<KeyStroke>{keys::typed('a'), unknown, keys::typed('b'),
                                                             keys::typed('c')}));
  // C3 is not continued by A, so it becomes one unknown key and A survives. C3 A9 is then decoded
  // to U+00E9, which is 82 in the code page, and the carriage return becomes Enter.
  EXPECT_EQ(typed_keys("\xC3" "A\xC3\xA9\r"), (std::vector<KeyStroke>{unknown, keys::typed('A'),
                                                                     keys::typed(0x82), keys::enter}));
  // The start of a character waits for its further bytes while they can come.
  EXPECT_EQ(key_from_utf8(bytes_of("\xE2\x94"), true).length, 0u);
  // With the third byte the same start is complete: E2 94 80 is U+2500, code page byte C4.
  EXPECT_EQ(key_from_utf8(bytes_of("\xE2\x94\x80"), true).key, keys::typed(0xC4));
}

TEST(KeyboardTest, TypedCharactersAsPcKeys) {
  // Carriage return and line feed both count as Enter, and below 7F and 08 both count as
  // Backspace, since terminals differ in which one they send.
  EXPECT_EQ(key_from_character(U'\r'), keys::enter);
  EXPECT_EQ(key_from_character(U'\n'), keys::enter);
  EXPECT_EQ(key_from_character(U'\t'), keys::tab);
  EXPECT_EQ(key_from_character(0x7F), keys::backspace);
  EXPECT_EQ(key_from_character(0x08), keys::backspace);
  EXPECT_EQ(key_from_character(U'z'), keys::typed('z'));
  EXPECT_EQ(key_from_character(U'\u00FC'), keys::typed(0x81));
  EXPECT_EQ(key_from_character(U'\u20AC'), KeyStroke{});  // no euro sign on the PC
}

TEST(KeyboardTest, Cp437GlyphsOfThePanels) {
  // The status line's ready marks, box and block characters, the control range.
  EXPECT_EQ(cp437_to_unicode(0xFD), U'\u00B2');
  EXPECT_EQ(cp437_to_unicode(0xC4), U'\u2500');
  EXPECT_EQ(cp437_to_unicode(0xDB), U'\u2588');
  EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');
  EXPECT_EQ(cp437_to_unicode(0x81), U'\u00FC');
  // Byte 00 shows as a blank, the same character as byte 20, so it could not be recovered from its
  // glyph; the round trip below starts at 20.
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0x01), U'\u263A');
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
  EXPECT_EQ(cp437_to_unicode('A'), U'A');
  // The counter is an int because a uint8_t would wrap from FF to 0 and never reach the limit.
  // Getting each byte back also proves that no two of the tested bytes share a glyph.
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    std::optional<uint8_t> back = unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(unicode_to_cp437(U'\u20AC'));  // the euro sign is not in the code page
  // The plain-text fallback keeps the shape where it can: lines become - and |, a corner +, a full
  // block #. FD has no such likeness and becomes ?, while a letter stays as it is.
  EXPECT_EQ(cp437_to_ascii(0xC4), '-');
  EXPECT_EQ(cp437_to_ascii(0xB3), '|');
  EXPECT_EQ(cp437_to_ascii(0xC9), '+');
  EXPECT_EQ(cp437_to_ascii(0xDB), '#');
  EXPECT_EQ(cp437_to_ascii(0xFD), '?');
  EXPECT_EQ(cp437_to_ascii('x'), 'x');
}

}  // namespace
}  // namespace rt
