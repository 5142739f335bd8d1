/*
 * Checks the bet symbols first on their own and then in place on the grid. The symbol cases build
 * at most one stake, one record and one bar for a single cell and compare the two characters
 * bet_symbol returns. The grid tests put facts on a test table, call show_bets and read the rows
 * back from the screen, so they also cover the column arithmetic and the clearing of the window.
 */
#include "display/bet_grid.h"
#include "display/bet_symbol.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/stakes.h"
#include "tests/support/test_support.h"
#include "tests/support/test_windows.h"

namespace tavorn {
namespace {

using namespace stakes;

// An empty optional means the fact is not added at all. `name` doubles as the test's name, so it
// must be unique and made of letters, digits and underscores.
struct SymbolCase {
  const char* name;
  std::optional<Bet> bet;          // player 1 on the four
  std::optional<Outcome> outcome;  // player 1's record on the four
  bool barred;
  const char* symbol;
};
// A failing case is reported by its name.
void PrintTo(const SymbolCase& c, std::ostream* os) {
  *os << c.name;
}

// Symbols are split into two literals where a digit follows an escape: a hex escape takes every
// hex digit after it, so \x01 and 1 written together would be one character.
const SymbolCase kCases[] = {
    {"won_normal", Bet{1, 4, 4, N, F, 1}, Outcome::won, false,
     "\x01"
     "1"},
    {"won_coppered", Bet{1, 4, 8, C, F, 2}, Outcome::won, false,
     "\x02"
     "2"},
    {"lost_normal", Bet{1, 4, 2, N, F, 0}, Outcome::lost, false, "\x1E\xF1"},
    {"lost_coppered", Bet{1, 4, 2, C, F, 3}, Outcome::lost, false, "\x1F\xF1"},
    {"normal_full", Bet{1, 4, 2, N, F, 0}, std::nullopt, false, "\x1E "},
    {"normal_full_three_parleys", Bet{1, 4, 16, N, F, 3}, std::nullopt, false,
     "\x1E"
     "3"},
    {"normal_half", Bet{1, 4, 2, N, H, 2}, std::nullopt, false, "\x1E\xAB"},
    {"coppered_full", Bet{1, 4, 4, C, F, 1}, std::nullopt, false,
     "\x1F"
     "1"},
    {"coppered_half", Bet{1, 4, 4, C, H, 3}, std::nullopt, false, "\x1F\xAB"},
    {"barred", std::nullopt, std::nullopt, true, "\xF0 "},
    {"lost_taken_down", std::nullopt, Outcome::lost, false, "\x07 "},
    {"returned", std::nullopt, Outcome::returned, false, "$ "},
    {"nothing", std::nullopt, std::nullopt, false, "  "},
    // A record that does not match the stake falls through to the stake's own symbol.
    {"returned_mark_over_new_stake", Bet{1, 4, 2, C, H, 0}, Outcome::returned, false, "\x1F\xAB"},
    {"won_mark_without_stake", std::nullopt, Outcome::won, false, "  "},
    {"barred_with_lost_mark", std::nullopt, Outcome::lost, true, "\xF0 "},
};

class BetSymbol : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(BetSymbol, FirstMatchingCaseDecides) {
  const SymbolCase& c = GetParam();
  Facts facts;
  if (c.bet) facts.bet.add_front(*c.bet);
  if (c.outcome) facts.ghost_bet.add_front(OutcomeMark{1, 4, *c.outcome});
  // The amount is arbitrary, as a bar is matched by player and rank alone.
  if (c.barred) facts.barred_bet.add_front(Bet{1, 4, 5, N, F, 0});
  // Another player's facts on the same rank and the player's on another rank never show.
  facts.bet.add_end(Bet{2, 4, 5, C, H, 0});
  // If the player were not compared, these would turn the "nothing" case into player 2's coppered
  // half stake.
  facts.ghost_bet.add_end(OutcomeMark{2, 4, Outcome::returned});
  facts.barred_bet.add_end(Bet{1, 5, 5, N, F, 0});
  EXPECT_EQ(bet_symbol(facts, 1, 4), c.symbol);
}

INSTANTIATE_TEST_SUITE_P(BetGrid, BetSymbol, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One blank, thirteen pairs of letter and suit, and one blank fill the 28 columns.
const std::string kHeader =
    " A\x06"
    "2\x06"
    "3\x06"
    "4\x06"
    "5\x06"
    "6\x06"
    "7\x06"
    "8\x06"
    "9\x06"
    "T\x06"
    "J\x06"
    "Q\x06"
    "K\x06 ";

struct GridTable {
  TestTable t;
  GridTable() {
    open_table_windows(t.console);
    t.facts.dealer = Dealer{0};
  }
  // Inside row r of window 10: screen row r + 1, columns 11-38.
  std::string row(int r) { return t.row(r + 1, 11, 28); }
};

TEST(BetGrid, EmptyLayoutShowsOnlyTheRanks) {
  GridTable g;
  g.t.console.select_window(10);
  // The text stands in for another view's leftovers; the blank rows below prove that the redraw
  // clears them.
  g.t.console.write("left over from the amounts view");
  show_bets(g.t.table, BetView::grid);
  EXPECT_EQ(g.row(0), kHeader);
  for (int r = 1; r <= kPlayers; ++r) EXPECT_EQ(g.row(r), std::string(28, ' ')) << r;
  EXPECT_EQ(g.t.console.current_window(), 10);
}

TEST(BetGrid, EveryFactIsDrawnUnderItsRank) {
  GridTable g;
  Facts& f = g.t.facts;
  // Player 3's ten and player 5's queen have both a stake and a record, so their cells are drawn
  // twice and must still show one symbol.
  f.bet.add_front(Bet{1, 1, 2, N, F, 0});
  f.bet.add_front(Bet{1, 7, 8, C, H, 2});
  f.ghost_bet.add_front(OutcomeMark{1, 13, Outcome::returned});
  f.bet.add_front(Bet{3, 10, 4, N, F, 1});
  f.ghost_bet.add_front(OutcomeMark{3, 10, Outcome::won});
  f.ghost_bet.add_front(OutcomeMark{3, 2, Outcome::lost});
  f.barred_bet.add_front(Bet{4, 6, 5, N, F, 0});
  f.bet.add_front(Bet{5, 13, 2, C, F, 0});
  f.bet.add_front(Bet{5, 12, 3, N, F, 1});
  f.ghost_bet.add_front(OutcomeMark{5, 12, Outcome::lost});

  show_bets(g.t.table, BetView::grid);

  EXPECT_EQ(g.row(0), kHeader);
  //                   A 2 3 4 5 6 7 8 9 T J Q K
  EXPECT_EQ(g.row(1), " \x1E           \x1F\xAB          $  ");
  // Player 2 has no facts, so the row stays as the clearing left it.
  EXPECT_EQ(g.row(2), "                            ");
  EXPECT_EQ(g.row(3),
            "   \x07               \x01"
            "1       ");
  // The six starts at column 2 * 6 - 1 = 11, hence eleven blanks before the bar.
  EXPECT_EQ(g.row(4), "           \xF0                ");
  EXPECT_EQ(g.row(5), "                       \x1E\xF1\x1F  ");
}

}  // namespace
}  // namespace tavorn
