/*
 * Checks padding removal, parameter expansion and the refusal message, partly on real entries, so
 * the machine's terminfo database must have vt100 and xterm-256color.
 */
#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

TEST(TerminalCaps, StringsComeWithoutTheirPadding) {
  EXPECT_EQ(without_padding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(without_padding("\x1b[m$<2/>\x0f"), "\x1b[m\x0f");
  EXPECT_EQ(without_padding("$5 and $<"), "$5 and $<");  // no padding mark there
  const std::optional<TerminalCaps> vt100 = read_terminfo("vt100");
  ASSERT_TRUE(vt100);
  EXPECT_EQ(vt100->clear, "\x1b[H\x1b[J");
  // Row and column are passed counting from 0 and come out counting from 1: 3 and 9 give 4;10.
  EXPECT_EQ(expand_capability(vt100->cup, 3, 9), "\x1b[4;10H");
}

TEST(TerminalCaps, UnknownTypesAndTypesThatCannotDrawTheTable) {
  EXPECT_FALSE(read_terminfo("no-such-terminal-type"));
  std::optional<TerminalCaps> caps = read_terminfo("xterm-256color");
  ASSERT_TRUE(caps);
  EXPECT_EQ(refusal(*caps, "xterm-256color"), std::nullopt);
  caps->clear.clear();
  EXPECT_EQ(refusal(*caps, "x"), "the terminal type 'x' cannot draw the table");
  // Read afresh to bring clear back, so that the missing cup alone causes the refusal.
  caps = read_terminfo("xterm-256color");
  caps->cup.clear();
  EXPECT_EQ(refusal(*caps, "x"), "the terminal type 'x' cannot draw the table");
}

}  // namespace
}  // namespace tavorn
