#include "table/terminal/key_translate.h"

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

struct SequenceCase {
  const char* bytes;
  PcKey key;
};

void expect_sequences(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    auto key = translate_sequence(c.bytes);
    std::string shown = std::string(c.bytes).substr(1);
    ASSERT_TRUE(key.has_value()) << "ESC " << shown;
    EXPECT_EQ(*key, c.key) << "ESC " << shown << " gave " << int(key->ch) << "/" << int(key->scan);
  }
}

TEST(KeyTranslate, XtermCursorKeysInNormalAndApplicationMode) {
  expect_sequences({
      {"\x1b[A", sc(72)},
      {"\x1b[B", sc(80)},
      {"\x1b[C", sc(77)},
      {"\x1b[D", sc(75)},
      {"\x1b[H", sc(71)},
      {"\x1b[F", sc(79)},
      {"\x1bOA", sc(72)},
      {"\x1bOB", sc(80)},
      {"\x1bOC", sc(77)},
      {"\x1bOD", sc(75)},
      {"\x1bOH", sc(71)},
      {"\x1bOF", sc(79)},
      {"\x1bOM", ch(13)},  // keypad Enter
      {"\x1b[Z", sc(15)},  // Shift-Tab
  });
}

TEST(KeyTranslate, Vt220TildeKeys) {
  expect_sequences({
      {"\x1b[1~", sc(71)},
      {"\x1b[2~", sc(82)},
      {"\x1b[3~", sc(83)},
      {"\x1b[4~", sc(79)},
      {"\x1b[5~", sc(73)},
      {"\x1b[6~", sc(81)},
      {"\x1b[15~", sc(63)},
      {"\x1b[17~", sc(64)},
      {"\x1b[18~", sc(65)},
      {"\x1b[19~", sc(66)},
      {"\x1b[20~", sc(67)},
      {"\x1b[21~", sc(68)},
      {"\x1b[23~", sc(133)},
      {"\x1b[24~", sc(134)},
  });
}

TEST(KeyTranslate, FunctionKeysOneToFiveInEveryForm) {
  expect_sequences({
      // VT100 and xterm
      {"\x1bOP", sc(59)},
      {"\x1bOQ", sc(60)},
      {"\x1bOR", sc(61)},
      {"\x1bOS", sc(62)},
      // rxvt and old xterm
      {"\x1b[11~", sc(59)},
      {"\x1b[12~", sc(60)},
      {"\x1b[13~", sc(61)},
      {"\x1b[14~", sc(62)},
      // Linux console
      {"\x1b[[A", sc(59)},
      {"\x1b[[B", sc(60)},
      {"\x1b[[C", sc(61)},
      {"\x1b[[D", sc(62)},
      {"\x1b[[E", sc(63)},
  });
}

TEST(KeyTranslate, RxvtHomeEndAndCtrlKeys) {
  expect_sequences({
      {"\x1b[7~", sc(71)},
      {"\x1b[8~", sc(79)},
      {"\x1bOa", sc(141)},
      {"\x1bOb", sc(145)},
      {"\x1bOc", sc(116)},
      {"\x1bOd", sc(115)},
      {"\x1b[5^", sc(132)},
      {"\x1b[6^", sc(118)},
      {"\x1b[7^", sc(119)},
      {"\x1b[8^", sc(117)},
  });
}

TEST(KeyTranslate, XtermModifiedCursorAndEditingKeys) {
  expect_sequences({
      // Ctrl
      {"\x1b[1;5A", sc(141)},
      {"\x1b[1;5B", sc(145)},
      {"\x1b[1;5C", sc(116)},
      {"\x1b[1;5D", sc(115)},
      {"\x1b[1;5H", sc(119)},
      {"\x1b[1;5F", sc(117)},
      {"\x1b[5;5~", sc(132)},
      {"\x1b[6;5~", sc(118)},
      {"\x1b[2;5~", sc(146)},
      {"\x1b[3;5~", sc(147)},
      // Shift leaves a grey key's code as it is
      {"\x1b[1;2A", sc(72)},
      {"\x1b[1;2D", sc(75)},
      {"\x1b[1;2H", sc(71)},
      {"\x1b[6;2~", sc(81)},
      // Alt
      {"\x1b[1;3A", sc(152)},
      {"\x1b[1;3B", sc(160)},
      {"\x1b[1;3D", sc(155)},
      {"\x1b[1;3C", sc(157)},
      {"\x1b[5;3~", sc(153)},
      {"\x1b[3;3~", sc(163)},
  });
}

TEST(KeyTranslate, XtermModifiedFunctionKeys) {
  expect_sequences({
      {"\x1b[1;2P", sc(84)},
      {"\x1b[1;2S", sc(87)},
      {"\x1b[15;2~", sc(88)},
      {"\x1b[21;2~", sc(93)},
      {"\x1b[1;5P", sc(94)},
      {"\x1b[1;5Q", sc(95)},
      {"\x1b[21;5~", sc(103)},
      {"\x1b[1;3P", sc(104)},
      {"\x1b[1;3R", sc(106)},
      {"\x1b[17;3~", sc(109)},
      {"\x1b[21;3~", sc(113)},
      {"\x1b[23;2~", sc(135)},
      {"\x1b[24;5~", sc(138)},
      {"\x1b[23;3~", sc(139)},
  });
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

TEST(KeyTranslate, KeysKnownFromTheTerminalDescription) {
  EXPECT_EQ(translate_named(NamedKey::backspace), ch(8));
  EXPECT_EQ(translate_named(NamedKey::keypad_enter), ch(13));
  EXPECT_EQ(translate_named(NamedKey::back_tab), sc(15));
  EXPECT_EQ(translate_named(NamedKey::up), sc(72));
  EXPECT_EQ(translate_named(NamedKey::down), sc(80));
  EXPECT_EQ(translate_named(NamedKey::left), sc(75));
  EXPECT_EQ(translate_named(NamedKey::right), sc(77));
  EXPECT_EQ(translate_named(NamedKey::home), sc(71));
  EXPECT_EQ(translate_named(NamedKey::end), sc(79));
  EXPECT_EQ(translate_named(NamedKey::page_up), sc(73));
  EXPECT_EQ(translate_named(NamedKey::page_down), sc(81));
  EXPECT_EQ(translate_named(NamedKey::insert), sc(82));
  EXPECT_EQ(translate_named(NamedKey::del), sc(83));
  EXPECT_EQ(translate_named(NamedKey::shift_del), sc(83));
  EXPECT_EQ(translate_function_key(1), sc(59));
  EXPECT_EQ(translate_function_key(10), sc(68));
  EXPECT_EQ(translate_function_key(11), sc(133));
  EXPECT_EQ(translate_function_key(12), sc(134));
  EXPECT_EQ(translate_function_key(13), std::nullopt);  // means Shift-F1 on some terminals only
}

TEST(KeyTranslate, AltLettersAndDigitsFollowThePcTable) {
  const std::pair<char, int> cases[] = {{'q', 16}, {'p', 25}, {'a', 30},  {'l', 38},  {'z', 44},
                                        {'m', 50}, {'Y', 21}, {'1', 120}, {'9', 128}, {'0', 129}};
  for (auto [c, code] : cases) EXPECT_EQ(alt_key(c), sc(code)) << c;
  EXPECT_EQ(alt_key('-'), std::nullopt);
  EXPECT_EQ(alt_key(U'\u00E9'), std::nullopt);
}

// Feeds the characters waiting after an Esc, then "nothing more waiting", until a verdict.
std::pair<EscapeFollower::Verdict, PcKey> follow(std::u32string waiting) {
  EscapeFollower f;
  for (char32_t c : waiting) {
    auto v = f.feed(c);
    if (v != EscapeFollower::Verdict::more) return {v, f.key()};
  }
  auto v = f.feed(std::nullopt);
  return {v, f.key()};
}

TEST(KeyTranslate, WhatFollowsALoneEscape) {
  using V = EscapeFollower::Verdict;
  EXPECT_EQ(follow(U""), std::make_pair(V::key, ch(27)));    // Esc itself
  EXPECT_EQ(follow(U"x"), std::make_pair(V::key, sc(45)));   // Alt-X
  EXPECT_EQ(follow(U"7"), std::make_pair(V::key, sc(126)));  // Alt-7
  EXPECT_EQ(follow(U"O"), std::make_pair(V::key, sc(24)));   // Alt-O, Esc O alone
  EXPECT_EQ(follow(U"\r").first, V::replay);                 // Esc, then Enter
  EXPECT_EQ(follow(U"\r").second, ch(27));
  EXPECT_EQ(follow(U"[1;6A").first, V::ignore);   // unknown CSI sequence
  EXPECT_EQ(follow(U"[?1;2c").first, V::ignore);  // a terminal's report
  EXPECT_EQ(follow(U"[[Z").first, V::ignore);     // unknown Linux console key
  EXPECT_EQ(follow(U"Ox").first, V::ignore);      // unknown SS3 key
  EXPECT_EQ(follow(U"[").first, V::ignore);       // a cut-off sequence
  EXPECT_EQ(follow(std::u32string(U"[") + std::u32string(40, U'1')).first, V::ignore);
}

}  // namespace
}  // namespace tavorn
