#include "table/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "table/terminal/cp437.h"

namespace tavorn {
namespace {

// An xterm-like terminal with eight colours, written out by hand.
TerminalCaps ansi_terminal() {
  TerminalCaps caps;
  caps.clear = "\x1b[H\x1b[2J";
  caps.sgr0 = "\x1b[m";
  caps.bold = "\x1b[1m";
  caps.rev = "\x1b[7m";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.cr = "\r";
  caps.cub1 = "\b";
  caps.cuf1 = "\x1b[C";
  caps.cuu1 = "\x1b[A";
  caps.cud1 = "\n";
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.hpa = "\x1b[%i%p1%dG";
  caps.vpa = "\x1b[%i%p1%dd";
  caps.cub = "\x1b[%p1%dD";
  caps.cuf = "\x1b[%p1%dC";
  caps.cuu = "\x1b[%p1%dA";
  caps.cud = "\x1b[%p1%dB";
  caps.setaf = "\x1b[3%p1%dm";
  caps.setab = "\x1b[4%p1%dm";
  caps.colours = 8;
  caps.auto_margins = true;
  caps.newline_glitch = true;
  return caps;
}

Screen blank_screen() {
  return Screen{};
}

void put(Screen& s, int row, int col, const std::string& text, std::uint8_t attr = 7) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    s[row][col + static_cast<int>(i)] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

// On an 80 x 25 terminal the table stands at row 4, column 20.
TEST(ScreenWriter, TheFirstFrameClearsAndDrawsWhatTheClearedScreenLacks) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  put(s, 0, 0, "Hi");
  EXPECT_EQ(writer.frame(s, 0, 2, 25, 80), "\x1b[m\x1b[H\x1b[2J\x1b[5;21HHi\x1b[?25h");
  // The same frame again: the terminal shows it already.
  EXPECT_EQ(writer.frame(s, 0, 2, 25, 80), "");
}

TEST(ScreenWriter, AHighlightMoveSendsTheTwoItemsWithOneSequenceEachAndShortMoves) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::eight);
  Screen s = blank_screen();
  put(s, 2, 1, "Player 1", 112);
  put(s, 3, 1, "Player 2", 15);
  writer.frame(s, 2, 1, 25, 80);
  put(s, 2, 1, "Player 1", 15);
  put(s, 3, 1, "Player 2", 112);
  // Grey on black, the last cell drawn, is still set: bright white is bold; black on grey
  // turns bold off and sets both colours in one sequence; a line feed and a step back reach the
  // next item, and the cursor goes back to its start.
  EXPECT_EQ(writer.frame(s, 3, 1, 25, 80), "\x1b[1mPlayer 1\n\x1b[8D\x1b[22;30;47mPlayer 2\x1b[8D");
  // Moving back: nothing to set before the first item, black on grey still being set.
  put(s, 2, 1, "Player 1", 112);
  put(s, 3, 1, "Player 2", 15);
  EXPECT_EQ(writer.frame(s, 2, 1, 25, 80),
            "\x1b[APlayer 1\n\x1b[8D\x1b[1;37;40mPlayer 2\x1b[7;22H");
}

// Each case: the cursor left at (from_row, from_col) of the table, one cell changed at (row,
// col): the bytes that reach it.
struct MoveCase {
  const char* what;
  int from_row, from_col, row, col;
  const char* move;
};

class ScreenWriterMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ScreenWriterMoves, TheShortestWayToTheNextChangedCell) {
  const MoveCase& c = GetParam();
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, c.from_row, c.from_col, 25, 80);
  s[c.row][c.col] = Cell{'X', 7};
  const std::string out = writer.frame(s, c.from_row, c.from_col, 25, 80);
  EXPECT_EQ(out.substr(0, out.find('X')), c.move);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScreenWriterMoves,
    ::testing::Values(MoveCase{"the blanks in between sent again", 5, 1, 5, 4, "   "},
                      MoveCase{"forward along the row", 5, 1, 5, 21, "\x1b[20C"},
                      MoveCase{"back two", 5, 10, 5, 8, "\b\b"},
                      MoveCase{"down one", 5, 10, 6, 10, "\n"},
                      MoveCase{"down and back", 5, 30, 6, 20, "\n\x1b[10D"},
                      MoveCase{"down two and back", 5, 10, 7, 5, "\n\n\x1b[5D"},
                      MoveCase{"far up and across", 15, 0, 0, 30, "\x1b[5;51H"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(ScreenWriter, OnATerminalAsSmallAsTheTableACarriageReturnReachesTheFirstColumn) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, 3, 10, 16, 40);
  s[4][0] = Cell{'X', 7};
  EXPECT_EQ(writer.frame(s, 3, 10, 16, 40), "\n\rX\x1b[4;11H");
}

TEST(ScreenWriter, AfterTheLastColumnTheCursorIsPlacedAnew) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, 0, 0, 16, 40);
  s[0][39] = Cell{'X', 7};
  s[1][0] = Cell{'Y', 7};
  // The terminal waits to wrap after the last column: only an absolute move is sure.
  EXPECT_EQ(writer.frame(s, 1, 1, 16, 40), "\x1b[39CX\x1b[2;1HY");
}

TEST(ScreenWriter, ATerminalThatWrapsAtOnceNeverGetsItsLastCell) {
  TerminalCaps caps = ansi_terminal();
  caps.newline_glitch = false;
  ScreenWriter writer(caps, true, ColourMode::none);
  Screen s = blank_screen();
  put(s, 15, 38, "AB");
  const std::string out = writer.frame(s, 0, 0, 16, 40);
  EXPECT_NE(out.find('A'), std::string::npos);
  EXPECT_EQ(out.find('B'), std::string::npos) << out;
}

TEST(ScreenWriter, CodePage437AsUtf8OrAsTheLineDrawingSet) {
  Screen s = blank_screen();
  put(s, 0, 0,
      "\xC4\xC4"
      "A\x03");  // two horizontal lines, A, a heart
  {
    ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
    const std::string out = writer.frame(s, 0, 0, 25, 80);
    EXPECT_NE(out.find("\u2500\u2500A\u2665"), std::string::npos) << out;
  }
  TerminalCaps caps = ansi_terminal();
  caps.acsc = "qqxx";
  caps.smacs = "\x1b(0";
  caps.rmacs = "\x1b(B";
  {
    ScreenWriter writer(caps, false, ColourMode::none);
    const std::string out = writer.frame(s, 0, 0, 25, 80);
    const std::string heart(1, cp437_to_ascii(0x03).ascii);
    EXPECT_NE(out.find("\x1b(0qq\x1b(BA" + heart), std::string::npos) << out;
  }
  caps.acsc.clear();  // no line-drawing set: ASCII look-alikes
  {
    ScreenWriter writer(caps, false, ColourMode::none);
    const std::string out = writer.frame(s, 0, 0, 25, 80);
    const std::string line(2, cp437_to_ascii(0xC4).ascii);
    EXPECT_NE(out.find(line + "A"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b(0"), std::string::npos) << out;
  }
}

TEST(ScreenWriter, TooSmallANoticeAndTheCursorHiddenThenTheLastFrameWhole) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  put(s, 0, 0, "Table");
  writer.frame(s, 0, 0, 25, 80);
  const std::string notice = writer.redraw(10, 30);
  EXPECT_EQ(notice,
            "\x1b[m\x1b[H\x1b[2J\x1b[4;7HWindow too small.\n\x1b[9GPlease make it\n\x1b[7G"
            "at least 40 x 16.\x1b[?25l");
  // A frame given meanwhile is kept, not drawn.
  put(s, 1, 0, "Later");
  EXPECT_EQ(writer.frame(s, 0, 0, 10, 30), "");
  EXPECT_EQ(writer.redraw(25, 80),
            "\x1b[m\x1b[H\x1b[2J\x1b[5;21HTable\n\x1b[5DLater\x1b[5;21H\x1b[?25h");
}

}  // namespace
}  // namespace tavorn
