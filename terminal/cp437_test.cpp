/*
 * Checks the code page 437 conversions: to Unicode, back again, and to ASCII with line-drawing
 * glyphs. Sweeps over the byte range hold the general rules, such as one column per glyph, while
 * tables of chosen bytes pin exact results. Only the first test depends on the process locale,
 * which a guard object changes and restores.
 */
#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <wchar.h>
#include <clocale>
#include <cwctype>
#include <set>
#include <string>

namespace tavorn {
namespace {

// Runs the checks of wcwidth and iswprint in a UTF-8 locale, and puts the old one back.
class Utf8Locale {
 public:
  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // into old_ before the locale is changed. A failed change leaves the locale as it was, and ok_
  // is false.
  Utf8Locale() : old_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST(Cp437, EveryByteIsOnePrintableUnicodeGlyph) {
  Utf8Locale locale;
  // In another locale iswprint and wcwidth may reject glyphs outside ASCII, so the test is skipped
  // rather than failed.
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  std::set<char32_t> glyphs;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(g))) << "byte " << b;
    EXPECT_EQ(::wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b;
    // Bytes 0x00, 0x20 and 0xFF all come out as a blank, so only the other 253 must differ from
    // one another.
    if (b != 0 && b != 0xFF && b != ' ') {
      EXPECT_TRUE(glyphs.insert(g).second) << "byte " << b << " shares its glyph";
    }
  }
}

TEST(Cp437, UnicodeGlyphsOfKnownBytes) {
  const std::pair<int, char32_t> cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x06, U'\u2660'}, {0x10, U'\u25BA'},
      {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {'A', U'A'},       {0x80, U'\u00C7'},
      {0x9C, U'\u00A3'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
      {0xDA, U'\u250C'}, {0xD9, U'\u2518'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U' '},
  };
  for (auto [b, g] : cases) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(b)), g) << "byte " << b;
  }
}

TEST(Cp437, HighGlyphsAndAsciiMapBack) {
  // Stops before 0xFF, whose blank comes back as 0x20, and skips 0x7F, whose glyph has no way
  // back.
  for (int b = 0x20; b < 0xFF; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b) << b;
  }
  // U+263A is the glyph of byte 0x01 and U+0007 is a control character: neither yields a byte.
  EXPECT_EQ(unicode_to_cp437(U'\u263A'), std::nullopt);
  EXPECT_EQ(unicode_to_cp437(U'\x07'), std::nullopt);
}

TEST(Cp437, EveryByteHasAPrintableAsciiLookAlike) {
  for (int b = 0; b < 256; ++b) {
    const AsciiGlyph g = cp437_to_ascii(static_cast<std::uint8_t>(b));
    // Where char is signed, a value above 0x7F is negative and fails here.
    EXPECT_GE(g.ascii, 0x20) << "byte " << b;
    EXPECT_LE(g.ascii, 0x7E) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(g.ascii, b);
    }
  }
}

TEST(Cp437, FramesUseTheLineDrawingSetWithoutUnicode) {
  // Single and double frames share glyphs: 0xC4 and 0xCD are both hline, 0xDA and 0xC9 both
  // ulcorner.
  const std::pair<int, LineGlyph> cases[] = {
      {0xC4, LineGlyph::hline},
      {0xCD, LineGlyph::hline},
      {0xB3, LineGlyph::vline},
      {0xBA, LineGlyph::vline},
      {0xDA, LineGlyph::ulcorner},
      {0xC9, LineGlyph::ulcorner},
      {0xBF, LineGlyph::urcorner},
      {0xBB, LineGlyph::urcorner},
      {0xC0, LineGlyph::llcorner},
      {0xC8, LineGlyph::llcorner},
      {0xD9, LineGlyph::lrcorner},
      {0xBC, LineGlyph::lrcorner},
      {0xC3, LineGlyph::ltee},
      {0xB4, LineGlyph::rtee},
      {0xC2, LineGlyph::ttee},
      {0xC1, LineGlyph::btee},
      {0xC5, LineGlyph::plus},
      {'A', LineGlyph::none},
      {0x1E, LineGlyph::none},
      // A font with the line-drawing set need not have its other glyphs: these are ASCII.
      {0x07, LineGlyph::none},
      {0x04, LineGlyph::none},
      {0xF1, LineGlyph::none},
      {0xF8, LineGlyph::none},
      {0xB1, LineGlyph::none},
      {0xDB, LineGlyph::none},
      {0x9C, LineGlyph::none},
  };
  for (auto [b, line] : cases) {
    EXPECT_EQ(cp437_to_ascii(static_cast<std::uint8_t>(b)).line, line) << "byte " << b;
  }
  EXPECT_EQ(cp437_to_ascii(0x1E).ascii, '^');
  EXPECT_EQ(cp437_to_ascii(0x1F).ascii, 'v');
  EXPECT_EQ(cp437_to_ascii(0x10).ascii, '>');
  EXPECT_EQ(cp437_to_ascii(0x11).ascii, '<');
  // 0xC4 and 0xB3 have line glyphs too, yet need a look-alike for terminals without the set.
  EXPECT_EQ(cp437_to_ascii(0xC4).ascii, '-');
  EXPECT_EQ(cp437_to_ascii(0xB3).ascii, '|');
  EXPECT_EQ(cp437_to_ascii(0x00).ascii, ' ');
  EXPECT_EQ(cp437_to_ascii(0xFF).ascii, ' ');
}

// The symbols of the bet grid and the cue sheet keep apart as ASCII, so that the legend, drawn the
// same way, still tells them apart.
TEST(Cp437, TheTablesSymbolsHaveDistinctLookAlikes) {
  const std::uint8_t symbols[] = {0x01, 0x02, 0x1E, 0x1F, 0xF1, 0xAB, 0xF0,
                                  0x07, '$',  '|',  'O',  'X',  0xC4, 0x06};
  for (std::uint8_t a : symbols) {
    for (std::uint8_t b : symbols) {
      if (a == b) continue;
      // The casts print numbers; a uint8_t would be written as a raw character, a control code in
      // the case of 0x07.
      EXPECT_NE(cp437_to_ascii(a).ascii, cp437_to_ascii(b).ascii) << int(a) << " " << int(b);
    }
  }
}

}  // namespace
}  // namespace tavorn
