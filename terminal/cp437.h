// Code page 437, the PC's character set, as a terminal can draw it: as Unicode glyphs where the
// terminal speaks UTF-8, else as line-drawing characters and plain ASCII look-alikes.
#pragma once

#include <cstdint>
#include <optional>

namespace tavorn {

// The Unicode glyph of a byte: the graphic glyphs for 0x01-0x1F and 0x7F (U+263A ... U+25BC,
// U+2302), ASCII for 0x20-0x7E, the Unicode consortium's mapping for 0x80-0xFE, and a blank for
// 0x00 and 0xFF. Never a control character.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte whose glyph is ch: printable ASCII, or one of 0x80-0xFE. Nothing for any other
// character (the graphic glyphs of 0x01-0x1F and 0x7F are not given back, since those codes are
// control keys on a PC keyboard).
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// The glyphs of the terminal's line-drawing set that the table draws with it, by name (the curses
// alternate character set): the lines, the corners, the tees and the cross. Every font that has
// the set has these; its other glyphs (the bullet, the degree sign, plus-minus and the rest) a
// font need not have, so those are drawn as ASCII.
enum class LineGlyph {
  none,
  hline,
  vline,
  ulcorner,
  urcorner,
  llcorner,
  lrcorner,
  ltee,
  rtee,
  ttee,
  btee,
  plus,
};

// A byte drawn without Unicode: a line-drawing glyph where there is one (line is not none), and
// always a printable ASCII look-alike, used by itself when line is none and in place of the
// line-drawing glyph when the terminal has no line-drawing set.
struct AsciiGlyph {
  char ascii;
  LineGlyph line;
};
AsciiGlyph cp437_to_ascii(std::uint8_t byte);

}  // namespace tavorn
