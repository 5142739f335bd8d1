#include "betting/settle.h"

namespace tavorn {

Money payout(Facts& facts, Money amount, Size size, PayoutOutcome outcome) {
  Money x = amount;
  switch (outcome) {
    case PayoutOutcome::won:
      x = size == Size::full ? 2 * amount : amount + amount / 2;
      break;
    case PayoutOutcome::split:
      x = size == Size::full ? amount / 2 : amount / 2 + amount / 4;
      break;
    case PayoutOutcome::lost:
      // A full stake that loses goes whole to the bank without a payout; only half can be lost.
      x = amount / 2;
      break;
  }
  add_to_bank(facts, amount - x);
  return x;
}

namespace {

void record(Facts& facts, const Bet& bet, Outcome outcome) {
  facts.ghost_bet.add_front(OutcomeMark{bet.player, bet.rank, outcome});
}

// Puts the changed stake back at the front. A stake that has shrunk to nothing (a $1 half stake
// that loses its half) leaves the layout instead: its dollar has gone to the bank.
void stand(Facts& facts, const Bet& bet, Money amount, int parleys) {
  if (amount <= 0) return;
  facts.bet.add_front(Bet{bet.player, bet.rank, amount, bet.copper, Size::full, parleys});
}

}  // namespace

void settle_bet(Facts& facts, const Bet& bet, int winner, int loser) {
  const bool on_winner = bet.rank == winner;
  const bool on_loser = bet.rank == loser;
  const bool normal = bet.copper == Copper::normal;
  const bool full = bet.size == Size::full;
  // A normal stake wins on the winning card, a coppered one on the losing card; a split is
  // neither a win nor a loss of the usual kind.
  const bool wins = (normal && on_winner && !on_loser) || (!normal && on_loser && !on_winner);
  const bool loses = (normal && on_loser && !on_winner) || (!normal && on_winner && !on_loser);

  if (wins && bet.parleys < kMaxParleys) {
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::won);
    Money x = payout(facts, bet.amount, bet.size, PayoutOutcome::won);
    stand(facts, bet, x, bet.parleys + 1);
  } else if (wins) {
    // The fourth win: no more parleys are allowed, so the stake is paid off and taken down.
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::returned);
    Money x = payout(facts, bet.amount, bet.size, PayoutOutcome::won);
    add_to_winnings(facts, bet.player, x);
  } else if (on_winner && on_loser && bet.amount == 1) {
    add_to_bank(facts, 1);
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::lost);
  } else if (on_winner && on_loser) {
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::lost);
    Money x = payout(facts, bet.amount, bet.size, PayoutOutcome::split);
    stand(facts, bet, x, bet.parleys);
  } else if (loses && full) {
    add_to_bank(facts, bet.amount);
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::lost);
  } else if (loses) {
    facts.bet.remove_first_equal(bet);
    record(facts, bet, Outcome::lost);
    Money x = payout(facts, bet.amount, Size::half, PayoutOutcome::lost);
    stand(facts, bet, x, bet.parleys);
  }
  // Otherwise the rank did not come up: the stake keeps its place and gets no mark.
}

void settle_turn(Facts& facts, int winner, int loser) {
  facts.ghost_bet.clear();
  // Settled stakes are put back at the front, where this walk does not see them again.
  facts.bet.each([&](const Bet& bet) { settle_bet(facts, bet, winner, loser); });
  facts.barred_bet.each([&](const BarredBet& barred) {
    facts.barred_bet.remove_first_equal(barred);
    facts.bet.add_front(barred);
  });
}

}  // namespace tavorn
