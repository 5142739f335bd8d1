/*
 * Checks the bet actions at three levels: a table of single actions on the facts, short sequences
 * that mix actions with settled turns, and calls through a table with a scripted terminal. The
 * table-driven test builds fresh facts for each case, surrounds player 2's seven with stakes and
 * marks of others, applies one action, and compares stake, winnings and marks with the case. A
 * long random run at the end mixes actions, turns, deck changes and departures, and checks the
 * money balance and the invariants after each step.
 */
#include "betting/bet_action.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "betting/bet_menu.h"
#include "betting/settle.h"
#include "tests/support/stakes.h"
#include "tests/support/test_support.h"
#include "tests/support/test_windows.h"

namespace tavorn {
namespace {

using namespace stakes;

// These repeat the texts in bet_action.cpp, where they are private, so a change of wording has to
// be made in both places.
constexpr const char* kDeckExhausted = " Deck exhausted -- press Enter ";
constexpr const char* kDepleted = " Denomination depleted -- press Enter ";
constexpr const char* kNoBetToHalve = " No such bet to halve -- press Enter ";
constexpr const char* kCantHalveOne = " Can't halve a $1 bet -- press Enter ";
constexpr const char* kNoBetToBar = " No such bet to bar -- press Enter ";
constexpr const char* kNoBetToCollect = " No such bet to collect -- press Enter ";
constexpr const char* kNoWinningBet = " No such winning bet -- press Enter ";

// Which list holds the player's stake on the seven: neither, the live stakes or the barred ones.
enum class Stake { none, bet, barred };

// One row of the rules: the state before the action, the action, and the state expected after it.
// The flags and the mark are independent of the stake, so a row can combine, say, a live stake
// with a depleted rank.
struct ActionCase {
  const char* name;
  Stake now;
  Bet stake;                    // player 2 on the seven when now is bet or barred
  std::optional<Outcome> mark;  // the player's record on the seven from the last turn
  // No card is left in the main pile, which refuses placing and coppering but no other action.
  bool deck_exhausted;
  // All four sevens have been seen, which matters only to placing or coppering without a live
  // stake.
  bool depleted;
  BetAction::Kind action;
  const char* refusal;  // nullptr when the action is carried out
  Stake after;
  // Not compared when after is none.
  Bet result;  // the player's stake on the seven afterwards
  // Relative to the $20 the player starts with: -5 for a new stake, 8 for a collected stake of $8.
  Money winnings_change;
  // True only in the rows where a collect is refused with a mark present; the other actions clear
  // the marks even when they are refused.
  bool mark_kept;
};
// A failing case is reported by its name.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr BetAction::Kind kNormal = BetAction::for_;
constexpr BetAction::Kind kCopper = BetAction::against;
constexpr BetAction::Kind kHalve = BetAction::halve;
constexpr BetAction::Kind kBar = BetAction::bar;
constexpr BetAction::Kind kCollect = BetAction::collect;
constexpr Stake kNone = Stake::none;
constexpr Stake kBet = Stake::bet;
constexpr Stake kBarred = Stake::barred;
constexpr Outcome kWon = Outcome::won;
constexpr Outcome kLost = Outcome::lost;
// Fills the stake and result columns of rows that have no stake to describe.
const Bet kNothing{};

// The player's unit is $5 throughout.
const ActionCase kCases[] = {
    // No stake on the rank.
    {"none_normal",
     kNone,
     kNothing,
     kLost,
     false,
     false,
     kNormal,
     nullptr,
     kBet,
     {2, 7, 5, N, F, 0},
     -5,
     false},
    {"none_copper",
     kNone,
     kNothing,
     std::nullopt,
     false,
     false,
     kCopper,
     nullptr,
     kBet,
     {2, 7, 5, C, F, 0},
     -5,
     false},
    {"none_normal_deck_exhausted", kNone, kNothing, kLost, true, false, kNormal, kDeckExhausted,
     kNone, kNothing, 0, false},
    {"none_copper_depleted", kNone, kNothing, kLost, false, true, kCopper, kDepleted, kNone,
     kNothing, 0, false},
    {"none_halve", kNone, kNothing, kLost, false, false, kHalve, kNoBetToHalve, kNone, kNothing, 0,
     false},
    {"none_bar", kNone, kNothing, kLost, false, false, kBar, kNoBetToBar, kNone, kNothing, 0,
     false},
    {"none_collect", kNone, kNothing, kLost, false, false, kCollect, kNoBetToCollect, kNone,
     kNothing, 0, true},
    // A stake on the rank.
    {"bet_normal_undoes_copper_and_half",
     kBet,
     {2, 7, 6, C, H, 2},
     kWon,
     false,
     false,
     kNormal,
     nullptr,
     kBet,
     {2, 7, 6, N, F, 2},
     0,
     false},
    {"bet_copper_on_depleted_rank",
     kBet,
     {2, 7, 6, N, F, 1},
     std::nullopt,
     false,
     true,
     kCopper,
     nullptr,
     kBet,
     {2, 7, 6, C, F, 1},
     0,
     false},
    {"bet_normal_deck_exhausted",
     kBet,
     {2, 7, 6, C, F, 0},
     kWon,
     true,
     false,
     kNormal,
     kDeckExhausted,
     kBet,
     {2, 7, 6, C, F, 0},
     0,
     false},
    {"bet_halve",
     kBet,
     {2, 7, 6, C, F, 1},
     kLost,
     true,
     true,
     kHalve,
     nullptr,
     kBet,
     {2, 7, 6, C, H, 1},
     0,
     false},
    {"bet_halve_again_stays_half",
     kBet,
     {2, 7, 6, N, H, 0},
     std::nullopt,
     false,
     false,
     kHalve,
     nullptr,
     kBet,
     {2, 7, 6, N, H, 0},
     0,
     false},
    {"bet_halve_one_dollar",
     kBet,
     {2, 7, 1, N, F, 0},
     kLost,
     false,
     false,
     kHalve,
     kCantHalveOne,
     kBet,
     {2, 7, 1, N, F, 0},
     0,
     false},
    {"bet_bar",
     kBet,
     {2, 7, 6, C, H, 3},
     kWon,
     true,
     false,
     kBar,
     nullptr,
     kBarred,
     {2, 7, 6, C, H, 3},
     0,
     false},
    {"bet_collect_won",
     kBet,
     {2, 7, 8, N, F, 2},
     kWon,
     true,
     false,
     kCollect,
     nullptr,
     kNone,
     kNothing,
     8,
     false},
    {"bet_collect_lost",
     kBet,
     {2, 7, 3, N, F, 0},
     kLost,
     false,
     false,
     kCollect,
     kNoWinningBet,
     kBet,
     {2, 7, 3, N, F, 0},
     0,
     true},
    {"bet_collect_unmarked",
     kBet,
     {2, 7, 4, N, F, 0},
     std::nullopt,
     false,
     false,
     kCollect,
     kNoWinningBet,
     kBet,
     {2, 7, 4, N, F, 0},
     0,
     false},
    // A barred stake on the rank.
    {"barred_normal",
     kBarred,
     {2, 7, 4, C, H, 1},
     kLost,
     false,
     false,
     kNormal,
     nullptr,
     kBet,
     {2, 7, 4, N, F, 1},
     0,
     false},
    {"barred_copper_depleted",
     kBarred,
     {2, 7, 4, N, F, 1},
     kLost,
     false,
     true,
     kCopper,
     kDepleted,
     kBarred,
     {2, 7, 4, N, F, 1},
     0,
     false},
    {"barred_normal_deck_exhausted",
     kBarred,
     {2, 7, 4, N, F, 1},
     std::nullopt,
     true,
     false,
     kNormal,
     kDeckExhausted,
     kBarred,
     {2, 7, 4, N, F, 1},
     0,
     false},
    {"barred_halve_one_dollar",
     kBarred,
     {2, 7, 1, C, F, 2},
     kLost,
     false,
     true,
     kHalve,
     nullptr,
     kBet,
     {2, 7, 1, C, H, 2},
     0,
     false},
    {"barred_bar_changes_nothing",
     kBarred,
     {2, 7, 4, N, F, 0},
     kLost,
     false,
     false,
     kBar,
     nullptr,
     kBarred,
     {2, 7, 4, N, F, 0},
     0,
     false},
    {"barred_collect",
     kBarred,
     {2, 7, 4, N, F, 1},
     kWon,
     false,
     false,
     kCollect,
     kNoBetToCollect,
     kBarred,
     {2, 7, 4, N, F, 1},
     0,
     true},
};

// Holds no state of its own; the facts are built inside the test, so no case can affect another.
class BetActionRule : public ::testing::TestWithParam<ActionCase> {};

TEST_P(BetActionRule, ChangesTheStakeOrRefuses) {
  const ActionCase& c = GetParam();
  Facts facts;
  facts.dealer.add_front(Dealer{0});
  lay_test_deck(facts);
  if (c.deck_exhausted) {
    // All 52 cards go to the left pile, so the deck is complete but has nothing more to deal.
    facts.card_deck.clear();
    for (int rank = 1; rank <= 13; ++rank)
      for (int i = 0; i < 4; ++i) facts.card_deck.add_end(CardDeck{Pile::left, rank});
  }
  if (c.depleted) {
    // The seven's existing cue record is removed first, so that the rank does not end up with two
    // records.
    facts.card_cue.remove_every([](const CardCue& q) { return q.rank == 7; });
    facts.card_cue.add_end(CardCue{7, 4, "XX"});
  }
  // With a unit of $5 and winnings of $20, a new stake must leave $15, and a result of zero cannot
  // pass by chance.
  set_player_bet_unit(facts, 2, 5);
  add_to_winnings(facts, 2, 20);
  // Other stakes and records that no action on player 2's seven may touch.
  const Bet other_rank{2, 3, 2, N, F, 0};
  // One neighbour shares the player and the other shares the rank, so an action that matched on
  // only one of the two would be caught.
  const Bet other_player{3, 7, 2, C, F, 0};
  facts.bet.add_front(other_rank);
  facts.bet.add_front(other_player);
  facts.ghost_bet.add_front(GhostBet{2, 3, Outcome::won});
  facts.ghost_bet.add_front(GhostBet{3, 7, Outcome::won});
  // Added at the end, behind both neighbours, so that finding it in front afterwards proves the
  // action took it out and put it back first.
  if (c.now == Stake::bet) facts.bet.add_end(c.stake);
  if (c.now == Stake::barred) facts.barred_bet.add_front(c.stake);
  if (c.mark) facts.ghost_bet.add_end(GhostBet{2, 7, *c.mark});
  // Taken after the setup, since the $20 given above is itself a change to the money.
  const std::int64_t before = money_on_table(facts);

  auto refusal = apply_bet_action(facts, 2, BetAction::on(c.action, 7));

  if (c.refusal != nullptr) {
    // Stops the test here when there is no refusal, because the next line dereferences it.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(std::string(*refusal), c.refusal);
  } else {
    // On an unexpected refusal its text is printed with the failure.
    EXPECT_FALSE(refusal.has_value()) << std::string(refusal.value_or(""));
  }
  auto on_seven = [](const Bet& b) { return b.player == 2 && b.rank == 7; };
  const Bet* bet = facts.bet.first(on_seven);
  const BarredBet* barred = facts.barred_bet.first(on_seven);
  switch (c.after) {
    case Stake::none:
      EXPECT_EQ(bet, nullptr);
      EXPECT_EQ(barred, nullptr);
      break;
    case Stake::bet:
      // The pointer is dereferenced just below, so a missing stake has to end the test.
      ASSERT_NE(bet, nullptr);
      EXPECT_EQ(*bet, c.result);
      EXPECT_EQ(barred, nullptr);
      // A stake placed or changed comes first; a refusal leaves it where it was.
      if (c.refusal == nullptr) {
        EXPECT_EQ(*facts.bet.first(), c.result);
      }
      break;
    case Stake::barred:
      ASSERT_NE(barred, nullptr);
      EXPECT_EQ(*barred, c.result);
      EXPECT_EQ(bet, nullptr);
      break;
  }
  EXPECT_EQ(winnings_of(facts, 2), 20 + c.winnings_change);
  const bool marked =
      facts.ghost_bet.any([](const GhostBet& g) { return g.player == 2 && g.rank == 7; });
  // A row without a mark expects none afterwards, whatever its mark_kept says.
  EXPECT_EQ(marked, c.mark && c.mark_kept);
  EXPECT_TRUE(facts.bet.any([&](const Bet& b) { return b == other_rank; }));
  EXPECT_TRUE(facts.bet.any([&](const Bet& b) { return b == other_player; }));
  // The two neighbouring marks must survive, and the player's own adds a third when it is kept.
  EXPECT_EQ(facts.ghost_bet.size(), 2u + (marked ? 1u : 0u));
  // An action only moves money: in none_normal the winnings fall from 20 to 15 while a stake of 5
  // appears.
  EXPECT_EQ(money_on_table(facts), before);
  EXPECT_EQ(check_invariants(facts), "");
}

// Uses the row's name as the test's name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BetAction, BetActionRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts with a stake and a won mark on the layout, so that clearing either by mistake would show.
// The winnings must stay empty, which means that not even a zero entry is created.
TEST(BetAction, DoneAndNoBetChangeNothing) {
  Facts facts;
  facts.dealer.add_front(Dealer{0});
  lay_test_deck(facts);
  facts.bet.add_front(Bet{1, 1, 2, N, F, 0});
  facts.ghost_bet.add_front(GhostBet{1, 1, Outcome::won});
  for (BetAction action : {BetAction::done(), BetAction::none()}) {
    EXPECT_FALSE(apply_bet_action(facts, 1, action).has_value());
    EXPECT_EQ(facts.bet.size(), 1u);
    EXPECT_EQ(facts.ghost_bet.size(), 1u);
    EXPECT_TRUE(facts.winnings.empty());
  }
}

// A refused bet still clears the won mark, and with it the right to collect. The player staked the
// default unit of 2 and the win made it 4, yet after the refusal the 4 stays on the layout.
TEST(BetAction, CollectAfterRefusedNormalFindsNoWinningBet) {
  Facts facts;
  facts.dealer.add_front(Dealer{0});
  lay_test_deck(facts);
  ASSERT_FALSE(apply_bet_action(facts, 1, BetAction::on(BetAction::for_, 5)));
  settle_turn(facts, 5, 9);
  // Makes sure the mark was there, so that the later refusal can only come from its being cleared.
  ASSERT_TRUE(facts.ghost_bet.any([](const GhostBet& g) { return g.outcome == Outcome::won; }));
  facts.card_deck.clear();  // the last turn of the deck has been dealt

  EXPECT_EQ(std::string(*apply_bet_action(facts, 1, BetAction::on(BetAction::for_, 5))),
            kDeckExhausted);
  EXPECT_EQ(std::string(*apply_bet_action(facts, 1, BetAction::on(BetAction::collect, 5))),
            kNoWinningBet);
  EXPECT_EQ(facts.bet.first()->amount, 4);
}

// Follows the money through a coppered win: the stake takes the winnings from 0 to -10, the losing
// queen pays it and makes it 20, and collecting brings the winnings to 10. The bank ends at -10,
// the other side of the player's gain.
TEST(BetAction, CollectTakesTheWholeAmountAfterAWin) {
  Facts facts;
  facts.dealer.add_front(Dealer{0});
  lay_test_deck(facts);
  set_player_bet_unit(facts, 4, 10);
  ASSERT_FALSE(apply_bet_action(facts, 4, BetAction::on(BetAction::against, 12)));
  EXPECT_EQ(winnings_of(facts, 4), -10);
  // The second rank is the losing one, and a coppered stake wins on it.
  settle_turn(facts, 3, 12);
  ASSERT_FALSE(apply_bet_action(facts, 4, BetAction::on(BetAction::collect, 12)));
  EXPECT_EQ(winnings_of(facts, 4), 10);
  EXPECT_TRUE(facts.bet.empty());
  EXPECT_TRUE(facts.ghost_bet.empty());
  EXPECT_EQ(facts.dealer.first()->bank, -10);
}

// Player 3 has set no unit and so stakes 2, while player 1 stakes 25. The later stake stands first
// in the list.
TEST(BetAction, EachPlayerBetsTheirOwnUnitLatestFirst) {
  Facts facts;
  facts.dealer.add_front(Dealer{0});
  lay_test_deck(facts);
  set_player_bet_unit(facts, 1, 25);
  apply_bet_action(facts, 1, BetAction::on(BetAction::for_, 1));
  apply_bet_action(facts, 3, BetAction::on(BetAction::for_, 1));
  EXPECT_EQ(facts.bet.to_vector(), (std::vector<Bet>{{3, 1, 2, N, F, 0}, {1, 1, 25, N, F, 0}}));
  EXPECT_EQ(winnings_of(facts, 1), -25);
  EXPECT_EQ(winnings_of(facts, 3), -2);
}

// A refusal through the table: bell, the text on the status line while the key is awaited, the
// line cleared afterwards.
TEST(BetAction, RefusalIsReportedOnTheStatusLine) {
  TestTable t;
  // The windows must be open before the refusal, which is written to the status window.
  open_table_windows(t.console);
  t.facts.dealer.add_front(Dealer{0});
  lay_test_deck(t.facts);
  // Queued beforehand, since the call does not return until it has read a key; any key will do,
  // although the text names Enter.
  t.terminal.key('x');

  do_bet_action(t.table, 1, BetAction::on(BetAction::halve, 3));

  EXPECT_EQ(t.terminal.bells(), 1);
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  std::string shown;
  // The last frame is the one shown while the key was awaited, so it still holds the text, 37
  // characters padded to the 40 columns of the row.
  for (int col = 0; col < kTableCols; ++col) shown += char(t.terminal.last_frame()[15][col].ch);
  EXPECT_EQ(shown, " No such bet to halve -- press Enter    ");
  // Reads the window contents after the call, where the line has already been cleared.
  EXPECT_EQ(t.row(15), std::string(40, ' '));
  EXPECT_EQ(t.console.current_window(), 14);
}

// No key is scripted, so a wait for one would fail the test.
TEST(BetAction, CarriedOutActionNeedsNoKey) {
  TestTable t;
  open_table_windows(t.console);
  t.facts.dealer.add_front(Dealer{0});
  lay_test_deck(t.facts);
  do_bet_action(t.table, 1, BetAction::on(BetAction::for_, 3));
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(t.facts.bet.size(), 1u);
}

// Many random bet actions, turns and departures: the money on the layout, in the players'
// winnings and in the bank, plus what left with the players, always adds up to nothing.
TEST(BetAction, MoneyBalancesOverALongRun) {
  TestTable t;
  open_table_windows(t.console);
  t.facts.dealer.add_front(Dealer{0});
  lay_test_deck(t.facts);
  // The fixed seed makes a run of the same build repeat itself, so a failing step can be reached
  // again.
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int units[] = {2, 5, 10, 20, 25, 100};
  const BetAction::Kind kinds[] = {BetAction::for_, BetAction::against, BetAction::halve,
                                   BetAction::bar, BetAction::collect};
  // Counted to show at the end that the random choices really reached these events.
  int refused = 0, settled = 0, left = 0;
  for (int step = 0; step < 20000; ++step) {
    // Out of 100 rolls, 70 are bet actions, 1 changes the deck, 26 settle a turn and 3 make a
    // player leave.
    int roll = pick(0, 99);
    if (roll < 70) {
      int player = pick(1, 5);
      // About one bet action in ten is preceded by a change of unit, so stakes of different sizes
      // mix on the layout.
      if (pick(0, 9) == 0) set_player_bet_unit(t.facts, player, units[pick(0, 5)]);
      BetAction action = BetAction::on(kinds[pick(0, 4)], pick(1, 13));
      if (apply_bet_action(t.facts, player, action)) ++refused;
    } else if (roll < 71) {
      // The deck runs out or is dealt afresh; a rank's four cards are all seen.
      t.facts.card_deck.clear();
      // Cleared together with the deck, so the fresh layout does not add to old cue records.
      t.facts.card_cue.clear();
      lay_test_deck(t.facts);
      // One deck change in three leaves the main pile empty, so that placing is refused until a
      // later change restores it.
      if (pick(0, 2) == 0) {
        t.facts.card_deck.clear();
        for (int rank = 1; rank <= 13; ++rank)
          for (int i = 0; i < 4; ++i) t.facts.card_deck.add_end(CardDeck{Pile::left, rank});
      }
      int depleted = pick(1, 13);
      t.facts.card_cue.remove_every([&](const CardCue& q) { return q.rank == depleted; });
      t.facts.card_cue.add_end(CardCue{depleted, 4, "XX"});
    } else if (roll < 97) {
      int winner = pick(1, 13);
      // About one turn in six is forced to show the same rank twice, which independent picks would
      // give only once in thirteen.
      int loser = pick(0, 5) == 0 ? winner : pick(1, 13);
      settle_turn(t.facts, winner, loser);
      ++settled;
    } else {
      // Leaving acts on the current player, so one is chosen first; the Enter queued next answers
      // the wait for a key.
      set_current_player(t.facts, pick(1, 5));
      t.terminal.key(13);
      leave_table(t.table);
      ++left;
    }
    // Checked at each step rather than once at the end, so the first action that breaks the
    // balance is the one reported.
    ASSERT_EQ(check_money(t.facts), "") << "step " << step;
    ASSERT_EQ(check_invariants(t.facts), "") << "step " << step;
  }
  // The run went through every kind of event.
  EXPECT_GT(refused, 0);
  EXPECT_GT(settled, 0);
  EXPECT_GT(left, 0);
  // At least some money must have left with the players, or the balance would never have tested
  // that part of the sum.
  EXPECT_NE(t.facts.ledger.taken_away, 0);
}

}  // namespace
}  // namespace tavorn
