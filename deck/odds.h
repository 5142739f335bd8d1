// The odds of the next turn, as a player at the table can know them: from the cards not yet seen
// since the shuffle (every card but the soda and the cards dealt; the hock card is among them, set
// aside face down), each rank's chance to be the next turn's winning card, its losing card, or
// both (a split). Exact fractions, from the facts alone.
#pragma once

#include <array>
#include <cstdint>

#include "table/facts.h"

namespace tavorn {

// The turns of one deal: 50 cards after the hock card and the soda, two a turn.
inline constexpr int kTurnsPerDeal = 25;

// A chance as an exact fraction num / den, den > 0. Two chances are equal when their values are.
struct Chance {
  std::int64_t num = 0;
  std::int64_t den = 1;
  bool operator==(const Chance& other) const { return num * other.den == other.num * den; }
  // The chance in tenths of a percent, rounded half up: 1/3 gives 333 (33.3%).
  int tenths_of_percent() const;
};

// One rank's odds on the next turn. With U cards unseen, n of them of this rank: the split is
// n(n-1) / (U(U-1)); the rank is the winning card alone (a stake on it wins, a coppered one
// loses) with n/U minus the split, and the losing card alone with the same.
struct RankOdds {
  int rank = 0;
  int unseen = 0;  // n
  Chance wins, loses, splits;
};

struct NextTurnOdds {
  int turn = 0;    // the turn the next Deal deals, 1 to 25; 0 when it shows the hock and shuffles
  int unseen = 0;  // U: the cards still in the deck and the hock card
  std::array<RankOdds, 13> ranks{};  // in rank order, Ace first
};

// What the next Deal can bring, from the facts: the cards in main and the hock card are unseen.
NextTurnOdds next_turn_odds(const Facts& facts);

}  // namespace tavorn
