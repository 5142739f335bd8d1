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
      if (t.console.attr_at(item, 1) == kBlackOnGrey) found = item;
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
  EXPECT_EQ(t.facts.dealer, Dealer{0});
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

// In the main menu 1 to 5 move the highlight to the players and d to Deal, in either case; Enter
// then acts on the item reached. Every other character rings the bell.
TEST_F(RunTableTest, QuickKeysMoveTheMainMenusHighlight) {
  struct Case {
    std::string typed;
    int item;
    int bells;
  };
  const std::vector<Case> cases = {
      {.typed = "1", .item = 2, .bells = 0},   {.typed = "3", .item = 4, .bells = 0},
      {.typed = "5", .item = 6, .bells = 0},   {.typed = "d", .item = 1, .bells = 0},
      {.typed = "D", .item = 1, .bells = 0},   {.typed = "4d2", .item = 3, .bells = 0},
      {.typed = "6", .item = 2, .bells = 1},   {.typed = "x", .item = 2, .bells = 1},
      {.typed = "3zQ", .item = 4, .bells = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TestTable fresh;
    fresh.terminal.enter().text(c.typed);
    EXPECT_THROW(run_table(fresh.table), InputEnded);
    int found = 0;
    for (int item = 1; item <= 13; ++item)
      if (fresh.console.attr_at(item, 1) == kBlackOnGrey) found = item;
    EXPECT_EQ(found, c.item);
    EXPECT_EQ(fresh.terminal.bells(), c.bells);
  }
  // Enter after a quick key acts on the item reached: 3 then Enter is Player 3's Bet Action menu,
  // d then Enter deals a turn.
  t.terminal.enter().key('3').enter().esc().key('d').enter();
  EXPECT_FALSE(run());
  EXPECT_EQ(t.facts.current_player, CurrentPlayer{3});
  EXPECT_TRUE(t.facts.top_cards.has_value());
  EXPECT_EQ(highlighted_item(), 1);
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
  EXPECT_FALSE(t.facts.top_cards.has_value());
}

TEST_F(RunTableTest, LeftAndRightActLikeEnter) {
  t.terminal.enter().up().left().right();
  EXPECT_FALSE(run());
  EXPECT_TRUE(t.facts.top_cards.has_value());
  EXPECT_EQ(highlighted_item(), 1);
  EXPECT_EQ(pile_size(t.facts, Pile::main), 46u);
  EXPECT_EQ(check_invariants(t.facts), "");
}

TEST_F(RunTableTest, ARightClickAsksTheQuitQuestionAndAnswersItNo) {
  // A left click and the wheel pass the question by; a right click answers it no, as Esc would,
  // and the menu comes back; a second right click asks again, and y quits.
  t.terminal.enter().right_click(5, 5).click(15, 30).wheel_up(0, 0).right_click(15, 30);
  t.terminal.right_click(5, 5).key('y');
  t.terminal.keep_frames();
  EXPECT_TRUE(run());
  EXPECT_TRUE(t.console.open_windows().empty());
  EXPECT_EQ(t.terminal.bells(), 0);
  // The question was shown before each mouse keystroke it took (two of the left click, the
  // wheel, two of the right click) and again, the second time, for the y.
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const Screen& s) {
                            return frame_row(s, 15) == padded(" Do you want to quit? (y,n): ");
                          }),
            6);
  // Between the two questions the main menu waited with its own status line.
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Screen& s) {
    return frame_row(s, 15) == padded(" F1=Help  Arrows/Enter=Pick  Esc=Exit");
  }));
}

// A round played with the mouse alone, the cells as the table lies: the main menu's items on
// rows 1-13 from column 1, the Bet Action menu's on rows 1-7 from column 11, the rank picker's
// on rows 1-13 from column 1 and the Bet Unit menu's on rows 1-6 from column 18.
void bet_with_the_mouse(ScriptedTerminal& k) {
  k.click(8, 20);              // the key after shuffling
  k.click(4, 2);               // Player 3
  k.click(1, 15).click(7, 3);  // Normal Bets, the 7
  k.click(2, 20).click(7, 9);  // Coppered Bets, the 7: the stake turns against it
  k.click(7, 11);              // Betting Unit
  k.wheel_down(3, 20).wheel_down(3, 20).click(3, 25);  // $10
  k.wheel_up(3, 20).click(1, 11);    // Normal Bets, after a turn of the wheel on the menu
  k.wheel_down(3, 3).click(13, 2);   // the King
  k.click(5, 15).click(2, 3);        // Collect Bets on the 2: no such bet
  k.wheel_down(15, 3).click(15, 3);  // the refusal: the wheel passes, a click goes on
  k.right_click(9, 30);              // done betting
}

TEST_F(RunTableTest, BetsArePlacedAndChangedWithTheMouseAlone) {
  bet_with_the_mouse(t.terminal);
  t.terminal.keep_frames();
  EXPECT_FALSE(run());
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_EQ(t.facts.bet.to_vector(),
            (std::vector<Bet>{{3, 13, 10, Copper::normal, Size::full, 0},
                              {3, 7, 2, Copper::coppered, Size::full, 0}}));
  EXPECT_EQ(winnings_of(t.facts, 3), -12);
  EXPECT_EQ(unit_of(t.facts, 3), 10);
  EXPECT_EQ(t.terminal.bells(), 1);  // the refusal's own
  // The refusal was on the status line while the wheel turned.
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  EXPECT_NE(std::find_if(frames.begin(), frames.end(),
                         [](const Screen& s) {
                           return frame_row(s, 15) ==
                                  padded(" No such bet to collect -- press Enter ");
                         }),
            frames.end());
  // Back in the main menu, on Player 3, with the grid redrawn.
  EXPECT_EQ(highlighted_item(), 4);
  EXPECT_EQ(t.row(15), padded(kMainPrompt));
  EXPECT_EQ(sorted(t.console.open_windows()), (std::vector<int>{10, 11, 13, 14, 100}));
}

TEST_F(RunTableTest, ARoundIsPlayedWithTheMouseAloneAndOnlyTheQuitAnswerTyped) {
  bet_with_the_mouse(t.terminal);
  t.terminal.click(1, 3);                                 // Deal
  t.terminal.click(12, 8).click(3, 3).right_click(3, 3);  // Bet Amts and its two waits
  t.terminal.click(13, 1);                                // Winnings
  t.terminal.right_click(20, 60).click(15, 29);  // the quit question; the click is no answer
  t.terminal.key('y');
  t.terminal.keep_frames();
  EXPECT_TRUE(run());
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_EQ(t.terminal.bells(), 1);
  EXPECT_TRUE(t.facts.top_cards.has_value());  // one turn dealt
  EXPECT_EQ(pile_size(t.facts, Pile::main), 48u);
  EXPECT_EQ(check_invariants(t.facts), "");
  EXPECT_EQ(check_money(t.facts), "");
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  auto shown = [&](int row, const std::string& text) {
    return std::any_of(frames.begin(), frames.end(), [&](const Screen& s) {
      return frame_row(s, row).find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(shown(0, " Player Bets "));
  EXPECT_TRUE(shown(0, " Barred Bets "));
  // Winnings drew the money into the table window, and it was there at the quit question.
  ASSERT_GE(frames.size(), 2u);
  const Screen& at_question = frames[frames.size() - 2];
  EXPECT_EQ(frame_row(at_question, 15), padded(" Do you want to quit? (y,n): "));
  EXPECT_EQ(frame_row(at_question, 1).substr(11, 9), "Dealer: $");
  EXPECT_EQ(frame_row(at_question, 4).substr(11, 26), "$-12      Betting Unit: 10");
}

TEST_F(RunTableTest, ADebugBuildChecksTheWholeStateAtTheStartAndAfterEachPassOfTheMainLoop) {
  // A stake from nowhere: nothing took it from the player's winnings.
  const Bet from_nowhere{2, 7, 10, Copper::normal, Size::full, 0};
  struct Case {
    const char* name;
    bool at_start;          // planted before the table starts, else during the first pass
    std::size_t keys_left;  // where the check stopped the table
  };
  for (const Case& c : {Case{"before the start", true, 5}, Case{"in the first pass", false, 2}}) {
    SCOPED_TRACE(c.name);
    TestTable table;
    if (c.at_start) table.facts.bet.add_front(from_nowhere);
    // Enter after the shuffle; the first pass (Up, Up, Enter: Winnings) ends with the stake on
    // the table when it was planted during it.
    table.terminal.enter();
    if (!c.at_start) table.terminal.then([&] { table.facts.bet.add_front(from_nowhere); });
    table.terminal.up().up().enter().esc().text("y");
#ifdef NDEBUG
    EXPECT_NO_THROW(run_table(table.table));  // a release build does not look
#else
    try {
      run_table(table.table);
      ADD_FAILURE() << "the broken state went unnoticed";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "the table's state is broken: money does not balance: 10 on the table, 0 taken "
                "away");
    }
    EXPECT_EQ(table.terminal.keys_left(), c.keys_left);
#endif
  }
}

// u in the main menu takes back the table's last bet action, whoever made it, and says what it
// took back on the status line while the menu waits; with nothing left it rings the bell.
TEST_F(RunTableTest, UInTheMainMenuTakesBackTheTablesLastBetAction) {
  std::vector<std::string> status;
  auto status_then = [&] { t.terminal.then([&] { status.push_back(t.row(15)); }); };
  // Player 1 puts $2 on the Ace, player 2 on the Deuce; then u three times, and Winnings.
  t.terminal.enter().enter().enter().enter().esc();
  t.terminal.down().enter().enter().down().enter().esc();
  std::size_t stakes_before_u = 0;
  t.terminal.then([&] { stakes_before_u = t.facts.bet.size(); });
  for (int i = 0; i < 3; ++i) {
    t.terminal.key('u');
    status_then();
  }
  t.terminal.end().enter();
  status_then();
  EXPECT_FALSE(run());
  EXPECT_EQ(stakes_before_u, 2u);
  EXPECT_EQ(status,
            (std::vector<std::string>{padded(" Took back Player 2's $2 on 2 "),
                                      padded(" Took back Player 1's $2 on A "),
                                      padded(" Nothing to take back "), padded(kMainPrompt)}));
  EXPECT_EQ(t.terminal.bells(), 1);
  EXPECT_TRUE(t.facts.bet.empty());
  EXPECT_EQ(winnings_of(t.facts, 1), 0);
  EXPECT_EQ(winnings_of(t.facts, 2), 0);
  EXPECT_EQ(check_state(t.facts), "");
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
