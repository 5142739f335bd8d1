// The real program on a pseudo-terminal whose other end is a model terminal: the model reads what
// the table sends, answers its questions from its own state, and is compared cell for cell.
// Terminals that draw glyphs of ambiguous width two cells wide, and the line-drawing set with
// them, must show the table as a terminal that draws them one cell wide does, from the welcome
// on; a terminal that goes back to a saved cursor only once after each save must show every
// screen as a redraw with Ctrl-L does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "tests/support/built_program.h"
#include "tests/support/model_terminal.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

constexpr int kRows = 25, kCols = 80;

// The table on a pseudo-terminal and the model terminal on its other end.
class ModelSession {
 public:
  ModelSession(const ScratchDir& dir, const std::string& name, ModelTerminal::Options options,
               const std::string& type = "xterm-256color", const std::string& locale = "C.UTF-8")
      : model_(kRows, kCols, options),
        program_(kBinary, dir.path().string(),
                 environment({.type = type, .locale = locale, .state = dir.path() / name}), kRows,
                 kCols, PtyStart{.args = {"--seed=5", "--no-mouse"}}) {}

  bool started() const { return program_.started(); }
  bool wait_for_text(const std::string& text) { return program_.wait_for_text(text); }
  // Types keys, then takes what the table sends into the model until it has been quiet a while,
  // typing the model's answers to the table's questions as they come.
  void type(const std::string& keys) {
    program_.type(keys);
    settle();
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      program_.settle(150ms);
      const std::string& out = program_.output();
      model_.feed(out.substr(fed_));
      fed_ = out.size();
      const std::string answers = model_.take_answers();
      if (answers.empty()) return;
      program_.type(answers);
    }
  }
  const ModelTerminal& model() const { return model_; }
  PtyProgram& program() { return program_; }

 private:
  ModelTerminal model_;
  PtyProgram program_;
  std::size_t fed_ = 0;
};

// The letter of the VT100 line-drawing set for a frame's glyph, written out here.
char line_letter(LineGlyph glyph) {
  constexpr struct {
    LineGlyph glyph;
    char letter;
  } kLetters[] = {
      {LineGlyph::hline, 'q'},    {LineGlyph::vline, 'x'},    {LineGlyph::ulcorner, 'l'},
      {LineGlyph::urcorner, 'k'}, {LineGlyph::llcorner, 'm'}, {LineGlyph::lrcorner, 'j'},
      {LineGlyph::ltee, 't'},     {LineGlyph::rtee, 'u'},     {LineGlyph::ttee, 'w'},
      {LineGlyph::btee, 'v'},     {LineGlyph::plus, 'n'}};
  for (const auto& l : kLetters) {
    if (l.glyph == glyph) return l.letter;
  }
  return 0;
}

// What a cell a narrow terminal shows as `narrow` must look like on the wide one: the same
// attributes, and the glyph's line-drawing letter (where the frames are drawn from the set) or
// its ASCII look-alike.
ModelTerminal::Look fallback_of(const ModelTerminal::Look& narrow, bool line_frames) {
  ModelTerminal::Look want = narrow;
  if (narrow.glyph < 0x80) return want;
  for (int b = 0; b < 256; ++b) {
    if (cp437_to_unicode(static_cast<std::uint8_t>(b)) != narrow.glyph) continue;
    const AsciiGlyph g = cp437_to_ascii(static_cast<std::uint8_t>(b));
    const char letter = line_frames ? line_letter(g.line) : 0;
    want.glyph = letter != 0 ? ModelTerminal::kLineDrawing + static_cast<unsigned char>(letter)
                             : static_cast<unsigned char>(g.ascii);
    return want;
  }
  ADD_FAILURE() << "a glyph outside code page 437: " << static_cast<std::uint32_t>(narrow.glyph);
  return want;
}

// The screens of a short game, by keys every terminal type sends alike (the arrows in either of
// their forms, ? for F1, d for the main menu's Deal): the welcome (no keys), the main menu,
// Player 1's Bet Action menu, the rank picker, a stake on the Ace, the main menu again, a Deal,
// the help, Symbols, the bet lists.
struct Step {
  const char* what;
  std::string keys;
  const char* shows;  // a text the screen then shows, or texts of which it shows one (a|b)
};
const Step kSteps[] = {
    {"the welcome", "", "shuffling"},
    {"the main menu", "\r", "F1=Help"},
    {"Bet Action", "\r", "Bet Action"},
    {"the rank picker", "\r", "Normal"},
    {"a stake on the Ace", "\r", "Bet Action"},
    {"the main menu again", "\x1b", "F1=Help"},
    {"a Deal", "d\r", "Winner|Split"},
    {"another Deal", "\r", "Winner|Split"},
    {"the help", "?", "Faro Help File"},
    {"the help closed", "\x1b", "F1=Help"},
    {"Symbols", "d\x1b[A\x1b[A\x1b[A\x1b[A\r", "Faro Display Symbols"},
    {"Symbols closed", "\x1b", "F1=Help"},
    {"Bet Amts", "d\x1b[A\x1b[A\r", "Player Bets"},
};

// Whether a row of the model's screen holds `text`, or one of the texts it holds between bars.
bool shows(const ModelTerminal& model, const std::string& text) {
  for (int r = 0; r < model.rows(); ++r) {
    std::string row;
    for (int c = 0; c < model.cols(); ++c) {
      const char32_t g = model.at(r, c).glyph;
      row += g >= 0x20 && g < 0x7F ? static_cast<char>(g) : '?';
    }
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t bar = std::min(text.find('|', from), text.size());
      if (row.find(text.substr(from, bar - from)) != std::string::npos) return true;
      from = bar + 1;
    }
  }
  return false;
}

// Glyphs of ambiguous width two cells wide, and in the second mode the line-drawing set too: once
// the answers are in, the table is aligned cell for cell with what a narrow terminal shows, with
// the frames from the line-drawing set (first mode) or in ASCII (second), every other glyph in
// ASCII, and no letter of the set drawn but the lines, corners, tees and cross (and the line the
// question drew).
TEST(WideTerminal, TheTableIsAlignedCellForCellWithANarrowOnesFromTheWelcomeOn) {
  struct Case {
    const char* name;
    ModelTerminal::Options options;
    bool line_frames;
  };
  const Case cases[] = {
      {.name = "ambiguous glyphs wide (mlterm -a 2)",
       .options = {.ambiguous_wide = true},
       .line_frames = true},
      {.name = "the line-drawing set wide too (xterm -cjk_width, VTE)",
       .options = {.ambiguous_wide = true, .line_drawing_wide = true},
       .line_frames = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ModelSession narrow(dir, "narrow", {});
    ModelSession wide(dir, "wide", c.options);
    ASSERT_TRUE(narrow.started() && wide.started());
    ASSERT_TRUE(narrow.wait_for_text("shuffling") && wide.wait_for_text("shuffling"));
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.what);
      narrow.type(step.keys);
      wide.type(step.keys);
      ASSERT_TRUE(shows(narrow.model(), step.shows));
      int wrong = 0;
      for (int r = 0; r < kRows; ++r) {
        for (int col = 0; col < kCols; ++col) {
          const ModelTerminal::Look want = fallback_of(narrow.model().at(r, col), c.line_frames);
          const ModelTerminal::Look& got = wide.model().at(r, col);
          if (got == want) continue;
          if (++wrong <= 5) {
            ADD_FAILURE() << "cell " << r << "," << col << ": "
                          << static_cast<std::uint32_t>(got.glyph) << " where "
                          << static_cast<std::uint32_t>(want.glyph);
          }
        }
      }
      ASSERT_EQ(wrong, 0);
      ASSERT_EQ(wide.model().row(), narrow.model().row());
      ASSERT_EQ(wide.model().col(), narrow.model().col());
    }
    for (const char letter : wide.model().line_letters()) {
      EXPECT_NE(std::string(c.line_frames ? "jklmnqtuvwx" : "q").find(letter), std::string::npos)
          << "the line-drawing set's " << letter;
    }
    EXPECT_FALSE(wide.model().strayed());
  }
}

// A terminal that goes back to the saved cursor only the first time after a save (zutty) shows
// every screen of a game, Deal after Deal, pop-up menus opened and closed, exactly as Ctrl-L then
// draws it whole; under the types whose strings differ (no screen of the table's own on linux and
// vt100, the line-drawing set by a shift on vt100 and screen).
struct RestoringCase {
  const char* type;
  const char* locale;
};

class RestoringOnce : public ::testing::TestWithParam<RestoringCase> {};

TEST_P(RestoringOnce, EveryScreenIsTheOneCtrlLDraws) {
  ScratchDir dir;
  ModelSession session(dir, "state", {.restores_once = true}, GetParam().type, GetParam().locale);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text("shuffling"));
  std::vector<Step> steps(std::begin(kSteps), std::end(kSteps));
  steps.push_back({"the barred bets", "\x1b", "arred"});
  steps.push_back({"Bet Amts closed", "\x1b", "F1=Help"});
  for (int deal = 0; deal < 4; ++deal)
    steps.push_back({"a Deal from the top", "d\r", "Winner|Split"});
  steps.push_back({"Player 2's Bet Action", "\x1b[B\x1b[B\r", "Bet Action"});
  steps.push_back({"Player 2 done", "\x1b", "F1=Help"});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    session.type(step.keys);
    ASSERT_TRUE(shows(session.model(), step.shows));
    const ModelTerminal shown = session.model();
    session.type("\x0c");
    for (int r = 0; r < kRows; ++r) {
      for (int col = 0; col < kCols; ++col) {
        ASSERT_EQ(shown.at(r, col), session.model().at(r, col)) << "cell " << r << "," << col;
      }
    }
    ASSERT_EQ(shown.row(), session.model().row());
    ASSERT_EQ(shown.col(), session.model().col());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, RestoringOnce,
    ::testing::Values(RestoringCase{"xterm-256color", "C.UTF-8"}, RestoringCase{"linux", "C.UTF-8"},
                      RestoringCase{"vt100", "C"}, RestoringCase{"screen", "C"}),
    [](const auto& info) {
      std::string name = std::string(info.param.type) + "_" + info.param.locale;
      for (char& c : name) {
        if (c == '-' || c == '.') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tavorn
