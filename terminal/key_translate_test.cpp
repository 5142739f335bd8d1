#include "terminal/key_translate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavorn {
namespace {

constexpr PcKey ch(int c) {
  return PcKey{static_cast<std::uint8_t>(c), 0};
}
constexpr PcKey sc(int s) {
  return PcKey{0, static_cast<std::uint8_t>(s)};
}

TEST(KeyTranslate, EverySequenceIsAnEscapeSequenceAndNoneIsBoundTwice) {
  std::set<std::string> seen;
  for (const KeySequence& s : key_sequences()) {
    ASSERT_GE(s.bytes.size(), 3u);
    EXPECT_EQ(s.bytes[0], '\x1b');
    EXPECT_TRUE(seen.insert(s.bytes).second) << "bound twice: ESC " << s.bytes.substr(1);
  }
  EXPECT_FALSE(translate_sequence("\x1b[1;6A").has_value());  // Ctrl-Shift is not a PC key
  EXPECT_FALSE(translate_sequence("\x1b[99~").has_value());
}

TEST(KeyTranslate, Characters) {
  struct Case {
    char32_t in;
    std::optional<PcKey> out;
  };
  const Case cases[] = {
      {13, ch(13)},     // Enter (no newline translation)
      {3, ch(3)},       // Ctrl-C
      {9, ch(9)},       // Tab
      {0x7F, ch(8)},    // Backspace sends DEL
      {0x08, ch(127)},  // Ctrl-Backspace sends ^H
      {'a', ch('a')},
      {'A', ch('A')},
      {' ', ch(' ')},
      {'~', ch('~')},
      {0, std::nullopt},          // NUL would read as the start of a scan code
      {U'\u00E9', ch(0x82)},      // é
      {U'\u00A3', ch(0x9C)},      // £
      {U'\u2551', ch(0xBA)},      // ║
      {U'\u263A', std::nullopt},  // a glyph of a control code
      {U'\u20AC', std::nullopt},  // € is not in code page 437
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_char(c.in, true), c.out) << "U+" << std::hex << unsigned(c.in);
  }
  EXPECT_EQ(translate_char('x', false), ch('x'));
  EXPECT_EQ(translate_char(0xE9, false), std::nullopt);  // a byte of an unknown character set
}

TEST(KeyTranslate, AltLettersAndDigitsFollowThePcTable) {
  const std::pair<char, int> cases[] = {{'q', 16}, {'p', 25}, {'a', 30},  {'l', 38},  {'z', 44},
                                        {'m', 50}, {'Y', 21}, {'1', 120}, {'9', 128}, {'0', 129}};
  for (auto [c, code] : cases) EXPECT_EQ(alt_key(c), sc(code)) << c;
  EXPECT_EQ(alt_key('-'), std::nullopt);
  EXPECT_EQ(alt_key(U'\u00E9'), std::nullopt);
}

}  // namespace
}  // namespace tavorn
