/*
 * Checks how terminfo strings lose their padding and are expanded with numbers, and which
 * descriptions are refused for drawing. Two tests go through read_terminfo, so the terminfo
 * database they run against must have vt100 and xterm-256color. The table of expansions passes
 * handwritten strings straight to expand_capability instead.
 */
#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

TEST(TerminalCaps, StringsComeWithoutTheirPadding) {
  EXPECT_EQ(without_padding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  // The mark runs to the first '>', so the slash goes with it and the shift-in byte after it
  // stays.
  EXPECT_EQ(without_padding("\x1b[m$<2/>\x0f"), "\x1b[m\x0f");
  EXPECT_EQ(without_padding("$5 and $<"), "$5 and $<");  // no padding mark there
  const std::optional<TerminalCaps> vt100 = read_terminfo("vt100");
  ASSERT_TRUE(vt100);
  EXPECT_EQ(vt100->clear, "\x1b[H\x1b[J");
  // Parameters count from 0 and %i adds one to both: 3 and 9 become row 4, column 10.
  EXPECT_EQ(expand_capability(vt100->cup, 3, 9), "\x1b[4;10H");
}

struct ExpansionCase {
  const char* name;
  const char* capability;
  int p1, p2;
  // Empty both for an empty capability and for one expand_capability declines to expand.
  const char* bytes;
};

class Expansions : public testing::TestWithParam<ExpansionCase> {};

TEST_P(Expansions, GiveTheBytes) {
  const ExpansionCase& c = GetParam();
  EXPECT_EQ(expand_capability(c.capability, c.p1, c.p2), c.bytes);
}

// Strings with parameters as the terminfo library expands them, and those it is not given: a
// parameter printed or measured as a string, a character constant cut short.
const ExpansionCase kExpansions[] = {
    {.name = "Empty", .capability = "", .p1 = 3, .p2 = 9, .bytes = ""},
    {.name = "CursorAddress",
     .capability = "\x1b[%i%p1%d;%p2%dH",
     .p1 = 3,
     .p2 = 9,
     .bytes = "\x1b[4;10H"},
    {.name = "Colour",
     .capability = "\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m",
     .p1 = 200,
     .p2 = 0,
     .bytes = "\x1b[38;5;200m"},
    {.name = "CharacterConstant",
     .capability = "\x1bY%p1%' '%+%c%p2%' '%+%c",
     .p1 = 2,
     .p2 = 3,
     .bytes = "\x1bY\"#"},
    {.name = "PaddingDropped",
     .capability = "\x1b[%p1%dX$<5>",
     .p1 = 7,
     .p2 = 0,
     .bytes = "\x1b[7X"},
    {.name = "PaddingAParameterMadeDropped",
     .capability = "A$<%p1%d>B",
     .p1 = 5,
     .p2 = 0,
     .bytes = "AB"},
    {.name = "APercentSignBeforeAnS", .capability = "%%s%p1%d", .p1 = 4, .p2 = 0, .bytes = "%s4"},
    {.name = "StringPrinted", .capability = "\x1b[%p1%s;%p2%dH", .p1 = 3, .p2 = 9, .bytes = ""},
    {.name = "StringPrintedWithAWidth", .capability = "%p1%:-5s|", .p1 = 3, .p2 = 0, .bytes = ""},
    {.name = "StringMeasured", .capability = "%p1%l%d", .p1 = 3, .p2 = 0, .bytes = ""},
    {.name = "EndsInAQuote", .capability = "a%'", .p1 = 0, .p2 = 0, .bytes = ""},
    {.name = "EndsInsideAConstant", .capability = "a%'b", .p1 = 0, .p2 = 0, .bytes = ""},
};

INSTANTIATE_TEST_SUITE_P(Capabilities, Expansions, testing::ValuesIn(kExpansions),
                         [](const testing::TestParamInfo<ExpansionCase>& info) {
                           // GoogleTest needs these names unique and free of blanks and
                           // punctuation.
                           return std::string(info.param.name);
                         });

TEST(TerminalCaps, UnknownTypesAndTypesThatCannotDrawTheTable) {
  EXPECT_FALSE(read_terminfo("no-such-terminal-type"));
  std::optional<TerminalCaps> caps = read_terminfo("xterm-256color");
  ASSERT_TRUE(caps);
  EXPECT_EQ(refusal(*caps, "xterm-256color"), std::nullopt);
  // Only the copy held here changes; cup is still set, so the refusal comes from clear alone.
  caps->clear.clear();
  EXPECT_EQ(refusal(*caps, "x"), "the terminal type 'x' cannot draw the table");
  // Read afresh to bring clear back, which leaves cup as the one string missing.
  caps = read_terminfo("xterm-256color");
  caps->cup.clear();
  EXPECT_EQ(refusal(*caps, "x"), "the terminal type 'x' cannot draw the table");
}

}  // namespace
}  // namespace tavorn
