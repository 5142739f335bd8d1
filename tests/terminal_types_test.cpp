// What differs from one terminal type to the next, end to end on a pseudo-terminal: each type's
// own strings for its keys, typed as the terminal would send them; the question how wide the
// terminal draws a glyph of ambiguous width, answered narrow, wide, late, in pieces or never;
// --ascii.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "terminal/terminal_caps.h"
#include "tests/support/built_program.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

// The string terminfo gives a key on a terminal type.
std::string key_string(const TerminalCaps& caps, std::uint8_t scan) {
  for (const KeySequence& key : caps.keys) {
    if (key.key == PcKey{0, scan}) return key.bytes;
  }
  return {};
}

class OwnKeys : public ::testing::TestWithParam<const char*> {};

// F1 opens the help, Up and Right deal, Down and Left bet for Player 1, each as the terminal type
// sends it; on sun, cons25 and vt52 those are strings no other terminal sends for them.
TEST_P(OwnKeys, FunctionKeyAndArrowsAsTheTerminalSendsThem) {
  const std::optional<TerminalCaps> caps = read_terminfo(GetParam());
  ASSERT_TRUE(caps) << "no terminfo description of " << GetParam();
  const std::string f1 = key_string(*caps, pc::kF1), up = key_string(*caps, pc::kUp),
                    down = key_string(*caps, pc::kDown), left = key_string(*caps, pc::kLeft),
                    right = key_string(*caps, pc::kRight);
  for (const std::string* key : {&f1, &up, &down, &left, &right}) ASSERT_FALSE(key->empty());

  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(),
                     environment({.type = GetParam(), .state = dir.path() / "state"}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu()) << program.output();

  struct Step {
    std::string keys;
    const char* shows;
  };
  const Step steps[] = {
      {up + right, "Winner|plit:"},  // Up from Player 1 to Deal, Right picks it
      {down + left, "Bet Action"},   // Down to Player 1, Left picks it
      {"\x1b", "F1=Help"},           // Esc leaves the Bet Action menu
      {f1, "Faro Help File"},        // F1 in the main menu
      {"\x1b", "F1=Help"},           // Esc leaves the help
      {"\x1b", "quit?"},             // Esc in the main menu
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shows);
    const std::size_t mark = program.output().size();
    program.type(step.keys);
    // A deal may be a split, whose S may stand already from "Soda:": wait for either.
    const std::string shows = step.shows;
    const std::string first = shows.substr(0, shows.find('|'));
    const std::string second =
        shows.find('|') == std::string::npos ? first : shows.substr(shows.find('|') + 1);
    ASSERT_TRUE(program.wait_for([&](const std::string& out) {
      return out.find(first, mark) != std::string::npos ||
             out.find(second, mark) != std::string::npos;
    })) << program.output().substr(mark);
    program.settle(100ms);
  }
  program.type("y");
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

INSTANTIATE_TEST_SUITE_P(Types, OwnKeys,
                         ::testing::Values("sun", "cons25", "vt52", "linux", "screen",
                                           "xterm-256color"),
                         [](const auto& info) { return test_name_of(info.param); });

// A click on Deal deals, unless the table was told to leave the mouse alone: then a report that
// comes anyway (another program left reporting on) does nothing at all, not even ring the bell.
TEST(NoMouse, ReportsThatComeAnywayActOnNothing) {
  struct Case {
    std::vector<std::string> args;
    bool deals;
  };
  const Case cases[] = {{{}, true}, {{"--no-mouse"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deals ? "mouse" : "--no-mouse");
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment({.state = dir.path() / "state"}),
                       25, 80, PtyStart{.args = c.args});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.to_main_menu()) << program.output();
    // Deal is the first item of the menu, one row below the top of the table at row 4, column 20,
    // one column in; both report forms, press and release.
    const std::size_t mark = program.output().size();
    program.type("\x1b[<0;22;6M\x1b[<0;22;6m");
    program.settle(300ms);
    program.type("\x1b[M 6&\x1b[M#6&");
    program.settle(300ms);
    const std::string after = program.output().substr(mark);
    EXPECT_EQ(
        (after.find("Winner") != std::string::npos || after.find("plit:") != std::string::npos),
        c.deals)
        << after;
    EXPECT_EQ(after.find('\a'), std::string::npos) << after;
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, mark));
  }
}

// Whether the output from `mark` on shows a turn dealt: its winner, or a split.
auto dealt_since(std::size_t mark) {
  return [mark](const std::string& out) {
    return out.find("Winner", mark) != std::string::npos ||
           out.find("plit:", mark) != std::string::npos;
  };
}

// From the main menu, up to Deal and `turns` turns dealt, each key once the table has answered the
// one before; `mark` is where the output stood before the first key.
void deal_turns(PtyProgram& program, int turns, std::size_t& mark) {
  mark = program.output().size();
  ASSERT_TRUE(program.answer_to("\x1b[A")) << program.output().substr(mark);
  for (int turn = 0; turn < turns; ++turn)
    ASSERT_TRUE(program.answer_to("\r")) << program.output().substr(mark);
  ASSERT_TRUE(program.wait_for(dealt_since(mark))) << program.output().substr(mark);
  program.settle(200ms);
}

// The bytes a terminal is sent after `mark` that are not ASCII (of a UTF-8 glyph).
std::size_t high_bytes(const std::string& out, std::size_t mark) {
  std::size_t n = 0;
  for (std::size_t i = mark; i < out.size(); ++i) n += static_cast<unsigned char>(out[i]) >= 0x80;
  return n;
}

// Starts the table on an xterm in a UTF-8 locale and takes it to the main menu; `answer` is
// typed as soon as the question of the glyph's width has been asked.
void start_to_main_menu(PtyProgram& program, const std::string& answer) {
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("\x1b[6n")) << program.output();
  program.type(answer);
  ASSERT_TRUE(program.to_main_menu("F1=Help", 200ms)) << program.output();
}

// The answers to the width questions say where the cursor stands after the glyph written at row
// 2, column 1 (counted from 1), and after the line-drawing set's line at row 4: column 2 is one
// cell, column 3 two. The glyph two cells wide redraws the table with glyphs one cell wide:
// xterm's line-drawing set for the frames where its line is one cell (or that is not answered),
// nothing but ASCII where it is two; nothing beyond ASCII either way. An answer is never a key:
// no bell, and the keys typed around it act.
TEST(WidthProbe, AnsweredNarrowWideLateInPiecesOrNever) {
  enum class Drawn { unicode, line_frames, ascii };
  struct Case {
    const char* name;
    std::string at_start;              // typed as soon as the question is asked
    std::vector<std::string> in_menu;  // pieces typed in the main menu, 150 ms apart
    Drawn drawn;
  };
  const Case cases[] = {
      {"narrow", "\x1b[2;2R\x1b[4;2R", {"\x1b[A\r"}, Drawn::unicode},
      {"wide", "\x1b[2;3R\x1b[4;2R", {"\x1b[A\r"}, Drawn::line_frames},
      {"wide, the line not answered", "\x1b[2;3R", {"\x1b[A\r"}, Drawn::line_frames},
      {"wide, the line too", "\x1b[2;3R\x1b[4;3R", {"\x1b[A\r"}, Drawn::ascii},
      {"the line alone wide", "\x1b[2;2R\x1b[4;3R", {"\x1b[A\r"}, Drawn::unicode},
      {"never", "", {"\x1b[A\r"}, Drawn::unicode},
      // Late, between two keys, and in pieces further apart than the Esc delay.
      {"late and in pieces", "", {"\x1b[A\x1b[2", ";", "3R\r"}, Drawn::line_frames},
      {"both late, in pieces", "", {"\x1b[A\x1b[2;3R\x1b[4", ";3", "R\r"}, Drawn::ascii},
      // An answer of another row is another program's (or garbage): not a key either.
      {"another row's", "\x1b[7;3R", {"\x1b[A\r"}, Drawn::unicode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment({.state = dir.path() / "state"}));
    start_to_main_menu(program, c.at_start);
    const std::size_t mark = program.output().size();
    for (const std::string& piece : c.in_menu) {
      program.type(piece);
      std::this_thread::sleep_for(150ms);
    }
    // Up to Deal and Enter: the keys around the answer deal one turn.
    ASSERT_TRUE(program.wait_for(dealt_since(mark))) << program.output().substr(mark);
    program.settle(200ms);
    const std::string& out = program.output();
    EXPECT_EQ(out.find('\a'), std::string::npos) << out;
    // Drawn whole again with xterm's line-drawing set, and after the redraw nothing but ASCII.
    const std::string clear = "\x1b[H\x1b[2J";
    const std::size_t first = out.find(clear), last = out.rfind(clear);
    ASSERT_NE(first, std::string::npos);
    if (c.drawn != Drawn::unicode) {
      ASSERT_NE(last, first) << "not drawn again";
      EXPECT_EQ(high_bytes(out, last), 0u) << out.substr(last);
      EXPECT_EQ(out.find("\x1b(0", last) != std::string::npos, c.drawn == Drawn::line_frames);
    } else {
      EXPECT_EQ(last, first) << "drawn again";
      EXPECT_GT(high_bytes(out, first), 0u);  // the frames in Unicode
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, mark));
  }
}

// The terminal is asked where a tab from the first column of row 3 ends: where the answer is the
// ninth column, as xterm's description has its stops, or never comes, the frames move by tabs;
// where it is another (the stops were set anew), the table is drawn again whole and moves
// without them from then on.
TEST(TabProbe, TabsWhereTheStopsAreWhereTheDescriptionSays) {
  struct Case {
    const char* name;
    std::string answer;  // typed once the question is asked
    bool tabs;
  };
  const Case cases[] = {{"ninth column", "\x1b[3;9R", true},
                        {"never", "", true},
                        {"fifth column", "\x1b[3;5R", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.locale = "C", .state = dir.path() / "state"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("\x1b[3;1H\t\x1b[6n")) << program.output();
    program.type(c.answer);
    ASSERT_TRUE(program.to_main_menu("F1=Help", 200ms)) << program.output();
    // Up to Deal, and three turns dealt: the marks on the cue sheet lie a tab apart and more.
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(deal_turns(program, 3, mark));
    const std::string& out = program.output();
    EXPECT_EQ(out.find('\t', mark) != std::string::npos, c.tabs) << out.substr(mark);
    const std::string clear = "\x1b[H\x1b[2J";
    EXPECT_EQ(out.find(clear) != out.rfind(clear), !c.tabs) << "drawn again whole";
    program.type("\x1b");
    ASSERT_TRUE(program.wait_for_text("quit?", mark)) << program.output().substr(mark);
    program.type("y");
    ASSERT_TRUE(program.finish());
  }
}

// Whether every way back to the saved cursor (rc) in `out` has a save (sc) of its own since the
// one before.
bool each_restore_has_its_save(const std::string& out) {
  bool saved = false;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '\x1b') continue;
    if (out[i + 1] == '7') saved = true;
    if (out[i + 1] == '8') {
      if (!saved) return false;
      saved = false;
    }
  }
  return true;
}

// The terminal is asked whether it goes back to a saved cursor twice after one save (the cursor
// saved at row 5, column 7, then where it stands after two ways back): only where the answer says
// so does the table go back more than once, Deal after Deal to the place an earlier Deal saved;
// where it says once (zutty) or never comes, each way back has a save of its own.
TEST(RestoreProbe, BackTwiceToOneSaveOnlyWhereTheTerminalSaysItGoes) {
  struct Case {
    const char* name;
    std::string answer;  // typed once the question is asked
    bool twice;
  };
  const Case cases[] = {
      {"twice", "\x1b[5;7R", true}, {"once", "\x1b[6;2R", false}, {"never", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.locale = "C", .state = dir.path() / "state"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(
        program.wait_for_text("\x1b"
                              "8\x1b[6n"))
        << program.output();
    program.type(c.answer);
    ASSERT_TRUE(program.to_main_menu("F1=Help", 200ms)) << program.output();
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(deal_turns(program, 4, mark));
    const std::string out = program.output().substr(mark);
    EXPECT_NE(out.find("\x1b"
                       "8"),
              std::string::npos)
        << "never back to a saved place";
    EXPECT_EQ(each_restore_has_its_save(out), !c.twice) << out;
    program.type("\x1b");
    ASSERT_TRUE(program.wait_for_text("quit?", mark)) << program.output().substr(mark);
    program.type("y");
    ASSERT_TRUE(program.finish());
  }
}

// The question is asked only where the answer can matter.
TEST(WidthProbe, NotAskedOutsideUtf8OrWithAscii) {
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    bool asked;
  };
  const Case cases[] = {{"C.UTF-8", {}, true}, {"C", {}, false}, {"C.UTF-8", {"--ascii"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.args.empty() ? "" : " --ascii"));
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.locale = c.locale, .state = dir.path() / "state"}), 25, 80,
                       PtyStart{.args = c.args});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
    program.settle(100ms);
    // The width question writes the up triangle before it asks, the second the set's line.
    EXPECT_EQ(program.output().find("\xe2\x96\xb2\x1b[6n") != std::string::npos, c.asked);
    EXPECT_EQ(program.output().find("\x1b(0q\x1b(B\x1b[6n") != std::string::npos, c.asked);
    program.type("\r\x1b");
    ASSERT_TRUE(program.wait_for_text("quit?")) << program.output();
    program.type("y");
    ASSERT_TRUE(program.finish());
  }
}

// Whether every cell of a pane holds a printable ASCII character (or nothing).
bool only_printable_ascii(const std::string& screen) {
  for (char c : screen) {
    if (c != '\n' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// With --ascii every cell of every screen of the table is printable ASCII: the welcome, the menus,
// stakes and the outcome of a deal on the grid, the bet list, the help and the symbol legend,
// which shows the symbols as the grid draws them.
TEST(Ascii, EveryCellOfTheTableIsPrintableAscii) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25,
                "XDG_STATE_HOME=" + shell_quoted((dir.path() / "state").string()) + " " +
                    shell_quoted(kBinary) + " --ascii");
  ASSERT_TRUE(pane.wait_for_text("shuffling")) << pane.screen();
  struct Step {
    const char* keys;   // by tmux's names
    const char* shows;  // what the pane then shows; nothing: a dealt turn
  };
  const Step steps[] = {
      {"Enter", "F1=Help"},             // the main menu
      {"Enter", "Bet Action"},          // Player 1
      {"Enter", "Normal"},              // Normal Bets: the rank picker
      {"Enter", "Bet Action"},          // a stake on the Ace
      {"Down Enter", "Copper"},         // Coppered Bets
      {"Down Enter", "Bet Action"},     // a coppered stake on the 2
      {"Escape", "F1=Help"},            // done betting
      {"Up Enter", nullptr},            // Deal: a turn's winner or a split
      {"End Up Enter", "Player Bets"},  // Bet Amts
      {"Escape", "arred"},              // the barred bets
      {"Escape", "F1=Help"},
      {"F1", "Faro Help File"},
      {"Escape", "F1=Help"},
      {"End Up Up Up Enter", "Faro Display Symbols"},
      {"PgDn Down Down Down Down Down", "@1"},  // the coppered face is @
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.keys) + " -> " + (step.shows ? step.shows : "a turn"));
    pane.keys(step.keys);
    ASSERT_TRUE(step.shows ? pane.wait_for_text(step.shows) : pane.wait_for_turn())
        << pane.screen();
    std::this_thread::sleep_for(200ms);
    const std::string screen = pane.screen();
    EXPECT_TRUE(only_printable_ascii(screen)) << screen;
  }
}

// The rows of text a VT52 shows after `bytes`, on a screen of 25 x 80: its cursor moves (ESC Y
// and the single steps, tabs every eight columns), the clear, and the line-drawing set's shifts,
// which leave the letters in place. Anything else the table would not send to it.
std::vector<std::string> vt52_screen(const std::string& bytes) {
  constexpr int kRows = 25, kCols = 80;
  std::vector<std::string> rows(kRows, std::string(kCols, ' '));
  int row = 0, col = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\x1b' && i + 1 < bytes.size()) {
      const char what = bytes[++i];
      if (what == 'Y' && i + 2 < bytes.size()) {
        row = bytes[i + 1] - ' ';
        col = bytes[i + 2] - ' ';
        i += 2;
      } else if (what == 'A' || what == 'I') {
        row = std::max(row - 1, 0);
      } else if (what == 'B') {
        row = std::min(row + 1, kRows - 1);
      } else if (what == 'C') {
        col = std::min(col + 1, kCols - 1);
      } else if (what == 'D') {
        col = std::max(col - 1, 0);
      } else if (what == 'H') {
        row = col = 0;
      } else if (what == 'J') {
        for (int r = row; r < kRows; ++r) {
          for (int c = r == row ? col : 0; c < kCols; ++c) rows[r][c] = ' ';
        }
      }
    } else if (b == '\r') {
      col = 0;
    } else if (b == '\n') {
      row = std::min(row + 1, kRows - 1);
    } else if (b == '\b') {
      col = std::max(col - 1, 0);
    } else if (b == '\t') {
      col = std::min((col / 8 + 1) * 8, kCols - 1);
    } else if (b >= ' ' && b < 0x7f) {
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = b;
      col = std::min(col + 1, kCols - 1);
    }
  }
  return rows;
}

bool vt52_shows(const std::string& bytes, const std::string& text) {
  for (const std::string& row : vt52_screen(bytes)) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// A VT52 shows neither colour, reverse video nor bold: > and < beside the highlighted item show
// it, in the main menu, the Bet Action menu and the rank picker, and move with it.
TEST(Vt52, TheHighlightIsMarkedBesideTheItem) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(),
                     environment({.type = "vt52", .locale = "C", .state = dir.path() / "state"}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
  program.settle(100ms);
  struct Step {
    std::string keys;  // as a VT52 sends them
    const char* shows;
  };
  const Step steps[] = {
      {"\r", ">Player 1<"},  // the main menu
      {"\x1b"
       "B",
       ">Player 2<"},  // Down
      {"\x1b"
       "A",
       ">Player 1<"},             // Up
      {"\r", ">Normal Bets  <"},  // the Bet Action menu
      {"\x1b"
       "B",
       ">Coppered Bets<"},  // Down
      {"\x1b"
       "A\r",
       "> Ace     <"},  // the rank picker, on the Ace
      {"\x1b"
       "B",
       ">  2      <"},  // Down
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shows);
    program.type(step.keys);
    ASSERT_TRUE(program.wait_for([&](const std::string& out) {
      return vt52_shows(out, step.shows);
    })) << program.output();
    program.settle(100ms);
  }
}

}  // namespace
}  // namespace tavorn
