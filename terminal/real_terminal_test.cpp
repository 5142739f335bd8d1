#include "terminal/real_terminal.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

TerminalInput mouse(MouseReport::Button button, bool press, bool motion, int row, int col) {
  return TerminalInput{PcKey{0, pc::kMouse}, MouseReport{button, press, motion, row, col}};
}

TEST(RealTerminal, ClicksAndWheelTurnsReachTheTableInItsOwnCells) {
  using B = MouseReport::Button;
  using E = MouseEvent::Button;
  struct Case {
    TerminalInput input;
    std::optional<PcKey> key;
  };
  // The table's corner at row 4, column 20 of the terminal.
  const Case cases[] = {
      {mouse(B::left, true, false, 6, 21), PcKey{0, pc::kMouse, {E::left, 2, 1}}},
      {mouse(B::right, true, false, 4, 20), PcKey{0, pc::kMouse, {E::right, 0, 0}}},
      {mouse(B::wheel_up, true, false, 10, 30), PcKey{0, pc::kMouse, {E::wheel_up, 6, 10}}},
      {mouse(B::wheel_down, true, false, 10, 30), PcKey{0, pc::kMouse, {E::wheel_down, 6, 10}}},
      // Beside the table: a row or column outside it, for the table to ignore.
      {mouse(B::left, true, false, 0, 0), PcKey{0, pc::kMouse, {E::left, -4, -20}}},
      // Releases, where a click acts; the older report form does not name the button.
      {mouse(B::left, false, false, 6, 21), PcKey{0, pc::kMouse, {E::left, 2, 1, true}}},
      {mouse(B::right, false, false, 4, 20), PcKey{0, pc::kMouse, {E::right, 0, 0, true}}},
      {mouse(B::other, false, false, 6, 21), PcKey{0, pc::kMouse, {E::none, 2, 1, true}}},
      // The wheel turns once a notch: what some terminals report as its release is nothing.
      {mouse(B::wheel_up, false, false, 10, 30), std::nullopt},
      {mouse(B::left, true, true, 6, 21), std::nullopt},  // a drag
      {mouse(B::middle, true, false, 6, 21), std::nullopt},
      {mouse(B::middle, false, false, 6, 21), std::nullopt},
      {mouse(B::other, true, false, 6, 21), std::nullopt},
      {TerminalInput{PcKey{pc::kEnter, 0}, std::nullopt}, PcKey{pc::kEnter, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(table_key(c.input, 4, 20), c.key);
}

TEST(RealTerminal, MouseReportingWhereTheTerminalCanReport) {
  TerminalCaps caps;
  EXPECT_TRUE(reports_mouse(caps, "xterm-256color"));
  EXPECT_TRUE(reports_mouse(caps, "tmux-256color"));
  EXPECT_TRUE(reports_mouse(caps, "screen"));
  EXPECT_TRUE(reports_mouse(caps, "rxvt-unicode"));
  EXPECT_FALSE(reports_mouse(caps, "vt100"));
  caps.kmous = "\x1b[M";  // terminfo names a mouse key
  EXPECT_TRUE(reports_mouse(caps, "linux"));
  TerminalCaps with_xm;
  with_xm.xm = "\x1b[?1000%?%p1%{1}%=%th%el%;";  // or says how to turn reports on
  EXPECT_TRUE(reports_mouse(with_xm, "made-up"));
}

// UTF-8 is read off the locale's name, whether or not the locale is installed here; the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty decides.
TEST(RealTerminal, Utf8ComesFromTheLocaleTheEnvironmentNames) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {nullptr, nullptr, "en_US.utf8", true},
      {"", "de_DE.UTF-8@euro", nullptr, true},
      {nullptr, "UTF-8", nullptr, true},
      {nullptr, nullptr, "xx_YY.Utf_8", true},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "ru_RU.utf8x", false},
      {"", "", "", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") +
                 " " + (c.lang ? c.lang : "-"));
    EXPECT_EQ(utf8_locale(c.lc_all, c.lc_ctype, c.lang), c.utf8);
  }
}

// Bracketed paste is asked for only where the terminal has it: as its terminfo entry says, or
// as the xterm families do; never on a console or a plain VT100, where the mode means nothing.
TEST(RealTerminal, BracketedPasteWhereTheTerminalHasIt) {
  struct Case {
    const char* type;
    bool has;
  };
  const Case cases[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"screen", true},
                        {"rxvt-unicode", true},   {"linux", false},        {"vt100", false},
                        {"vt52", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::optional<TerminalCaps> caps = read_terminfo(c.type);
    if (!caps) continue;  // not in this machine's terminfo
    const auto modes = paste_modes(*caps, c.type);
    ASSERT_EQ(modes.has_value(), c.has);
    if (modes) {
      EXPECT_EQ(modes->first, "\x1b[?2004h");
      EXPECT_EQ(modes->second, "\x1b[?2004l");
    }
  }
  // An entry's own strings come first.
  TerminalCaps own;
  own.be = "BE";
  own.bd = "BD";
  EXPECT_EQ(paste_modes(own, "made-up"), std::pair(std::string("BE"), std::string("BD")));
}

// The width question: the up triangle at row 2, column 1 (counted from 1), then u7; the ANSI
// question where the entry lacks u7 but moves the cursor the ANSI way; none on a VT52.
TEST(RealTerminal, TheWidthQuestionAsEachTypeTakesIt) {
  const std::pair<const char*, std::string> cases[] = {
      {"xterm-256color", "\x1b[2;1H\xe2\x96\xb2\x1b[6n"},
      {"linux", "\x1b[2;1H\xe2\x96\xb2\x1b[6n"},
      {"sun", "\x1b[2;1H\xe2\x96\xb2\x1b[6n"},  // no u7
      {"vt52", ""},
  };
  for (const auto& [type, probe] : cases) {
    const std::optional<TerminalCaps> caps = read_terminfo(type);
    ASSERT_TRUE(caps) << type;
    EXPECT_EQ(width_probe(*caps), probe) << type;
  }
}

// The line-drawing set's question: its horizontal line at row 4, column 1 (counted from 1), between
// the entry's switches, with enacs first where the entry has one; none where the entry says the
// set is not there in UTF-8 (linux, screen) or has no switch, nor where the cursor cannot be
// asked about.
TEST(RealTerminal, TheLineDrawingQuestionWhereTheFramesWouldUseTheSet) {
  struct Case {
    const char* type;
    std::string probe;
  };
  const Case cases[] = {
      {.type = "xterm-256color", .probe = "\x1b[4;1H\x1b(0q\x1b(B\x1b[6n"},
      {.type = "vt100", .probe = "\x1b[4;1H\x1b(B\x1b)0\x0eq\x0f\x1b[6n"},
      {.type = "linux", .probe = ""},
      {.type = "screen", .probe = ""},
      {.type = "sun", .probe = ""},
      {.type = "vt52", .probe = ""},
  };
  for (const Case& c : cases) {
    const std::optional<TerminalCaps> caps = read_terminfo(c.type);
    ASSERT_TRUE(caps) << c.type;
    EXPECT_EQ(line_width_probe(*caps), c.probe) << c.type;
  }
}

// The question whether a saved cursor is gone back to twice: saved at row 5, column 7 (counted
// from 1), moved to the top, back, moved to row 6, column 2, back again, then u7; none where the
// entry cannot save the cursor (sun, a VT52).
TEST(RealTerminal, TheQuestionWhetherTheTerminalGoesBackTwice) {
  struct Case {
    const char* type;
    std::string probe;
  };
  const Case cases[] = {
      {.type = "xterm-256color",
       .probe = "\x1b[5;7H\x1b"
                "7\x1b[1;1H\x1b"
                "8\x1b[6;2H\x1b"
                "8\x1b[6n"},
      {.type = "linux",
       .probe = "\x1b[5;7H\x1b"
                "7\x1b[1;1H\x1b"
                "8\x1b[6;2H\x1b"
                "8\x1b[6n"},
      {.type = "sun", .probe = ""},
      {.type = "vt52", .probe = ""},
  };
  for (const Case& c : cases) {
    const std::optional<TerminalCaps> caps = read_terminfo(c.type);
    ASSERT_TRUE(caps) << c.type;
    EXPECT_EQ(restore_probe(*caps), c.probe) << c.type;
  }
}

}  // namespace
}  // namespace tavorn
