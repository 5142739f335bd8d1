#include "app/run_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tavorn {
namespace {

const std::string kMainPrompt = " F1=Help  Arrows/Enter=Pick  Esc=Exit";

std::string padded(std::string s, std::size_t n = 40) {
  s.resize(n, ' ');
  return s;
}

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class RunTableTest : public ::testing::Test {
 protected:
  // Runs the table until the script is used up; true when the table ended by itself.
  bool run() {
    try {
      run_table(t.table);
      return true;
    } catch (const InputEnded&) {
      return false;
    }
  }
  // The main menu item (1-13) under the highlight, 0 for none.
  int highlighted_item() const {
    int found = 0;
    for (int item = 1; item <= 13; ++item)
      if (t.console.attr_at(item, 1) == 112) found = item;
    return found;
  }
  TestTable t;
};

TEST_F(RunTableTest, WelcomeWindowStaysWhileTheDeckIsShuffled) {
  EXPECT_FALSE(run());  // waits for the key after shuffling
  EXPECT_EQ(t.row(0),
            "\xDA\xC4\xC4\xC4\xC4\xC4 Welcome to the Faro Table! \xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(t.row(3), padded("\xB3 Minimum bet is $2", 39) + "\xB3");
  EXPECT_EQ(t.row(5), padded("\xB3 Maximum bet is $100", 39) + "\xB3");
  EXPECT_EQ(t.row(7), padded("\xB3 3 parleys are allowed", 39) + "\xB3");
  EXPECT_EQ(t.row(11), padded("\xB3 Opening new card deck", 39) + "\xB3");
  EXPECT_EQ(t.row(15), padded(" Done shuffling -- press Enter "));
  EXPECT_EQ(t.facts.dealer.to_vector(), (std::vector<Dealer>{{0}}));
}

TEST_F(RunTableTest, FirstMenuHighlightsPlayerOneWithTheTableAround) {
  t.terminal.enter();
  EXPECT_FALSE(run());
  EXPECT_EQ(highlighted_item(), 2);
  EXPECT_EQ(t.row(15), padded(kMainPrompt));
  EXPECT_EQ(t.row(0, 0, 10), "\xDA\xC4 Menu \xC4\xBF");
  EXPECT_EQ(t.row(2, 0, 10), "\xB3Player 1\xB3");
  EXPECT_EQ(t.row(0, 10, 30),
            "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 FARO TABLE \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(
      t.row(8, 10, 30),
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Cue Sheet \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(sorted(t.console.open_windows()), (std::vector<int>{10, 11, 13, 14, 100}));
  EXPECT_EQ(t.terminal.cursor_row(), 2);
  EXPECT_EQ(t.terminal.cursor_col(), 1);
}

std::string frame_row(const Screen& s, int row) {
  std::string out;
  for (int c = 0; c < kTableCols; ++c) out.push_back(static_cast<char>(s[row][c].ch));
  return out;
}

TEST_F(RunTableTest, EscThenNoComesBackOnTheItemChosenBefore) {
  t.terminal.enter().down().down().esc().key('x');
  t.terminal.keep_frames();
  EXPECT_FALSE(run());
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  ASSERT_GE(frames.size(), 2u);
  // The frame shown while the answer was awaited, then the menu back.
  EXPECT_EQ(frame_row(frames[frames.size() - 2], 15), padded(" Do you want to quit? (y,n): "));
  EXPECT_EQ(highlighted_item(), 2);
  EXPECT_EQ(t.row(15), padded(kMainPrompt));
}

TEST_F(RunTableTest, AnArrowKeyAtAPressEnterPromptIsOneKeystroke) {
  // Its scan code must not reach the menu as a character of its own.
  t.terminal.down();
  EXPECT_FALSE(run());
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(highlighted_item(), 2);
}

TEST_F(RunTableTest, EscThenYesClosesEverythingAndClearsTheScreen) {
  t.terminal.enter().esc().key('Y');
  EXPECT_TRUE(run());
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_TRUE(t.console.open_windows().empty());
  EXPECT_TRUE(t.facts.menu_window.empty());
  for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(t.row(r, 0, kScreenCols), std::string(80, ' '));
}

TEST_F(RunTableTest, BlankItemsDoNothingAndLeaveOneMenuWindow) {
  t.terminal.enter().down(5).enter().enter().enter();
  EXPECT_FALSE(run());
  EXPECT_EQ(highlighted_item(), 7);
  EXPECT_EQ(sorted(t.console.open_windows()), (std::vector<int>{10, 11, 13, 14, 100}));
  EXPECT_EQ(t.facts.menu_window.to_vector(), (std::vector<MenuWindow>{{100}}));
  EXPECT_TRUE(t.facts.top_cards.empty());
}

TEST_F(RunTableTest, LeftAndRightActLikeEnter) {
  t.terminal.enter().up().left().right();
  EXPECT_FALSE(run());
  EXPECT_EQ(t.facts.top_cards.size(), 1u);
  EXPECT_EQ(highlighted_item(), 1);
  std::size_t in_main = 0;
  for (const CardDeck& c : t.facts.card_deck.to_vector()) in_main += c.pile == Pile::main;
  EXPECT_EQ(in_main, 46u);
  EXPECT_EQ(check_invariants(t.facts), "");
}

TEST_F(RunTableTest, ADebugBuildChecksTheWholeStateAfterEachPassOfTheMainLoop) {
  // A stake from nowhere: nothing took it from the player's winnings. The first pass (Winnings)
  // ends with it on the table.
  t.facts.bet.add_front(Bet{2, 7, 10, Copper::normal, Size::full, 0});
  t.terminal.enter().up().up().enter().esc().text("y");
#ifdef NDEBUG
  EXPECT_TRUE(run());  // a release build does not look
#else
  try {
    run();
    ADD_FAILURE() << "the broken state went unnoticed";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the table's state is broken: money does not balance: 10 on the table, 0 taken away");
  }
  // It stopped right after the pass that showed the grid.
  EXPECT_EQ(t.terminal.keys_left(), 2u);
#endif
}

TEST_F(RunTableTest, ASoundTablePassesTheDebugChecksToTheQuit) {
  // Deal, bet for player 1, deal, leave the table, quit: each pass is checked in a debug build.
  t.terminal.enter().up().enter().down().enter().enter().enter().esc().up().enter();
  t.terminal.down().enter().down(5).enter().enter().esc().text("y");
  EXPECT_TRUE(run());
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_EQ(t.facts.ledger.taken_away, -2);  // the $2 stake came out of the winnings
  EXPECT_EQ(check_money(t.facts), "");
}

}  // namespace
}  // namespace tavorn
