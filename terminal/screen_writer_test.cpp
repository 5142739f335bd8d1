#include "terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "terminal/cp437.h"
#include "tests/support/model_terminal.h"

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
  caps.ri = "\x1bM";
  caps.sc =
      "\x1b"
      "7";
  caps.rc =
      "\x1b"
      "8";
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

// The same with tab stops every eight columns, as xterm starts with them.
TerminalCaps tab_terminal() {
  TerminalCaps caps = ansi_terminal();
  caps.ht = "\t";
  caps.cbt = "\x1b[Z";
  caps.tab_width = 8;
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
  // Moving back: nothing to set before the first item, black on grey still being set; the
  // cursor saved where it stands and brought back there (sc, rc), and the reverse index up a
  // row.
  put(s, 2, 1, "Player 1", 112);
  put(s, 3, 1, "Player 2", 15);
  EXPECT_EQ(writer.frame(s, 2, 1, 25, 80),
            "\x1b"
            "7\x1bMPlayer 1\x1b"
            "8\x1b[1;37;40mPlayer 2\x1bM\x1b[8D");
}

// A frame of few changed rows goes in the order that sends least: after a move down, the
// terminal has the highlight's colours, so the next move down draws the new item first and
// needs no colour set for it; the cursor, saved before, is brought back to the old one.
TEST(ScreenWriter, FewChangedRowsGoInTheOrderThatSendsLeast) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::eight);
  Screen s = blank_screen();
  const int kItems = 4;
  auto highlight = [&](int on) {
    for (int i = 0; i < kItems; ++i)
      put(s, 2 + i, 1, "Player " + std::to_string(i + 1), i == on ? 112 : 15);
  };
  highlight(0);
  writer.frame(s, 2, 1, 25, 80);
  highlight(1);
  EXPECT_EQ(writer.frame(s, 3, 1, 25, 80), "\x1b[1mPlayer 1\n\x1b[8D\x1b[22;30;47mPlayer 2\x1b[8D");
  highlight(2);
  EXPECT_EQ(writer.frame(s, 4, 1, 25, 80),
            "\x1b"
            "7\nPlayer 3\x1b"
            "8\x1b[1;37;40mPlayer 2\n\x1b[8D");
  // Top to bottom again, now that bright white is set.
  highlight(3);
  EXPECT_EQ(writer.frame(s, 5, 1, 25, 80), "Player 3\n\x1b[8D\x1b[22;30;47mPlayer 4\x1b[8D");
}

// Changes scattered over the table, as a Deal makes them (the marks on the grid and on the cue
// sheet, the winner's and the loser's cards), go in the order that reaches them cheapest, not
// row by row: the blanks before B and E sent again rather than jumped, and C, far along row 9,
// last, up a row from D below it.
TEST(ScreenWriter, ScatteredChangesGoInTheCheapestOrder) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, 1, 1, 25, 80);
  put(s, 2, 15, "A");
  put(s, 9, 20, "B");
  put(s, 9, 36, "C");
  put(s, 10, 36, "D");
  put(s, 10, 24, "E");
  EXPECT_EQ(writer.frame(s, 1, 1, 25, 80),
            "\x1b"
            "7\n\x1b[14CA\x1b[7B    B\n   E\x1b[11CD\x1bM\bC\x1b"
            "8");
}

// Deal after Deal changes cells far from a highlight that stays put: the place the first frame
// saved is still the terminal's, so the next frames go back there by rc alone. Only what the
// writer itself sent is trusted: after the terminal has been drawn again, or forgotten, a frame
// saves the place anew before going back to it.
// A frame that goes back to where the cursor stood saves the place in that frame: one restore for
// each save, since some terminals go back only once after a save. On a terminal known to go back
// as often as asked, the place saved by an earlier frame is the way back while it holds.
TEST(ScreenWriter, TheCursorSavedByAnEarlierFrameIsTheWayBackWhereTheTerminalGoesBackOften) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  writer.set_restores_many(true);
  Screen s = blank_screen();
  writer.frame(s, 1, 1, 25, 80);
  put(s, 12, 30, "A");
  EXPECT_EQ(writer.frame(s, 1, 1, 25, 80),
            "\x1b"
            "7\x1b[17;51HA\x1b"
            "8");
  put(s, 12, 30, "B");
  EXPECT_EQ(writer.frame(s, 1, 1, 25, 80),
            "\x1b[17;51HB\x1b"
            "8");
  put(s, 13, 31, "C");
  EXPECT_EQ(writer.frame(s, 1, 1, 25, 80),
            "\x1b[18;52HC\x1b"
            "8");
}

TEST(ScreenWriter, EachWayBackToTheSavedPlaceHasASaveOfItsOwn) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, 1, 1, 25, 80);
  for (const char* glyph : {"A", "B", "C"}) {
    SCOPED_TRACE(glyph);
    put(s, 12, 30, glyph);
    EXPECT_EQ(writer.frame(s, 1, 1, 25, 80), std::string("\x1b"
                                                         "7\x1b[17;51H") +
                                                 glyph +
                                                 "\x1b"
                                                 "8");
  }
  // Elsewhere the saved place is no way back: the cursor is moved there.
  put(s, 12, 30, "D");
  EXPECT_EQ(writer.frame(s, 12, 29, 25, 80), "\x1b[17;51HD\b\b");

  for (const bool redrawn : {false, true}) {
    SCOPED_TRACE(redrawn);
    ScreenWriter other(ansi_terminal(), true, ColourMode::none);
    Screen t = blank_screen();
    other.frame(t, 1, 1, 25, 80);
    put(t, 12, 30, "A");
    other.frame(t, 1, 1, 25, 80);
    if (redrawn) {
      other.redraw(25, 80);
    } else {
      other.forget();
      other.frame(t, 1, 1, 25, 80);
    }
    put(t, 12, 30, "B");
    EXPECT_EQ(other.frame(t, 1, 1, 25, 80),
              "\x1b"
              "7\x1b[17;51HB\x1b"
              "8");
  }
}

// A window closed over the table uncovers its sides in one colour and what lay between them in
// another: the sides in the grey the terminal has, each down its column, and the bright white
// set once for the rest.
TEST(ScreenWriter, AWindowsSidesGoDownTheirColumns) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::eight);
  Screen s = blank_screen();
  writer.frame(s, 0, 1, 25, 80);
  for (int r = 1; r <= 12; ++r) {
    put(s, r, 0, "\xB3", 7);
    put(s, r, 1, "Item " + std::to_string(r % 10), 15);
    put(s, r, 9, "\xB3", 7);
  }
  const std::string out = writer.frame(s, 0, 1, 25, 80);
  const std::string side = "\u2502\n\b\u2502\n\b\u2502\n\b\u2502";
  EXPECT_NE(out.find(side), std::string::npos) << out;
  EXPECT_NE(out.find(side, out.find(side) + side.size()), std::string::npos) << out;
  int colours_set = 0;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    colours_set += end != std::string::npos && out[end] == 'm';
  }
  EXPECT_EQ(colours_set, 1) << out;
}

// Each case: the cursor left at (from_row, from_col) of the table, one cell changed at (row,
// col): the bytes that reach it.
struct MoveCase {
  const char* what;
  int from_row, from_col, row, col;
  const char* move;
  bool tabs = false;  // the terminal has tab stops every eight columns
};

class ScreenWriterMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ScreenWriterMoves, TheShortestWayToTheNextChangedCell) {
  const MoveCase& c = GetParam();
  ScreenWriter writer(c.tabs ? tab_terminal() : ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, c.from_row, c.from_col, 25, 80);
  s[c.row][c.col] = Cell{'X', 7};
  std::string out = writer.frame(s, c.from_row, c.from_col, 25, 80);
  // The cursor's place may be saved first, for the way back.
  if (out.rfind("\x1b"
                "7",
                0) == 0)
    out.erase(0, 2);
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
                      MoveCase{"up one by the reverse index", 5, 10, 4, 8, "\x1bM\b\b"},
                      MoveCase{"far up and across", 15, 0, 0, 30, "\x1b[5;51H"},
                      // Down a row, then the blanks before the cell on that row sent again.
                      MoveCase{"down and the blanks sent again", 5, 1, 6, 3, "\n  "},
                      // The table stands at column 20: tab stops at 24, 32, 40 and 48.
                      MoveCase{"by tabs", 5, 1, 5, 20, "\t\t\t", true},
                      MoveCase{"by tabs and the blanks sent again", 5, 1, 5, 22, "\t\t\t  ", true},
                      MoveCase{"back by a tab", 5, 33, 5, 28, "\x1b[Z", true},
                      MoveCase{"a carriage return and tabs", 5, 30, 5, 4, "\r\t\t\t", true},
                      MoveCase{"down and across by tabs", 5, 1, 6, 28, "\n\t\t\t\t", true}),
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
  // The way back is the cursor's place saved before.
  EXPECT_EQ(writer.frame(s, 3, 10, 16, 40),
            "\x1b"
            "7\n\rX\x1b"
            "8");
}

TEST(ScreenWriter, AfterTheLastColumnTheCursorIsPlacedAnew) {
  ScreenWriter writer(ansi_terminal(), true, ColourMode::none);
  Screen s = blank_screen();
  writer.frame(s, 0, 0, 16, 40);
  s[0][39] = Cell{'X', 7};
  s[1][0] = Cell{'Y', 7};
  // The terminal waits to wrap after the last column: only an absolute move is sure, or the way
  // back to the place saved before (rc) and on from there.
  EXPECT_EQ(writer.frame(s, 1, 1, 16, 40),
            "\x1b"
            "7\x1b[39CX\x1b"
            "8\nY");
  TerminalCaps no_save = ansi_terminal();
  no_save.sc.clear();
  no_save.rc.clear();
  ScreenWriter plain(no_save, true, ColourMode::none);
  Screen t = blank_screen();
  plain.frame(t, 0, 0, 16, 40);
  t[0][39] = Cell{'X', 7};
  t[1][0] = Cell{'Y', 7};
  EXPECT_EQ(plain.frame(t, 1, 1, 16, 40), "\x1b[39CX\x1b[2;1HY");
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

// The glyphs of one frame in each set: two lines, A, the face, the up triangle, one-half, the
// bullet and plus-minus. One cell wide, only the lines go through the line-drawing set, where the
// terminal keeps it in UTF-8 (the set's bullet and plus-minus are boxes in some fonts), and every
// other glyph is ASCII, as it is without UTF-8; in ASCII nothing else is sent.
TEST(ScreenWriter, EachGlyphSet) {
  Screen s = blank_screen();
  put(s, 0, 0,
      "\xC4\xC4"
      "A\x01\x1E\xAB\x07\xF1");
  TerminalCaps xterm = ansi_terminal();
  xterm.acsc = "qqxx~~gg";
  xterm.smacs = "\x1b(0";
  xterm.rmacs = "\x1b(B";
  TerminalCaps no_acs_in_utf8 = xterm;  // as the Linux console and screen are described
  no_acs_in_utf8.acs_not_in_utf8 = true;
  TerminalCaps raw_acs = xterm;  // a set of bytes above ASCII, without a switch
  raw_acs.acsc = "q\xC4";
  raw_acs.smacs.clear();
  raw_acs.rmacs.clear();
  struct Case {
    const char* name;
    TerminalCaps caps;
    Glyphs glyphs;
    std::string drawn;
  };
  const Case cases[] = {
      {"unicode", xterm, Glyphs::unicode, "\u2500\u2500A\u263A\u25B2\u00BD\u2022\u00B1"},
      {"one cell", xterm, Glyphs::one_cell, "\x1b(0qq\x1b(BAo^%.+"},
      {"one cell, no set in UTF-8", no_acs_in_utf8, Glyphs::one_cell, "--Ao^%.+"},
      {"one cell, a set above ASCII", raw_acs, Glyphs::one_cell, "--Ao^%.+"},
      {"line drawing", xterm, Glyphs::line_drawing, "\x1b(0qq\x1b(BAo^%.+"},
      {"ascii", xterm, Glyphs::ascii, "--Ao^%.+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWriter writer(c.caps, true, ColourMode::none);
    writer.set_glyphs(c.glyphs);
    const std::string out = writer.frame(s, 0, 0, 25, 80);
    EXPECT_NE(out.find("\x1b[5;21H" + c.drawn), std::string::npos) << out;
    if (c.glyphs != Glyphs::unicode) {  // nothing beyond ASCII
      EXPECT_EQ(std::count_if(out.begin(), out.end(),
                              [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }),
                0);
    }
    // A set changed later draws the next frame whole in it.
    writer.set_glyphs(Glyphs::ascii);
    const std::string again = writer.frame(s, 0, 0, 25, 80);
    EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos) << again;
    EXPECT_NE(again.find("--Ao^%.+"), std::string::npos) << again;
  }
}

// A terminal that shows neither colour, reverse video nor bold gets the highlight as characters
// beside it; one that shows any of them gets none, and neither does one given colours off.
TEST(ScreenWriter, TheHighlightMarkedWhereNoAttributeShowsIt) {
  Screen s = blank_screen();
  put(s, 3, 0, "|Deal    |", 15);
  put(s, 3, 1, "Deal    ", 112);  // the highlight: black on grey
  put(s, 4, 0, "|Player 1|", 15);
  TerminalCaps plain = ansi_terminal();
  plain.rev.clear();
  plain.bold.clear();
  plain.setaf.clear();
  plain.setab.clear();
  plain.colours = 0;
  plain.sgr0.clear();  // as a VT52, which has nothing to reset
  TerminalCaps bold_only = plain;
  bold_only.bold = "\x1b[1m";
  struct Case {
    const char* name;
    TerminalCaps caps;
    bool marked;
  };
  const Case cases[] = {{"no attributes", plain, true},
                        {"bold", bold_only, false},
                        {"reverse video", ansi_terminal(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWriter writer(c.caps, false, colour_mode(c.caps, false));
    EXPECT_EQ(writer.marks_highlight(), c.marked);
    std::string out = writer.frame(s, 3, 1, 25, 80);
    EXPECT_EQ(out.find(">Deal    <") != std::string::npos, c.marked) << out;
    // The highlight moves down a row: the marks go with it, and the frame comes back.
    Screen next = s;
    put(next, 3, 1, "Deal    ", 15);
    put(next, 4, 1, "Player 1", 112);
    out = writer.frame(next, 4, 1, 25, 80);
    EXPECT_EQ(out.find(">Player 1<") != std::string::npos, c.marked) << out;
    EXPECT_EQ(out.find('|') != std::string::npos, c.marked) << out;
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
            "\x1b[m\x1b[H\x1b[2J\x1b[5;21HTable\n\x1b[5DLater\x1bM\x1b[5D\x1b[?25h");
}

// How a frame's cell looks on the model terminal: its glyph (a line-drawing letter where the
// terminal has the glyph in its set, the ASCII look-alike otherwise) and its attributes.
ModelTerminal::Look expected_look(const Cell& cell, bool utf8, ColourMode mode) {
  const CellStyle style = cell_style(cell.attr, mode);
  if (utf8) return {cp437_to_unicode(cell.ch), style};
  const AsciiGlyph g = cp437_to_ascii(cell.ch);
  // The set the test's terminal has: the horizontal and vertical lines, the top left corner.
  if (g.line == LineGlyph::hline) return {ModelTerminal::kLineDrawing + U'q', style};
  if (g.line == LineGlyph::vline) return {ModelTerminal::kLineDrawing + U'x', style};
  if (g.line == LineGlyph::ulcorner) return {ModelTerminal::kLineDrawing + U'l', style};
  return {static_cast<char32_t>(g.ascii), style};
}

struct ModelCase {
  const char* what;
  bool utf8;
  ColourMode mode;
  bool colours;        // the terminal has colours; without, attributes are turned off by a reset
  bool restores_once;  // the terminal goes back to a saved place only once after a save
};

class ScreenWriterOnAModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ScreenWriterOnAModel, WhatItSendsBuildsUpEachFrameOnTheTerminal) {
  const ModelCase& m = GetParam();
  TerminalCaps caps = tab_terminal();
  caps.acsc = "qqxxll";
  caps.smacs = "\x1b(0";
  caps.rmacs = "\x1b(B";
  caps.sgr0 = "\x1b(B\x1b[m";
  if (!m.colours) {
    caps.setaf.clear();
    caps.setab.clear();
    caps.colours = 0;
  }
  const std::uint8_t glyphs[] = {' ', 'A', 'z', 0xC4, 0xB3, 0xDA, 0xC0, 0x03, 0x06, 0xFE};
  const std::uint8_t attrs[] = {7, 15, 112, 0x1E, 0x70, 0x4F};
  const std::pair<int, int> sizes[] = {{25, 80}, {16, 40}, {30, 100}, {17, 41}, {10, 30}};
  ScreenWriter writer(caps, m.utf8, m.mode);
  writer.set_restores_many(!m.restores_once);
  ModelTerminal terminal(25, 80, ModelTerminal::Options{.restores_once = m.restores_once});
  Screen s = blank_screen();
  unsigned seed = 2024;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int rows = 25, cols = 80;
  int cursor_row = 0, cursor_col = 0;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // Runs of cells changed here and there, as windows and highlights change them; now and then
    // many rows at once, as a window closing over the table changes them.
    for (unsigned runs = next(8) == 0 ? 8 + next(12) : next(4); runs > 0; --runs) {
      const int row = static_cast<int>(next(kTableRows));
      const int col = static_cast<int>(next(kTableCols));
      const std::uint8_t attr = attrs[next(std::size(attrs))];
      for (int c = col, end = std::min(kTableCols, col + 1 + static_cast<int>(next(12))); c < end;
           ++c) {
        s[row][c] = Cell{glyphs[next(std::size(glyphs))], attr};
      }
    }
    std::string bytes;
    if (next(25) == 0) {
      std::tie(rows, cols) = sizes[next(std::size(sizes))];
      terminal.resize(rows, cols);  // the terminal as a resize leaves it: nothing known
      bytes = writer.redraw(rows, cols);
    }
    // The cursor often stays where it was, as a highlight does over a Deal: the way back is then
    // the place an earlier frame saved.
    if (next(2) == 0) {
      cursor_row = static_cast<int>(next(kTableRows));
      cursor_col = static_cast<int>(next(kTableCols));
    }
    bytes += writer.frame(s, cursor_row, cursor_col, rows, cols);
    terminal.feed(bytes);
    if (!table_place(rows, cols)) continue;
    const int top = (rows - kTableRows) / 2, left = (cols - kTableCols) / 2;
    for (int r = 0; r < kTableRows; ++r) {
      for (int c = 0; c < kTableCols; ++c) {
        ASSERT_EQ(terminal.at(top + r, left + c), expected_look(s[r][c], m.utf8, m.mode))
            << "cell " << r << "," << c;
      }
    }
    ASSERT_EQ(terminal.row(), top + cursor_row);
    ASSERT_EQ(terminal.col(), left + cursor_col);
    ASSERT_FALSE(terminal.strayed());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScreenWriterOnAModel,
    ::testing::Values(
        ModelCase{"utf8_eight_colours", true, ColourMode::eight, true, false},
        ModelCase{"line_drawing_eight_colours", false, ColourMode::eight, true, false},
        ModelCase{"utf8_no_colour_terminal", true, ColourMode::none, false, false},
        ModelCase{"line_drawing_no_colour", false, ColourMode::none, false, false},
        ModelCase{"no_color_on_a_colour_terminal", false, ColourMode::none, true, false},
        ModelCase{"utf8_restoring_once", true, ColourMode::eight, true, true},
        ModelCase{"line_drawing_restoring_once", false, ColourMode::none, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tavorn
