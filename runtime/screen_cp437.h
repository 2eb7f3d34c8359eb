// The PC's code page 437 in Unicode: how the terminal backend shows the
// screen's character bytes, and which byte a character typed on a Unicode
// terminal stands for.
#pragma once

#include <cstdint>
#include <optional>

namespace rt {

// The glyph of a screen byte; 0x00 shows as a space, 0x01-0x1F and 0x7F as
// the PC's graphic characters.
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte of a typed character: ASCII as it is, the letters,
// signs and box characters above 0x7F by the table; nullopt for a character
// the code page does not have. Control characters are not mapped here.
std::optional<uint8_t> unicode_to_cp437(char32_t c);

// A plain-ASCII stand-in for terminals that cannot show Unicode: printable
// ASCII as it is, lines and corners as '-', '|' and '+', shades and blocks as
// '#', everything else as '?' (and 0x00 as a space).
char cp437_to_ascii(uint8_t byte);

}  // namespace rt
