/*
 * Checks what each bet action does to the facts of a table: stakes, winnings, outcome marks and
 * the refusal given. A table of cases drives apply_bet_action for player 2 on the seven, among
 * stakes and marks of others that have to survive. The single tests then follow short sequences
 * with settled turns, and do_bet_action with its status line and key. Last, a long random run
 * mixes bets, turns and departures and checks money and invariants after each step.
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

// Spelled out again because the constants in bet_action.cpp sit in an unnamed namespace, out of
// reach from here. A refusal reworded there fails these tests until its copy here is changed too,
// spaces included.
constexpr const char* kDeckExhausted = " Deck exhausted -- press Enter ";
constexpr const char* kDepleted = " Denomination depleted -- press Enter ";
constexpr const char* kNoBetToHalve = " No such bet to halve -- press Enter ";
constexpr const char* kCantHalveOne = " Can't halve a $1 bet -- press Enter ";
constexpr const char* kNoBetToBar = " No such bet to bar -- press Enter ";
constexpr const char* kNoBetToCollect = " No such bet to collect -- press Enter ";
constexpr const char* kNoWinningBet = " No such winning bet -- press Enter ";

enum class Stake { none, bet, barred };

// One row of the rule table. C++20 wants the named fields of a row in the order declared here, so
// moving a field means reordering the rows. A row that leaves out action silently gets the zero
// kind, done_betting.
struct ActionCase {
  const char* name;
  Stake now;
  // Player 2 on the seven when now is bet or barred.
  Bet stake{};
  // The player's record on the seven from the last turn.
  std::optional<Outcome> mark = std::nullopt;
  // The main pile is empty. Placing and coppering test this before they look for a stake, so
  // changing an existing or barred stake is refused as well.
  bool deck_exhausted = false;
  // All four sevens have been seen. This refuses a new stake and the return of a barred one by
  // Normal or Copper, while a stake still in facts.bet can be changed.
  bool depleted = false;
  BetAction::Kind action;
  const char* refusal = nullptr;  // nullptr when the action is carried out
  Stake after;
  Bet result{};  // the player's stake on the seven afterwards
  // Relative to the $20 the test starts with: a new $5 stake gives -5, collecting $8 gives 8.
  Money winnings_change = 0;
  // Of the actions on a rank, a refused Collect alone leaves the mark; the others clear the
  // player's marks on the rank first, even if they then refuse.
  bool mark_kept = false;
};
// A failing case is reported by its name.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr BetAction::Kind kNormal = BetAction::normal;
constexpr BetAction::Kind kCopper = BetAction::against;
constexpr BetAction::Kind kHalve = BetAction::halve;
constexpr BetAction::Kind kBar = BetAction::bar;
constexpr BetAction::Kind kCollect = BetAction::collect;
constexpr Stake kNone = Stake::none;
constexpr Stake kBet = Stake::bet;
constexpr Stake kBarred = Stake::barred;
constexpr Outcome kWon = Outcome::won;
constexpr Outcome kLost = Outcome::lost;
const Bet kNothing{};

// The player's unit is $5 throughout.
// clang-format off
const ActionCase kCases[] = {
    // No stake on the rank.
    {.name = "none_normal", .now = kNone, .mark = kLost, .action = kNormal, .after = kBet,
     .result = {2, 7, 5, N, F, 0}, .winnings_change = -5},
    {.name = "none_copper", .now = kNone, .action = kCopper, .after = kBet,
     .result = {2, 7, 5, C, F, 0}, .winnings_change = -5},
    {.name = "none_normal_deck_exhausted", .now = kNone, .mark = kLost, .deck_exhausted = true,
     .action = kNormal, .refusal = kDeckExhausted, .after = kNone},
    {.name = "none_copper_depleted", .now = kNone, .mark = kLost, .depleted = true,
     .action = kCopper, .refusal = kDepleted, .after = kNone},
    {.name = "none_halve", .now = kNone, .mark = kLost, .action = kHalve, .refusal = kNoBetToHalve,
     .after = kNone},
    {.name = "none_bar", .now = kNone, .mark = kLost, .action = kBar, .refusal = kNoBetToBar,
     .after = kNone},
    {.name = "none_collect", .now = kNone, .mark = kLost, .action = kCollect,
     .refusal = kNoBetToCollect, .after = kNone, .mark_kept = true},
    // A stake on the rank.
    {.name = "bet_normal_undoes_copper_and_half", .now = kBet, .stake = {2, 7, 6, C, H, 2},
     .mark = kWon, .action = kNormal, .after = kBet, .result = {2, 7, 6, N, F, 2}},
    {.name = "bet_copper_on_depleted_rank", .now = kBet, .stake = {2, 7, 6, N, F, 1},
     .depleted = true, .action = kCopper, .after = kBet, .result = {2, 7, 6, C, F, 1}},
    {.name = "bet_normal_deck_exhausted", .now = kBet, .stake = {2, 7, 6, C, F, 0}, .mark = kWon,
     .deck_exhausted = true, .action = kNormal, .refusal = kDeckExhausted, .after = kBet,
     .result = {2, 7, 6, C, F, 0}},
    {.name = "bet_halve", .now = kBet, .stake = {2, 7, 6, C, F, 1}, .mark = kLost,
     .deck_exhausted = true, .depleted = true, .action = kHalve, .after = kBet,
     .result = {2, 7, 6, C, H, 1}},
    {.name = "bet_halve_again_stays_half", .now = kBet, .stake = {2, 7, 6, N, H, 0},
     .action = kHalve, .after = kBet, .result = {2, 7, 6, N, H, 0}},
    {.name = "bet_halve_one_dollar", .now = kBet, .stake = {2, 7, 1, N, F, 0}, .mark = kLost,
     .action = kHalve, .refusal = kCantHalveOne, .after = kBet, .result = {2, 7, 1, N, F, 0}},
    {.name = "bet_bar", .now = kBet, .stake = {2, 7, 6, C, H, 3}, .mark = kWon,
     .deck_exhausted = true, .action = kBar, .after = kBarred, .result = {2, 7, 6, C, H, 3}},
    {.name = "bet_collect_won", .now = kBet, .stake = {2, 7, 8, N, F, 2}, .mark = kWon,
     .deck_exhausted = true, .action = kCollect, .after = kNone, .winnings_change = 8},
    {.name = "bet_collect_lost", .now = kBet, .stake = {2, 7, 3, N, F, 0}, .mark = kLost,
     .action = kCollect, .refusal = kNoWinningBet, .after = kBet, .result = {2, 7, 3, N, F, 0},
     .mark_kept = true},
    {.name = "bet_collect_unmarked", .now = kBet, .stake = {2, 7, 4, N, F, 0}, .action = kCollect,
     .refusal = kNoWinningBet, .after = kBet, .result = {2, 7, 4, N, F, 0}},
    // A barred stake on the rank.
    {.name = "barred_normal", .now = kBarred, .stake = {2, 7, 4, C, H, 1}, .mark = kLost,
     .action = kNormal, .after = kBet, .result = {2, 7, 4, N, F, 1}},
    {.name = "barred_copper_depleted", .now = kBarred, .stake = {2, 7, 4, N, F, 1}, .mark = kLost,
     .depleted = true, .action = kCopper, .refusal = kDepleted, .after = kBarred,
     .result = {2, 7, 4, N, F, 1}},
    {.name = "barred_normal_deck_exhausted", .now = kBarred, .stake = {2, 7, 4, N, F, 1},
     .deck_exhausted = true, .action = kNormal, .refusal = kDeckExhausted, .after = kBarred,
     .result = {2, 7, 4, N, F, 1}},
    {.name = "barred_halve_one_dollar", .now = kBarred, .stake = {2, 7, 1, C, F, 2}, .mark = kLost,
     .depleted = true, .action = kHalve, .after = kBet, .result = {2, 7, 1, C, H, 2}},
    {.name = "barred_bar_changes_nothing", .now = kBarred, .stake = {2, 7, 4, N, F, 0},
     .mark = kLost, .action = kBar, .after = kBarred, .result = {2, 7, 4, N, F, 0}},
    {.name = "barred_collect", .now = kBarred, .stake = {2, 7, 4, N, F, 1}, .mark = kWon,
     .action = kCollect, .refusal = kNoBetToCollect, .after = kBarred, .result = {2, 7, 4, N, F, 1},
     .mark_kept = true},
};
// clang-format on

class BetActionRule : public ::testing::TestWithParam<ActionCase> {};

// Builds the facts a row describes, applies its action and compares what the action could have
// touched. The unit is $5 and no existing stake in the rows is $5, so an amount kept from the old
// stake can't be mistaken for a newly placed one.
TEST_P(BetActionRule, ChangesTheStakeOrRefuses) {
  const ActionCase& c = GetParam();
  Facts facts;
  facts.dealer = Dealer{0};
  lay_test_deck(facts);
  // The deck still has 52 cards, but they all lie on the left pile, and place() asks for a card on
  // the main pile.
  if (c.deck_exhausted) {
    facts.card_deck.clear();
    for (int rank = 1; rank <= 13; ++rank)
      for (int i = 0; i < 4; ++i) facts.card_deck.add_end(CardDeck{Pile::left, rank});
  }
  if (c.depleted) {
    facts.card_cue.remove_every([](const CardCue& q) { return q.rank == 7; });
    facts.card_cue.add_end(CardCue{7, 4, "XX"});
  }
  set_player_bet_unit(facts, 2, 5);
  add_to_winnings(facts, 2, 20);
  // Other stakes and records that no action on player 2's seven may touch.
  const Bet other_rank{2, 3, 2, N, F, 0};
  const Bet other_player{3, 7, 2, C, F, 0};
  // These go in front while the stake under test goes to the end below, so finding it first
  // afterwards proves that the action took it out and added it again at the front.
  facts.bet.add_front(other_rank);
  facts.bet.add_front(other_player);
  facts.ghost_bet.add_front(OutcomeMark{2, 3, Outcome::won});
  facts.ghost_bet.add_front(OutcomeMark{3, 7, Outcome::won});
  if (c.now == Stake::bet) facts.bet.add_end(c.stake);
  if (c.now == Stake::barred) facts.barred_bet.add_front(c.stake);
  if (c.mark) facts.ghost_bet.add_end(OutcomeMark{2, 7, *c.mark});
  // The seeded winnings and stakes have no counterpart in the bank, so the total need not be zero.
  // It must just stay the same: a new $5 stake takes 5 from the winnings and puts 5 on the layout.
  const std::int64_t before = money_on_table(facts);

  auto refusal = apply_bet_action(facts, 2, BetAction::on(c.action, 7));

  if (c.refusal != nullptr) {
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(std::string(*refusal), c.refusal);
  } else {
    EXPECT_FALSE(refusal.has_value()) << std::string(refusal.value_or(""));
  }
  auto on_seven = [](const Bet& b) { return b.player == 2 && b.rank == 7; };
  const Bet* bet = facts.bet.first(on_seven);
  const BarredBet* barred = facts.barred_bet.first(on_seven);
  // Each outcome also looks at the list the stake should not be in, so a stake that was barred but
  // also left in facts.bet is caught.
  switch (c.after) {
    case Stake::none:
      EXPECT_EQ(bet, nullptr);
      EXPECT_EQ(barred, nullptr);
      break;
    case Stake::bet:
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
      facts.ghost_bet.any([](const OutcomeMark& g) { return g.player == 2 && g.rank == 7; });
  EXPECT_EQ(marked, c.mark && c.mark_kept);
  EXPECT_TRUE(facts.bet.any([&](const Bet& b) { return b == other_rank; }));
  EXPECT_TRUE(facts.bet.any([&](const Bet& b) { return b == other_player; }));
  EXPECT_EQ(facts.ghost_bet.size(), 2u + (marked ? 1u : 0u));
  EXPECT_EQ(money_on_table(facts), before);
  EXPECT_EQ(check_invariants(facts), "");
}

// GoogleTest builds the test names from the row names, which must therefore be unique and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BetAction, BetActionRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both actions return before any mark is cleared, unlike a refused Normal Bets. The winnings gain
// no entry for the player, not even one of zero.
TEST(BetAction, DoneAndNoBetChangeNothing) {
  Facts facts;
  facts.dealer = Dealer{0};
  lay_test_deck(facts);
  facts.bet.add_front(Bet{1, 1, 2, N, F, 0});
  facts.ghost_bet.add_front(OutcomeMark{1, 1, Outcome::won});
  for (BetAction action : {BetAction::done(), BetAction::none()}) {
    EXPECT_FALSE(apply_bet_action(facts, 1, action).has_value());
    EXPECT_EQ(facts.bet.size(), 1u);
    EXPECT_EQ(facts.ghost_bet.size(), 1u);
    EXPECT_TRUE(facts.winnings.empty());
  }
}

// A refused action can still change what comes next. The default $2 stake wins on the five and
// stands at $4; Normal Bets clears the won mark before it finds the deck exhausted, and Collect,
// which needs that mark, then refuses although the stake is still there.
TEST(BetAction, CollectAfterRefusedNormalFindsNoWinningBet) {
  Facts facts;
  facts.dealer = Dealer{0};
  lay_test_deck(facts);
  ASSERT_FALSE(apply_bet_action(facts, 1, BetAction::on(BetAction::normal, 5)));
  settle_turn(facts, 5, 9);
  ASSERT_TRUE(facts.ghost_bet.any([](const OutcomeMark& g) { return g.outcome == Outcome::won; }));
  facts.card_deck.clear();  // the last turn of the deck has been dealt

  EXPECT_EQ(std::string(*apply_bet_action(facts, 1, BetAction::on(BetAction::normal, 5))),
            kDeckExhausted);
  EXPECT_EQ(std::string(*apply_bet_action(facts, 1, BetAction::on(BetAction::collect, 5))),
            kNoWinningBet);
  EXPECT_EQ(facts.bet.first()->amount, 4);
}

// A coppered stake wins when its rank is the losing card, the second one given to settle_turn.
// Placing takes the winnings to -10, the win makes the stake 20, and collecting gives -10 + 20 =
// 10, matched by -10 in the bank.
TEST(BetAction, CollectTakesTheWholeAmountAfterAWin) {
  Facts facts;
  facts.dealer = Dealer{0};
  lay_test_deck(facts);
  set_player_bet_unit(facts, 4, 10);
  ASSERT_FALSE(apply_bet_action(facts, 4, BetAction::on(BetAction::against, 12)));
  EXPECT_EQ(winnings_of(facts, 4), -10);
  settle_turn(facts, 3, 12);
  ASSERT_FALSE(apply_bet_action(facts, 4, BetAction::on(BetAction::collect, 12)));
  EXPECT_EQ(winnings_of(facts, 4), 10);
  EXPECT_TRUE(facts.bet.empty());
  EXPECT_TRUE(facts.ghost_bet.empty());
  EXPECT_EQ(facts.dealer->bank, -10);
}

// Player 3 has set no unit and so bets the default $2. New stakes go to the front, which puts
// player 3's before player 1's.
TEST(BetAction, EachPlayerBetsTheirOwnUnitLatestFirst) {
  Facts facts;
  facts.dealer = Dealer{0};
  lay_test_deck(facts);
  set_player_bet_unit(facts, 1, 25);
  apply_bet_action(facts, 1, BetAction::on(BetAction::normal, 1));
  apply_bet_action(facts, 3, BetAction::on(BetAction::normal, 1));
  EXPECT_EQ(facts.bet.to_vector(), (std::vector<Bet>{{3, 1, 2, N, F, 0}, {1, 1, 25, N, F, 0}}));
  EXPECT_EQ(winnings_of(facts, 1), -25);
  EXPECT_EQ(winnings_of(facts, 3), -2);
}

// A refusal through the table: bell, the text on the status line while the key is awaited, the
// line cleared afterwards.
TEST(BetAction, RefusalIsReportedOnTheStatusLine) {
  TestTable t;
  open_table_windows(t.console);
  t.facts.dealer = Dealer{0};
  lay_test_deck(t.facts);
  t.terminal.key('x');

  do_bet_action(t.table, 1, BetAction::on(BetAction::halve, 3));

  EXPECT_EQ(t.terminal.bells(), 1);
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  std::string shown;
  // last_frame holds the screen as it stood while the key was awaited; t.row below reads it after
  // the line was cleared.
  for (int col = 0; col < kTableCols; ++col) shown += char(t.terminal.last_frame()[15][col].ch);
  EXPECT_EQ(shown, " No such bet to halve -- press Enter    ");
  EXPECT_EQ(t.row(15), std::string(40, ' '));
  EXPECT_EQ(t.console.current_window(), 14);
}

// No key is scripted, so waiting for one would run out of input and fail the test.
TEST(BetAction, CarriedOutActionNeedsNoKey) {
  TestTable t;
  open_table_windows(t.console);
  t.facts.dealer = Dealer{0};
  lay_test_deck(t.facts);
  do_bet_action(t.table, 1, BetAction::on(BetAction::normal, 3));
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(t.facts.bet.size(), 1u);
}

// Many random bet actions, turns and departures: the money on the layout, in the players'
// winnings and in the bank, plus what left with the players, always adds up to nothing.
TEST(BetAction, MoneyBalancesOverALongRun) {
  TestTable t;
  open_table_windows(t.console);
  t.facts.dealer = Dealer{0};
  lay_test_deck(t.facts);
  // The fixed seed makes a failing step repeatable, though only with the same standard library:
  // C++ leaves the algorithm of uniform_int_distribution open.
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int units[] = {2, 5, 10, 20, 25, 100};
  const BetAction::Kind kinds[] = {BetAction::normal, BetAction::against, BetAction::halve,
                                   BetAction::bar, BetAction::collect};
  int refused = 0, settled = 0, left = 0;
  for (int step = 0; step < 20000; ++step) {
    int roll = pick(0, 99);
    if (roll < 70) {
      int player = pick(1, 5);
      if (pick(0, 9) == 0) set_player_bet_unit(t.facts, player, units[pick(0, 5)]);
      BetAction action = BetAction::on(kinds[pick(0, 4)], pick(1, 13));
      // Refusals must keep the money balanced too. Calling apply_bet_action directly means that
      // none of them waits for a key.
      if (apply_bet_action(t.facts, player, action)) ++refused;
    } else if (roll < 71) {
      // The deck runs out or is dealt afresh; a rank's four cards are all seen.
      t.facts.card_deck.clear();
      t.facts.card_cue.clear();
      lay_test_deck(t.facts);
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
      // One turn in six gets two cards of the same rank on purpose; independent picks alone would
      // give one in 13.
      int loser = pick(0, 5) == 0 ? winner : pick(1, 13);
      settle_turn(t.facts, winner, loser);
      ++settled;
    } else {
      set_current_player(t.facts, pick(1, 5));
      // Queued before the call, because leave_table waits for a key on its message.
      t.terminal.key(13);
      leave_table(t.table);
      ++left;
    }
    // Checked after each step, so the number reported is that of the step that first broke the
    // balance.
    ASSERT_EQ(check_money(t.facts), "") << "step " << step;
    ASSERT_EQ(check_invariants(t.facts), "") << "step " << step;
  }
  // The run went through every kind of event.
  EXPECT_GT(refused, 0);
  EXPECT_GT(settled, 0);
  EXPECT_GT(left, 0);
  // A player leaving with winnings of zero takes nothing away, so the count of departures alone
  // would not show that money left the table.
  EXPECT_NE(t.facts.ledger.taken_away, 0);
}

}  // namespace
}  // namespace tavorn
