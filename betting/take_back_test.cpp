#include "betting/take_back.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "betting/bet_menu.h"
#include "display/bet_grid.h"
#include "tests/support/stakes.h"
#include "tests/support/table_states.h"
#include "tests/support/test_support.h"
#include "tests/support/test_windows.h"

namespace tavorn {
namespace {

using namespace stakes;

// Every fact of the table, and the money's books, but for the menus' own memory (the current
// player, the remembered choices, the open menu windows), which working the menus changes.
struct TableFacts {
  std::vector<Bet> bet, barred_bet;
  std::vector<OutcomeMark> ghost_bet;
  std::vector<Winnings> winnings;
  std::optional<Dealer> dealer;
  std::vector<CardDeck> card_deck;
  std::vector<CardCue> card_cue;
  std::optional<TopCards> top_cards;
  std::optional<HockCard> hock_card;
  std::vector<PlayerBetUnit> player_bet_unit;
  MoneyLedger ledger;
  bool operator==(const TableFacts&) const = default;
};

TableFacts table_facts(const Facts& f) {
  return {f.bet.to_vector(),
          f.barred_bet.to_vector(),
          f.ghost_bet.to_vector(),
          f.winnings.to_vector(),
          f.dealer,
          f.card_deck.to_vector(),
          f.card_cue.to_vector(),
          f.top_cards,
          f.hock_card,
          f.player_bet_unit.to_vector(),
          f.ledger};
}

// A table in play after a turn: player 1 has a stake on 3 that has just won and a coppered stake
// on 5 barred, with a unit of $10; player 2 a coppered half stake on 9, winnings and a unit of
// $10; player 3 a lost mark on the King, whose four cards are all seen; player 4 winnings.
struct TableInPlay {
  TestTable t;
  TableInPlay() {
    Facts& f = t.facts;
    f.dealer = Dealer{0};
    lay_test_deck(f);
    // The four Kings dealt: two won, two lost.
    f.card_deck.clear();
    for (int rank = 1; rank <= 13; ++rank)
      for (int i = 0; i < 4; ++i)
        f.card_deck.add_end(
            CardDeck{rank == 13 ? (i % 2 ? Pile::right : Pile::left) : Pile::main, rank});
    f.card_cue.clear();
    for (int rank = 1; rank <= 13; ++rank)
      f.card_cue.add_end(rank == 13 ? CardCue{13, 4, "|O|O"} : CardCue{rank, 0, ""});
    f.top_cards = TopCards{3, 13};
    stake(f, Bet{1, 3, 20, N, F, 1});
    add_to_bank(f, -10);
    add_to_winnings(f, 1, 10);
    f.ghost_bet.add_front(OutcomeMark{1, 3, Outcome::won});
    stake(f, Bet{1, 5, 4, C, F, 0}, true);
    stake(f, Bet{2, 9, 5, C, H, 0});
    add_to_winnings(f, 2, 12);
    add_to_bank(f, -12);
    f.ghost_bet.add_front(OutcomeMark{3, 13, Outcome::lost});
    add_to_winnings(f, 4, 40);
    add_to_bank(f, -40);
    set_player_bet_unit(f, 1, 10);
    set_player_bet_unit(f, 2, 10);
    open_table_windows(t.console);
    show_bets(t.table, BetView::grid);
    open_test_main_menu(t.console, f);
  }
};

// One bet action, made through the Bet Action menu: the item, then the rank or the unit row.
struct ActionCase {
  const char* name;
  int player;
  int item;              // 1 Normal .. 5 Collect, 6 Leave Table, 7 Betting Unit
  int pick = 0;          // the rank, or the row of the Bet Unit menu
  bool refused = false;  // the rules refuse it: Enter answers the message
  const char* took_back;
};

const ActionCase kActions[] = {
    {.name = "stake placed", .player = 2, .item = 1, .pick = 7, .took_back = "Player 2's $10 on 7"},
    {.name = "coppered stake placed",
     .player = 2,
     .item = 2,
     .pick = 12,
     .took_back = "Player 2's $10 against Q"},
    {.name = "stake coppered",
     .player = 1,
     .item = 2,
     .pick = 3,
     .took_back = "Player 1's Copper on 3"},
    {.name = "half stake made full",
     .player = 2,
     .item = 2,
     .pick = 9,
     .took_back = "Player 2's Copper on 9"},
    {.name = "barred stake back in play",
     .player = 1,
     .item = 1,
     .pick = 5,
     .took_back = "Player 1's Normal on 5"},
    {.name = "stake halved",
     .player = 1,
     .item = 3,
     .pick = 3,
     .took_back = "Player 1's Halve on 3"},
    {.name = "barred stake halved",
     .player = 1,
     .item = 3,
     .pick = 5,
     .took_back = "Player 1's Halve on 5"},
    {.name = "stake barred", .player = 1, .item = 4, .pick = 3, .took_back = "Player 1's Bar on 3"},
    {.name = "stake collected",
     .player = 1,
     .item = 5,
     .pick = 3,
     .took_back = "Player 1's Collect on 3"},
    {.name = "refused, its outcome mark gone",
     .player = 3,
     .item = 1,
     .pick = 13,
     .refused = true,
     .took_back = "Player 3's Normal on K"},
    {.name = "unit changed",
     .player = 2,
     .item = 7,
     .pick = 6,
     .took_back = "Player 2's unit of $100"},
    {.name = "player leaving", .player = 4, .item = 6, .took_back = "Player 4's Leave Table"},
    {.name = "player leaving with stakes",
     .player = 1,
     .item = 6,
     .took_back = "Player 1's Leave Table"},
};

class TakeBackAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(TakeBackAction, PutsEveryFactBackAsItWasBefore) {
  const ActionCase& c = GetParam();
  TableInPlay table;
  Facts& facts = table.t.facts;
  const TableFacts before = table_facts(facts);
  ScriptedTerminal& keys = table.t.terminal;
  keys.down(c.item - 1).enter();
  if (c.pick > 0) keys.down(c.pick - 1).enter();
  if (c.refused) keys.enter();
  // Leave Table ends the betting at its message; every other action goes back to the menu.
  if (c.item == 6)
    keys.enter();
  else
    keys.esc();
  player_betting(table.t.table, c.player);
  ASSERT_EQ(keys.keys_left(), 0u);
  ASSERT_NE(table_facts(facts), before) << "the action changed nothing";
  ASSERT_EQ(facts.take_back.size(), 1u);
  EXPECT_EQ(check_take_back(facts), "");

  EXPECT_EQ(take_back_last(facts), c.took_back);
  EXPECT_EQ(table_facts(facts), before);
  EXPECT_EQ(check_state(facts), "");
  EXPECT_TRUE(facts.take_back.empty());
  EXPECT_EQ(take_back_last(facts), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TakeBackAction, ::testing::ValuesIn(kActions),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Pressed again and again, take-back goes back one action at a time to the table as the last
// Deal left it.
TEST(TakeBack, GoesBackOneActionAtATimeToTheLastDeal) {
  TableInPlay table;
  Facts& facts = table.t.facts;
  std::vector<TableFacts> states{table_facts(facts)};
  const std::vector<std::pair<int, BetAction>> actions = {
      {2, BetAction::on(BetAction::normal, 7)}, {2, BetAction::on(BetAction::against, 7)},
      {1, BetAction::on(BetAction::bar, 3)},    {2, BetAction::on(BetAction::halve, 7)},
      {1, BetAction::on(BetAction::normal, 3)}, {5, BetAction::on(BetAction::against, 1)},
  };
  for (const auto& [player, action] : actions) {
    do_bet_action(table.t.table, player, action);
    states.push_back(table_facts(facts));
  }
  ASSERT_EQ(facts.take_back.size(), actions.size());
  for (std::size_t n = actions.size(); n > 0; --n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(take_back_last(facts).has_value());
    EXPECT_EQ(table_facts(facts), states[n - 1]);
    EXPECT_EQ(check_state(facts), "");
  }
  EXPECT_EQ(take_back_last(facts), std::nullopt);
}

// A player's take-back lifts that player's last action alone: the other players' actions made
// after it stay, and the table is the one they would have made without it.
TEST(TakeBack, APlayersOwnLeavesTheOtherPlayersLaterActions) {
  TableInPlay table;
  TableInPlay without;  // the same table where player 1 never made the action
  Facts& facts = table.t.facts;
  auto act = [](TableInPlay& on, int player, BetAction::Kind kind, int rank) {
    do_bet_action(on.t.table, player, BetAction::on(kind, rank));
  };
  act(table, 1, BetAction::normal, 7);
  act(table, 2, BetAction::normal, 7);
  act(table, 1, BetAction::halve, 3);  // player 1's last
  act(table, 2, BetAction::against, 7);
  act(table, 5, BetAction::normal, 7);
  act(without, 1, BetAction::normal, 7);
  act(without, 2, BetAction::normal, 7);
  act(without, 2, BetAction::against, 7);
  act(without, 5, BetAction::normal, 7);

  EXPECT_EQ(take_back_last_of(facts, 1), "Player 1's Halve on 3");
  EXPECT_EQ(table_facts(facts), table_facts(without.t.facts));
  EXPECT_EQ(check_state(facts), "");
  EXPECT_EQ(check_take_back(facts), "");
  EXPECT_EQ(take_back_last_of(facts, 3), std::nullopt);

  // What is kept afterwards is what the table without it kept: taken back from the table's
  // last, each step gives the same table on both.
  ASSERT_EQ(facts.take_back.size(), without.t.facts.take_back.size());
  for (const char* want : {"Player 5's $2 on 7", "Player 2's Copper on 7", "Player 2's $10 on 7",
                           "Player 1's $10 on 7"}) {
    EXPECT_EQ(take_back_last(facts), want);
    EXPECT_EQ(take_back_last(without.t.facts), want);
    EXPECT_EQ(table_facts(facts), table_facts(without.t.facts));
  }
}

// Nothing to take back rings the bell and says so; a take-back names what it took back. Either
// text stands on the status line while the next menu waits, in place of its prompt.
TEST(TakeBack, TheUKeyInTheBetActionMenuTakesBackThePlayersLast) {
  TableInPlay table;
  Facts& facts = table.t.facts;
  const TableFacts before = table_facts(facts);
  ScriptedTerminal& keys = table.t.terminal;
  std::vector<std::string> status;
  auto status_then = [&] { keys.then([&] { status.push_back(table.t.row(15)); }); };
  keys.key('u');
  status_then();
  keys.enter().down(6).enter();  // $10 on 7
  keys.key('U');
  status_then();
  keys.key('u');
  status_then();
  keys.enter().esc();  // Normal Bets, then back: the prompt again
  status_then();
  keys.esc();
  player_betting(table.t.table, 2);
  EXPECT_EQ(table.t.terminal.bells(), 2);
  EXPECT_EQ(status, (std::vector<std::string>{padded(" Player 2 has nothing to take back "),
                                              padded(" Took back Player 2's $10 on 7 "),
                                              padded(" Player 2 has nothing to take back "),
                                              padded(" Arrows/Enter=Pick  Esc=Done")}));
  EXPECT_EQ(table_facts(facts), before);
}

}  // namespace
}  // namespace tavorn
