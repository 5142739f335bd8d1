#include "display/money_views.h"

#include <gtest/gtest.h>

#include <string>

#include "display/bet_grid.h"
#include "tests/support/test_windows.h"
#include "tests/support/test_support.h"
#include "tests/support/stakes.h"

namespace tavorn {
namespace {

using namespace stakes;

// The composed screen row as the terminal was last shown it, i.e. while a key was awaited.
std::string shown_row(const TestTable& t, int r, int col = 0, int len = kTableCols) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += char(t.terminal.last_frame()[r][c].ch);
  return out;
}

std::string padded(std::string text, std::size_t len) {
  text.resize(len, ' ');
  return text;
}

struct MoneyTable {
  TestTable t;
  MoneyTable() {
    open_table_windows(t.console);
    t.facts.dealer.add_front(Dealer{0});
  }
};

TEST(MoneyViews, AmountsShowBankWinningsAndUnits) {
  MoneyTable m;
  add_to_bank(m.t.facts, -37);
  add_to_winnings(m.t.facts, 2, 45);
  add_to_winnings(m.t.facts, 4, -12);
  set_player_bet_unit(m.t.facts, 4, 100);
  show_bets(m.t.table, BetView::grid);

  show_amounts(m.t.table);

  auto inside = [&](int r) { return m.t.row(r + 1, 11, 28); };
  EXPECT_EQ(inside(0), padded("Dealer: $-37", 28));
  EXPECT_EQ(inside(1), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(inside(2), padded("$45       Betting Unit: 2", 28));
  EXPECT_EQ(inside(3), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(inside(4), padded("$-12      Betting Unit: 100", 28));
  EXPECT_EQ(inside(5), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(m.t.terminal.keys_read(), 0u);
}

TEST(MoneyViews, BetListsShowStakesThenBarredStakes) {
  MoneyTable m;
  Facts& f = m.t.facts;
  f.bet.add_front(Bet{2, 7, 10, N, F, 0});
  f.bet.add_front(Bet{2, 13, 5, C, H, 1});  // changed last, so listed first
  f.bet.add_front(Bet{5, 1, 8, N, F, 2});
  f.ghost_bet.add_front(GhostBet{5, 1, Outcome::won});
  f.barred_bet.add_front(Bet{1, 3, 25, C, F, 0});
  f.barred_bet.add_front(Bet{5, 10, 4, N, H, 1});
  show_bets(m.t.table, BetView::grid);
  const std::string grid_row1 = m.t.row(1);
  m.t.terminal.key('a').scan(72);  // any key, an extended one too, goes on

  show_bets(m.t.table, BetView::amts);

  // The barred list was on screen while the second key was awaited.
  EXPECT_EQ(shown_row(m.t, 0, 0, 40).find(" Barred Bets ") != std::string::npos, true);
  EXPECT_EQ(shown_row(m.t, 1, 1, 38), std::string(38, ' '));
  EXPECT_EQ(shown_row(m.t, 2, 1, 38), padded("Player 1: 3$25", 38));
  EXPECT_EQ(shown_row(m.t, 3, 1, 38), padded("Player 2:", 38));
  EXPECT_EQ(shown_row(m.t, 4, 1, 38), padded("Player 3:", 38));
  EXPECT_EQ(shown_row(m.t, 5, 1, 38), padded("Player 4:", 38));
  EXPECT_EQ(shown_row(m.t, 6, 1, 38), padded("Player 5: T$4", 38));
  EXPECT_EQ(shown_row(m.t, 15), padded(" Enter or Esc returns to game ", 40));

  // Afterwards the table is as it was and the last prompt stays.
  EXPECT_EQ(m.t.terminal.keys_left(), 0u);
  EXPECT_FALSE(m.t.console.window_exists(15));
  EXPECT_EQ(m.t.row(1), grid_row1);
  EXPECT_EQ(m.t.row(15), padded(" Enter or Esc returns to game ", 40));
}

TEST(MoneyViews, PlayerBetListInListOrderWithSymbols) {
  MoneyTable m;
  Facts& f = m.t.facts;
  f.bet.add_front(Bet{2, 7, 10, N, F, 0});
  f.bet.add_front(Bet{2, 13, 5, C, H, 1});
  f.bet.add_front(Bet{5, 1, 8, N, F, 2});
  f.ghost_bet.add_front(GhostBet{5, 1, Outcome::won});
  f.barred_bet.add_front(Bet{1, 3, 25, C, F, 0});
  // The script is used up while the player list waits for its key.
  EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);

  EXPECT_NE(shown_row(m.t, 0).find(" Player Bets "), std::string::npos);
  EXPECT_EQ(shown_row(m.t, 1, 1, 38), std::string(38, ' '));
  EXPECT_EQ(shown_row(m.t, 2, 1, 38), padded("Player 1:", 38));
  EXPECT_EQ(shown_row(m.t, 3, 1, 38), padded("Player 2: K$5\x1F\xAB 7$10\x1E ", 38));
  EXPECT_EQ(shown_row(m.t, 4, 1, 38), padded("Player 3:", 38));
  EXPECT_EQ(shown_row(m.t, 5, 1, 38), padded("Player 4:", 38));
  EXPECT_EQ(shown_row(m.t, 6, 1, 38), padded("Player 5: A$8\x01"
                                             "2",
                                             38));
  EXPECT_EQ(shown_row(m.t, 15), padded(" Enter or Esc shows barred bets ", 40));
}

TEST(MoneyViews, EmptyListsNameEveryPlayer) {
  for (const char* title : {" Player Bets ", " Barred Bets "}) {
    MoneyTable m;
    if (std::string(title) == " Barred Bets ") m.t.terminal.key(27);
    EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);
    EXPECT_NE(shown_row(m.t, 0).find(title), std::string::npos);
    for (int p = 1; p <= 5; ++p)
      EXPECT_EQ(shown_row(m.t, p + 1, 1, 38), padded("Player " + std::to_string(p) + ":", 38));
  }
}

}  // namespace
}  // namespace tavorn
