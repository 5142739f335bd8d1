#include "betting/settle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/stakes.h"

namespace tavorn {
namespace {

using namespace stakes;

struct SettleCase {
  const char* name;
  Bet bet;
  int winner;
  int loser;
  std::optional<Bet> stays;        // the bet left on the layout, if any
  std::optional<Outcome> outcome;  // the record left for the bet, if any
  Money bank_change;
  Money winnings_change;
};
// A failing case is reported by its name.
void PrintTo(const SettleCase& c, std::ostream* os) {
  *os << c.name;
}

// Player 1 bets on the seven throughout; W and L say how the seven came up.
const SettleCase kCases[] = {
    // A win rides as a parley.
    {"full_wins", {1, 7, 2, N, F, 0}, 7, 3, Bet{1, 7, 4, N, F, 1}, Outcome::won, -2, 0},
    {"half_wins", {1, 7, 5, N, H, 1}, 7, 3, Bet{1, 7, 7, N, F, 2}, Outcome::won, -2, 0},
    {"coppered_wins_on_loser",
     {1, 7, 5, C, F, 0},
     3,
     7,
     Bet{1, 7, 10, C, F, 1},
     Outcome::won,
     -5,
     0},
    {"coppered_half_wins", {1, 7, 6, C, H, 2}, 3, 7, Bet{1, 7, 9, C, F, 3}, Outcome::won, -3, 0},
    // The fourth win is paid off and taken down.
    {"fourth_win_returned", {1, 7, 16, N, F, 3}, 7, 3, std::nullopt, Outcome::returned, -16, 32},
    {"fourth_half_win_returned", {1, 7, 5, N, H, 3}, 7, 3, std::nullopt, Outcome::returned, -2, 7},
    {"coppered_fourth_win", {1, 7, 8, C, H, 3}, 3, 7, std::nullopt, Outcome::returned, -4, 12},
    // A split takes half; a $1 stake goes whole.
    {"split_one_dollar", {1, 7, 1, N, F, 2}, 7, 7, std::nullopt, Outcome::lost, 1, 0},
    {"split_one_dollar_half", {1, 7, 1, C, H, 0}, 7, 7, std::nullopt, Outcome::lost, 1, 0},
    {"split_full", {1, 7, 5, C, F, 2}, 7, 7, Bet{1, 7, 2, C, F, 2}, Outcome::lost, 3, 0},
    {"split_half", {1, 7, 5, N, H, 1}, 7, 7, Bet{1, 7, 3, N, F, 1}, Outcome::lost, 2, 0},
    // A full loss goes to the bank, a half stake loses half.
    {"full_loses", {1, 7, 5, N, F, 1}, 3, 7, std::nullopt, Outcome::lost, 5, 0},
    {"coppered_full_loses", {1, 7, 5, C, F, 0}, 7, 3, std::nullopt, Outcome::lost, 5, 0},
    {"half_loses", {1, 7, 5, N, H, 2}, 3, 7, Bet{1, 7, 2, N, F, 2}, Outcome::lost, 3, 0},
    {"coppered_half_loses", {1, 7, 7, C, H, 1}, 7, 3, Bet{1, 7, 3, C, F, 1}, Outcome::lost, 4, 0},
    // A half $1 stake that loses its half has nothing left to stand on the layout.
    {"half_one_dollar_loses", {1, 7, 1, N, H, 0}, 3, 7, std::nullopt, Outcome::lost, 1, 0},
    // Neither card: untouched, still half, no record.
    {"rank_not_dealt", {1, 7, 5, N, H, 1}, 3, 9, Bet{1, 7, 5, N, H, 1}, std::nullopt, 0, 0},
    {"split_elsewhere", {1, 7, 5, C, F, 0}, 9, 9, Bet{1, 7, 5, C, F, 0}, std::nullopt, 0, 0},
};

class SettleRule : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleRule, MovesTheStakeRecordsAndPays) {
  const SettleCase& c = GetParam();
  Facts facts;
  facts.dealer = Dealer{100};
  add_to_winnings(facts, 1, 50);
  facts.bet.add_front(c.bet);

  settle_turn(facts, c.winner, c.loser);

  std::vector<Bet> bets = facts.bet.to_vector();
  if (c.stays) {
    ASSERT_EQ(bets.size(), 1u);
    EXPECT_EQ(bets[0], *c.stays);
  } else {
    EXPECT_TRUE(bets.empty());
  }
  std::vector<OutcomeMark> marks = facts.ghost_bet.to_vector();
  if (c.outcome) {
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (OutcomeMark{1, 7, *c.outcome}));
  } else {
    EXPECT_TRUE(marks.empty());
  }
  EXPECT_EQ(facts.dealer->bank - 100, c.bank_change);
  EXPECT_EQ(winnings_of(facts, 1) - 50, c.winnings_change);
  EXPECT_EQ(money_on_table(facts), 150 + c.bet.amount);
  EXPECT_EQ(check_invariants(facts), "");
}

INSTANTIATE_TEST_SUITE_P(Settle, SettleRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PayoutCase {
  Size size;
  PayoutOutcome outcome;
  Money becomes;
  Money bank_change;
};

TEST(SettlePayout, EveryRowOnSevenDollars) {
  const PayoutCase rows[] = {
      {F, PayoutOutcome::won, 14, -7}, {H, PayoutOutcome::won, 10, -3},
      {F, PayoutOutcome::split, 3, 4}, {H, PayoutOutcome::split, 4, 3},
      {H, PayoutOutcome::lost, 3, 4},
  };
  for (const PayoutCase& row : rows) {
    Facts facts;
    facts.dealer = Dealer{0};
    EXPECT_EQ(payout(facts, 7, row.size, row.outcome), row.becomes);
    EXPECT_EQ(facts.dealer->bank, row.bank_change);
    EXPECT_TRUE(facts.dealer.has_value());
  }
}

TEST(SettleTurn, ListOrderAfterSettlement) {
  Facts facts;
  facts.dealer = Dealer{0};
  const Bet b1{1, 4, 2, N, F, 0};  // wins
  const Bet b2{2, 9, 5, N, F, 0};  // untouched
  const Bet b3{3, 6, 6, N, H, 1};  // half, loses
  const Bet g1{1, 2, 10, N, F, 0};
  const Bet g2{2, 4, 5, C, H, 2};
  facts.bet.add_front(b3);
  facts.bet.add_front(b2);
  facts.bet.add_front(b1);
  facts.barred_bet.add_front(g2);
  facts.barred_bet.add_front(g1);
  facts.ghost_bet.add_front(OutcomeMark{4, 1, Outcome::won});  // last turn's record

  settle_turn(facts, 4, 6);

  const Bet b1_new{1, 4, 4, N, F, 1};
  const Bet b3_new{3, 6, 3, N, F, 1};
  EXPECT_EQ(facts.bet.to_vector(), (std::vector<Bet>{g2, g1, b3_new, b1_new, b2}));
  EXPECT_TRUE(facts.barred_bet.empty());
  // Barred stakes sat the turn out: the coppered barred bet on the winner neither lost nor got a
  // record. The records are this turn's only, newest first.
  EXPECT_EQ(facts.ghost_bet.to_vector(),
            (std::vector<OutcomeMark>{{3, 6, Outcome::lost}, {1, 4, Outcome::won}}));
  EXPECT_EQ(facts.dealer->bank, -2 + 3);
}

TEST(SettleTurn, TwoIdenticalBetsAreEachSettledOnce) {
  // The same stake twice (the store allows it even though the bet actions never make it): each
  // is settled once and neither is paid twice.
  Facts facts;
  facts.dealer = Dealer{0};
  facts.bet.add_front(Bet{1, 7, 2, N, F, 0});
  facts.bet.add_front(Bet{1, 7, 2, N, F, 0});
  settle_turn(facts, 7, 1);
  EXPECT_EQ(facts.bet.to_vector(), (std::vector<Bet>{{1, 7, 4, N, F, 1}, {1, 7, 4, N, F, 1}}));
  EXPECT_EQ(facts.dealer->bank, -4);
}

TEST(SettleTurn, ParleysRideUpToThreeThenPayOff) {
  Facts facts;
  facts.dealer = Dealer{0};
  facts.bet.add_front(Bet{5, 13, 10, N, F, 0});
  const Money amounts[] = {20, 40, 80};
  for (int turn = 0; turn < 3; ++turn) {
    settle_turn(facts, 13, 1);
    ASSERT_EQ(facts.bet.size(), 1u);
    EXPECT_EQ(facts.bet.first()->amount, amounts[turn]);
    EXPECT_EQ(facts.bet.first()->parleys, turn + 1);
  }
  settle_turn(facts, 13, 1);
  EXPECT_TRUE(facts.bet.empty());
  EXPECT_EQ(winnings_of(facts, 5), 160);
  EXPECT_EQ(facts.dealer->bank, -150);
  EXPECT_EQ(facts.ghost_bet.to_vector(), (std::vector<OutcomeMark>{{5, 13, Outcome::returned}}));
}

// The bank and a player's winnings at the edge of the money range, with a full layout of parleys
// that win and stakes that lose: every sum stays defined and the books still balance.
TEST(SettleTurn, AtTheMoneyLimitSumsStopAtTheEdgeAndTheBooksBalance) {
  for (Money bank : {-kMoneyLimit + 1, kMoneyLimit - 1}) {
    SCOPED_TRACE(bank);
    Facts facts;
    facts.dealer = Dealer{0};
    add_to_bank(facts, bank);
    add_to_winnings(facts, 5, -bank);
    for (int p = 1; p <= kPlayers; ++p)
      for (int r = 1; r <= 13; ++r) {
        // A won fourth parley pays the winnings, a loss goes to the bank.
        const Bet bet{p, r, 800, r % 2 ? N : C, F, 3};
        add_to_winnings(facts, p, -bet.amount);
        facts.bet.add_front(bet);
      }
    ASSERT_EQ(check_money(facts), "");
    for (auto [winner, loser] : {std::pair{1, 2}, std::pair{4, 3}, std::pair{6, 6}}) {
      settle_turn(facts, winner, loser);
      EXPECT_EQ(check_invariants(facts), "");
      EXPECT_EQ(check_money(facts), "");
    }
    const Money now = facts.dealer->bank;
    EXPECT_LE(now, kMoneyLimit);
    EXPECT_GE(now, -kMoneyLimit);
    EXPECT_NE(facts.ledger.past_limit, 0);
    take_winnings_away(facts, 5);
    EXPECT_EQ(winnings_of(facts, 5), 0);
    EXPECT_EQ(check_money(facts), "");
  }
}

}  // namespace
}  // namespace tavorn
