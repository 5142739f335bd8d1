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
