#include "betting/bet_menu.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "betting/units.h"
#include "display/bet_grid.h"
#include "menu/menu_windows.h"
#include "tests/support/stakes.h"
#include "tests/support/test_support.h"
#include "tests/support/test_windows.h"

namespace tavorn {
namespace {

using namespace stakes;

// A table in its main loop: the fixed windows, a deck to bet on and the main menu open.
struct BettingTable {
  TestTable t;
  BettingTable() {
    t.facts.dealer = Dealer{0};
    open_table_windows(t.console);
    lay_test_deck(t.facts);
    show_bets(t.table, BetView::grid);
    open_test_main_menu(t.console, t.facts);
  }
  ScriptedTerminal& keys() { return t.terminal; }
  // The screen as it was shown while the last key was awaited.
  std::string shown(int r, int col = 0, int len = kTableCols) const {
    std::string out;
    for (int c = col; c < col + len; ++c) out += char(t.terminal.last_frame()[r][c].ch);
    return out;
  }
  std::vector<int> menu_windows() const {
    std::vector<int> out;
    for (const MenuWindow& w : t.facts.menu_window.to_vector()) out.push_back(w.window);
    return out;
  }
};

TEST(BetMenu, EscEndsBettingAtOnce) {
  BettingTable b;
  b.keys().esc();
  player_betting(b.t.table, 3);
  EXPECT_EQ(b.t.facts.current_player, CurrentPlayer{3});
  EXPECT_TRUE(b.t.facts.bet.empty());
  EXPECT_TRUE(b.t.facts.winnings.empty());
  EXPECT_TRUE(b.t.facts.player_bet_unit.empty());
  EXPECT_EQ(b.menu_windows(), (std::vector<int>{100}));
  EXPECT_EQ(b.t.console.current_window(), 10);  // the grid was redrawn last
  // The prompt was on the status line while the menu waited.
  EXPECT_EQ(b.shown(15), padded(" Arrows/Enter=Pick  Esc=Done", 40));
}

TEST(BetMenu, NormalBetOnTheSevenThenDone) {
  BettingTable b;
  b.keys().enter().down(6).enter().esc();
  player_betting(b.t.table, 3);
  EXPECT_EQ(b.t.facts.bet.to_vector(), (std::vector<Bet>{{3, 7, 2, N, F, 0}}));
  EXPECT_EQ(winnings_of(b.t.facts, 3), -2);
  EXPECT_EQ(b.t.row(4, 11, 28), padded("             \x1E ", 28));
  EXPECT_EQ(recall_choice(b.t.facts, MenuName::denom), 6);
  EXPECT_EQ(b.t.terminal.keys_left(), 0u);
}

// In the rank picker every rank's letter, in either case, and 0 and 1 for the Ten and the Ace,
// move the highlight to that rank; Enter places the bet there, from wherever the highlight was.
TEST(BetMenu, TheRankPickerTakesEachRanksLetter) {
  struct Case {
    std::string typed;
    int rank;
  };
  const std::vector<Case> cases = {
      {"a", 1},  {"A", 1},  {"1", 1},  {"2", 2},  {"5", 5},  {"9", 9},
      {"t", 10}, {"T", 10}, {"0", 10}, {"j", 11}, {"Q", 12}, {"q", 12},
      {"k", 13}, {"K", 13}, {"k9", 9}, {"x5", 5},  // a stray key rings the bell and changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    BettingTable b;
    remember_choice(b.t.facts, MenuName::denom, 6);  // the highlight starts on the seven
    b.keys().enter().text(c.typed).enter().esc();
    player_betting(b.t.table, 2);
    EXPECT_EQ(b.t.facts.bet.to_vector(), (std::vector<Bet>{{2, c.rank, 2, N, F, 0}}));
    EXPECT_EQ(recall_choice(b.t.facts, MenuName::denom), c.rank - 1);
    EXPECT_EQ(b.t.terminal.bells(), c.typed[0] == 'x' ? 1 : 0);
    EXPECT_EQ(b.t.terminal.keys_left(), 0u);
  }
}

TEST(BetMenu, TheRankPickersStatusLineTellsItsKeys) {
  BettingTable b;
  b.keys().enter();  // the script ends in the rank picker
  EXPECT_THROW(player_betting(b.t.table, 1), InputEnded);
  EXPECT_EQ(b.shown(15), padded(" A 2-9 T J Q K  Enter=Pick  Esc=Back", 40));
}

TEST(BetMenu, EscInTheRankPickerBringsTheMenuBack) {
  BettingTable b;
  b.keys().down(2).enter().esc();  // Halved Bets, then Esc in the rank picker
  EXPECT_THROW(player_betting(b.t.table, 1), InputEnded);
  EXPECT_TRUE(b.t.facts.bet.empty());
  EXPECT_TRUE(b.t.facts.winnings.empty());
  EXPECT_EQ(b.t.terminal.bells(), 0);
  // The Bet Action menu is back, on the item picked before.
  EXPECT_EQ(b.menu_windows(), (std::vector<int>{101, 100}));
  EXPECT_EQ(b.shown(3, 11, 11), "Halved Bets");
  EXPECT_EQ(b.t.terminal.last_frame()[3][11].attr, kBlackOnGrey);
  EXPECT_EQ(b.t.terminal.last_frame()[1][11].attr, 15);
}

TEST(BetMenu, RightArrowPicksLikeEnterAndTheRankPickerShowsSymbols) {
  BettingTable b;
  b.t.facts.bet.add_front(Bet{2, 7, 10, N, F, 1});
  b.t.facts.bet.add_front(Bet{4, 1, 10, N, F, 1});  // another player's stake does not show
  set_current_player(b.t.facts, 2);
  b.keys().down(2).right();  // Halved Bets; the script ends in the rank picker
  EXPECT_THROW(choose_bet_action(b.t.table), InputEnded);
  EXPECT_EQ(b.menu_windows(), (std::vector<int>{101, 100}));
  EXPECT_NE(b.shown(0, 0, 11).find(" Halve "), std::string::npos);
  EXPECT_EQ(b.shown(1, 1, 9), " Ace     ");
  EXPECT_EQ(b.shown(7, 1, 9),
            "  7    \x1E"
            "1");
  EXPECT_EQ(b.shown(13, 1, 9), " King    ");
}

TEST(BetMenu, EveryRankedItemGivesItsAction) {
  const BetAction::Kind kinds[] = {BetAction::normal, BetAction::against, BetAction::halve,
                                   BetAction::bar, BetAction::collect};
  for (int item = 0; item < 5; ++item) {
    BettingTable b;
    set_current_player(b.t.facts, 1);
    b.keys().down(item).enter().end().enter();
    EXPECT_EQ(choose_bet_action(b.t.table), BetAction::on(kinds[item], 13)) << item;
    EXPECT_EQ(b.menu_windows(), (std::vector<int>{100}));
  }
}

TEST(BetMenu, BettingUnitSetsTheUnitAndEscKeepsIt) {
  BettingTable b;
  set_current_player(b.t.facts, 5);
  b.keys().down(6).enter().down(4).enter();  // Betting Unit, $25
  EXPECT_EQ(choose_bet_action(b.t.table), BetAction::none());
  EXPECT_EQ(unit_of(b.t.facts, 5), 25);
  b.keys().enter().esc();  // the menu opens on Betting Unit again; Esc in the unit menu
  EXPECT_EQ(choose_bet_action(b.t.table), BetAction::none());
  EXPECT_EQ(unit_of(b.t.facts, 5), 25);
  EXPECT_EQ(unit_of(b.t.facts, 1), 2);
}

TEST(BetMenu, UnitMenuItemsAndTheirUnits) {
  const int units[] = {2, 5, 10, 20, 25, 100};
  for (int item = 0; item < 6; ++item) {
    BettingTable b;
    set_current_player(b.t.facts, 2);
    b.t.facts.menu_choice.add_front(MenuChoice{MenuName::unit, item});
    b.keys().f1();  // F1 picks the highlighted item here
    choose_bet_unit(b.t.table);
    EXPECT_EQ(unit_of(b.t.facts, 2), units[item]);
  }
  BettingTable b;
  set_current_player(b.t.facts, 2);
  EXPECT_THROW(choose_bet_unit(b.t.table), InputEnded);
  EXPECT_EQ(b.shown(1, 18, 12), "     $2     ");
  EXPECT_EQ(b.shown(3, 18, 12), "    $10     ");
  EXPECT_EQ(b.shown(6, 18, 12), "   $100     ");
}

TEST(BetMenu, RefusalsKeepTheLoopGoing) {
  BettingTable b;
  b.keys().down(3).enter().enter();  // Bar on the ace: no such bet
  b.keys().up();  // dismisses the message, whole: the menu that follows gets no stray code
  b.keys().esc();
  player_betting(b.t.table, 2);
  EXPECT_EQ(b.t.terminal.bells(), 1);
  EXPECT_EQ(b.t.terminal.keys_left(), 0u);
  EXPECT_TRUE(b.t.facts.barred_bet.empty());
}

TEST(BetMenu, ARightClickIsEscInEachBettingMenu) {
  BettingTable b;
  set_current_player(b.t.facts, 2);
  set_player_bet_unit(b.t.facts, 2, 25);
  b.keys().click(1, 15).right_click(7, 3);  // Normal Bets, then out of the rank picker
  EXPECT_EQ(choose_bet_action(b.t.table), BetAction::none());
  b.keys().click(7, 15).right_click(3, 20);  // Betting Unit, then out of the unit menu
  EXPECT_EQ(choose_bet_action(b.t.table), BetAction::none());
  EXPECT_EQ(unit_of(b.t.facts, 2), 25);
  b.keys().right_click(1, 15);  // on an item of the Bet Action menu: still Esc
  EXPECT_EQ(choose_bet_action(b.t.table), BetAction::done());
  EXPECT_TRUE(b.t.facts.bet.empty());
  EXPECT_EQ(b.t.terminal.bells(), 0);
  EXPECT_EQ(recall_choice(b.t.facts, MenuName::bet), 6);  // the last pick, Betting Unit
}

TEST(BetMenu, AClickDismissesARefusalAndTheWheelDoesNot) {
  BettingTable waiting;
  waiting.keys().click(4, 15).click(1, 3);  // Bar on the ace: no such bet
  waiting.keys().wheel_up(15, 10).wheel_down(15, 10);
  EXPECT_THROW(player_betting(waiting.t.table, 2), InputEnded);
  EXPECT_EQ(waiting.shown(15), padded(" No such bet to bar -- press Enter ", 40));
  EXPECT_EQ(waiting.t.terminal.bells(), 1);

  BettingTable b;
  b.keys().click(4, 15).click(1, 3).wheel_up(15, 10).click(15, 10).esc();
  player_betting(b.t.table, 2);
  EXPECT_EQ(b.t.terminal.bells(), 1);
  EXPECT_EQ(b.t.terminal.keys_left(), 0u);
  EXPECT_TRUE(b.t.facts.barred_bet.empty());
}

TEST(BetMenu, LeavingPlayerWhoNeverBet) {
  BettingTable b;
  b.keys().down(5).enter().key('q');  // Leave Table; any key dismisses the message
  player_betting(b.t.table, 4);
  EXPECT_EQ(b.t.facts.winnings.to_vector(), (std::vector<Winnings>{{4, 0}}));
  EXPECT_EQ(b.t.facts.player_bet_unit.to_vector(), (std::vector<PlayerBetUnit>{{4, 2}}));
  EXPECT_EQ(b.shown(15), padded(" Player 4 is leaving -- press Enter ", 40));
  EXPECT_EQ(b.t.terminal.bells(), 0);
  EXPECT_EQ(b.t.terminal.keys_left(), 0u);
  EXPECT_EQ(b.t.facts.ledger.taken_away, 0);
  // The grid is back once the player is done.
  EXPECT_EQ(b.t.row(1, 11, 28).substr(0, 3), " A\x06");
}

TEST(BetMenu, LeavingTakesTheWinningsAndLeavesTheStakes) {
  BettingTable b;
  b.t.facts.bet.add_front(Bet{1, 9, 20, N, F, 1});
  add_to_winnings(b.t.facts, 1, 35);
  add_to_bank(b.t.facts, -55);
  set_player_bet_unit(b.t.facts, 1, 20);
  set_current_player(b.t.facts, 1);
  b.keys().down(5).enter();  // Leave Table; the script ends at the message
  EXPECT_THROW(choose_bet_action(b.t.table), InputEnded);
  // The amounts as they stood at departure were on screen while the message waited.
  EXPECT_EQ(b.shown(1, 11, 28), padded("Dealer: $-55", 28));
  EXPECT_EQ(b.shown(2, 11, 28), padded("$35       Betting Unit: 20", 28));
  EXPECT_EQ(winnings_of(b.t.facts, 1), 0);
  EXPECT_EQ(unit_of(b.t.facts, 1), 2);
  EXPECT_EQ(b.t.facts.ledger.taken_away, 35);
  EXPECT_EQ(b.t.facts.bet.size(), 1u);
  EXPECT_EQ(check_money(b.t.facts), "");
  EXPECT_EQ(check_invariants(b.t.facts), "");
}

TEST(BetMenu, LeavingWithWinningsAtTheEdgeOfTheRangeBringsThemToZero) {
  for (Money winnings : {kMoneyLimit, -kMoneyLimit, std::numeric_limits<Money>::min()}) {
    SCOPED_TRACE(winnings);
    BettingTable b;
    b.t.facts.winnings.add_front(Winnings{3, winnings});
    set_current_player(b.t.facts, 3);
    b.keys().down(5).enter().enter();  // Leave Table, Enter dismisses the message
    EXPECT_EQ(choose_bet_action(b.t.table), BetAction::done());
    EXPECT_EQ(winnings_of(b.t.facts, 3), 0);
    EXPECT_EQ(b.t.facts.ledger.taken_away, winnings);
  }
}

TEST(BetMenu, AnotherPlayerBecomesTheOnlyCurrentPlayer) {
  BettingTable b;
  b.keys().esc().esc();
  player_betting(b.t.table, 1);
  player_betting(b.t.table, 5);
  EXPECT_EQ(b.t.facts.current_player, CurrentPlayer{5});
}

TEST(BetUnits, DenominationDepletedOnlyAtFourCards) {
  Facts facts;
  facts.card_cue.add_end(CardCue{3, 3, "X|"});
  facts.card_cue.add_end(CardCue{4, 4, "XX"});
  EXPECT_FALSE(denomination_depleted(facts, 3));
  EXPECT_TRUE(denomination_depleted(facts, 4));
  EXPECT_FALSE(denomination_depleted(facts, 5));
}

}  // namespace
}  // namespace tavorn
