// The mouse in the real program: SGR mouse reports typed into a tmux pane, as a terminal sends
// them for a press and a release, and the screen read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

// In an 80 x 25 pane the 40 x 16 table stands at row 4, column 20; in a 101 x 31 pane at row 7,
// column 30.
struct Pane {
  int width, height, top, left;
};
constexpr Pane kStandard{80, 25, 4, 20};
constexpr Pane kWide{101, 31, 7, 30};

enum class Press { left = 0, right = 2, wheel_up = 64, wheel_down = 65 };

// The report of a press on table cell (row, col), then of its release; the terminal counts its
// cells from 1. A turn of the wheel has no release.
std::string report(const Pane& pane, Press press, int row, int col) {
  const std::string b = std::to_string(static_cast<int>(press));
  const std::string at =
      ";" + std::to_string(pane.left + col + 1) + ";" + std::to_string(pane.top + row + 1);
  std::string bytes = "\x1b[<" + b + at + "M";
  if (press == Press::left || press == Press::right) bytes += "\x1b[<" + b + at + "m";
  return bytes;
}

bool shows(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Table row `row` starts with `text` (only blanks stand before the table, one byte a cell).
bool starts_row(const Pane& pane, const std::vector<std::string>& lines, int row,
                const std::string& text) {
  const auto r = static_cast<std::size_t>(pane.top + row);
  const auto c = static_cast<std::size_t>(pane.left);
  return lines.size() > r && lines[r].size() >= c && lines[r].compare(c, text.size(), text) == 0;
}

const std::string kMainPrompt = " F1=Help  Arrows/Enter=Pick  Esc=Exit";

// The table in a pane, started and past the prompt after shuffling, which a click answers as a
// key would.
class MouseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
  bool start(const Pane& pane) {
    place_ = pane;
    pane_ = std::make_unique<TmuxPane>(dir_.path(), pane.width, pane.height, shell_quoted(kBinary));
    if (!pane_->wait_for_text(" Done shuffling -- press Enter")) return false;
    click(8, 20);
    return main_menu_waits();
  }
  void click(int row, int col) const { pane_->type(report(place_, Press::left, row, col)); }
  void right_click(int row, int col) const { pane_->type(report(place_, Press::right, row, col)); }
  void wheel(Press turn, int row, int col) const { pane_->type(report(place_, turn, row, col)); }
  bool starts(const std::vector<std::string>& lines, int row, const std::string& text) const {
    return starts_row(place_, lines, row, text);
  }
  bool main_menu_waits() const {
    return pane_->wait_for([this](const std::vector<std::string>& l) {
      return starts(l, 15, kMainPrompt) && starts(l, 0, "\u250C\u2500 Menu \u2500\u2510");
    });
  }
  bool dealt() const {
    return pane_->wait_for([](const std::vector<std::string>& l) {
      return shows(l, "Winner: ") || shows(l, "Split: ");
    });
  }

  ScratchDir dir_;
  Pane place_ = kStandard;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(MouseEndToEnd, AClickOnDealDealsWhereverTheTableStands) {
  for (const Pane& pane : {kStandard, kWide}) {
    SCOPED_TRACE(std::to_string(pane.width) + " x " + std::to_string(pane.height));
    ASSERT_TRUE(start(pane)) << pane_->screen();
    EXPECT_FALSE(shows(pane_->lines(), "Winner: ") || shows(pane_->lines(), "Split: "));
    click(1, 3);  // Deal
    EXPECT_TRUE(dealt()) << pane_->screen();
  }
}

TEST_F(MouseEndToEnd, ClicksOnAPlayerNormalBetsAndARankPlaceTheBet) {
  ASSERT_TRUE(start(kStandard)) << pane_->screen();
  click(4, 3);  // Player 3
  ASSERT_TRUE(pane_->wait_for_text(" Bet Action ")) << pane_->screen();
  click(1, 15);  // Normal Bets
  ASSERT_TRUE(pane_->wait_for_text(" Normal ")) << pane_->screen();
  click(7, 4);  // the 7
  // The Bet Action menu is back; a right click leaves it, and the grid shows the stake.
  ASSERT_TRUE(pane_->wait_for([](const std::vector<std::string>& l) {
    return shows(l, " Bet Action ") && !shows(l, " Normal ");
  })) << pane_->screen();
  right_click(9, 30);
  ASSERT_TRUE(main_menu_waits()) << pane_->screen();
  click(12, 4);  // Bet Amts: the list of the players' stakes
  ASSERT_TRUE(pane_->wait_for_text(" Player Bets ")) << pane_->screen();
  EXPECT_TRUE(pane_->wait_for([](const std::vector<std::string>& l) {
    return shows(l, "Player 3: 7$2\u25B2");
  })) << pane_->screen();
  click(3, 3);
  ASSERT_TRUE(pane_->wait_for_text(" Barred Bets ")) << pane_->screen();
  click(3, 3);
  EXPECT_TRUE(main_menu_waits()) << pane_->screen();
}

// A click acts on its release over the item it was pressed on: a drag off cancels it. The wheel
// over the bet grid or the cue sheet does nothing. The older report form, whose release names no
// button, clicks too.
TEST_F(MouseEndToEnd, ADragOffCancelsAndTheWheelOverTheGridOrTheCueSheetDoesNothing) {
  ASSERT_TRUE(start(kStandard)) << pane_->screen();
  auto sgr = [&](int b, int row, int col, char end) {
    return "\x1b[<" + std::to_string(b) + ";" + std::to_string(place_.left + col + 1) + ";" +
           std::to_string(place_.top + row + 1) + end;
  };
  // Pressed on Deal, let go on Player 2: nothing.
  pane_->type(sgr(0, 1, 3, 'M') + sgr(0, 3, 3, 'm'));
  struct Where {
    const char* name;
    int row, col;
  };
  for (const Where& w : {Where{"the bet grid", 3, 25}, Where{"the cue sheet", 11, 25}}) {
    SCOPED_TRACE(w.name);
    // A turn up would move the highlight from Player 1 to Deal, and Enter would deal.
    wheel(Press::wheel_up, w.row, w.col);
    pane_->keys("Enter");
    ASSERT_TRUE(pane_->wait_for_text(" Bet Action ")) << pane_->screen();
    EXPECT_FALSE(shows(pane_->lines(), "Winner: ") || shows(pane_->lines(), "Split: "));
    pane_->keys("Escape");
    ASSERT_TRUE(main_menu_waits()) << pane_->screen();
  }
  // Deal pressed and let go in the older form: button 0 + 32, then 3 + 32 for the release.
  auto x10 = [&](int b, int row, int col) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) +
           static_cast<char>(33 + place_.left + col) + static_cast<char>(33 + place_.top + row);
  };
  pane_->type(x10(0, 1, 3) + x10(3, 1, 4));
  EXPECT_TRUE(dealt()) << pane_->screen();
}

// A right click asks the quit question, as Esc does, and a second one answers it no; a left click
// and the wheel pass it by.
TEST_F(MouseEndToEnd, ARightClickAsksTheQuitQuestionAndAnswersItNo) {
  ASSERT_TRUE(start(kStandard)) << pane_->screen();
  right_click(5, 5);
  auto asked = [&] {
    return pane_->wait_for([this](const std::vector<std::string>& l) {
      return starts(l, 15, " Do you want to quit? (y,n):");
    });
  };
  ASSERT_TRUE(asked()) << pane_->screen();
  click(15, 30);
  wheel(Press::wheel_up, 15, 30);
  right_click(15, 30);
  EXPECT_TRUE(main_menu_waits()) << pane_->screen();
  right_click(5, 5);
  ASSERT_TRUE(asked()) << pane_->screen();
  pane_->keys("y");
  EXPECT_TRUE(pane_->wait_for_end()) << pane_->screen();
  EXPECT_EQ(pane_->exit_status(), 0);
}

TEST_F(MouseEndToEnd, TheWheelScrollsTheHelpAndARightClickLeavesIt) {
  ASSERT_TRUE(start(kStandard)) << pane_->screen();
  const std::vector<std::string> help =
      split_lines(read_file(fs::path(kBinary).parent_path() / "TAVORN.HLP"));
  ASSERT_GT(help.size(), 20u);
  pane_->keys("F1");
  ASSERT_TRUE(pane_->wait_for_text(" Faro Help File ")) << pane_->screen();
  auto first_row_is = [&](std::size_t line) {
    return pane_->wait_for(
        [&](const std::vector<std::string>& l) { return starts(l, 1, "\u2502" + help[line]); });
  };
  EXPECT_TRUE(first_row_is(0)) << pane_->screen();
  wheel(Press::wheel_down, 6, 20);
  EXPECT_TRUE(first_row_is(3)) << pane_->screen();
  wheel(Press::wheel_down, 6, 20);
  EXPECT_TRUE(first_row_is(6)) << pane_->screen();
  wheel(Press::wheel_up, 6, 20);
  EXPECT_TRUE(first_row_is(3)) << pane_->screen();
  right_click(6, 20);
  EXPECT_TRUE(main_menu_waits()) << pane_->screen();
  EXPECT_FALSE(shows(pane_->lines(), " Faro Help File "));
}

}  // namespace
}  // namespace tavorn
