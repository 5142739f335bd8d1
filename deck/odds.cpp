#include "deck/odds.h"

namespace tavorn {

int Chance::tenths_of_percent() const {
  // 1000 * num / den, rounded half up, in whole numbers.
  return static_cast<int>((2000 * num + den) / (2 * den));
}

NextTurnOdds next_turn_odds(const Facts& facts) {
  NextTurnOdds odds;
  std::array<int, 13> unseen{};
  int in_main = 0;
  auto count = [&](int rank) {
    if (rank < 1 || rank > 13) return;
    ++unseen[static_cast<std::size_t>(rank - 1)];
    ++odds.unseen;
  };
  facts.card_deck.each([](const CardDeck& c) { return c.pile == Pile::main; },
                       [&](const CardDeck& c) {
                         count(c.card);
                         ++in_main;
                       });
  if (facts.hock_card) count(facts.hock_card->rank);
  // Two cards a turn: with 2k cards in main the next turn is the (26 - k)th.
  odds.turn = in_main >= 2 ? kTurnsPerDeal + 1 - in_main / 2 : 0;
  const std::int64_t u = odds.unseen;
  for (int r = 1; r <= kRanks; ++r) {
    RankOdds& line = odds.ranks[static_cast<std::size_t>(r - 1)];
    line.rank = r;
    line.unseen = unseen[static_cast<std::size_t>(r - 1)];
    if (odds.turn == 0) continue;  // no turn is dealt: every chance stays 0
    const std::int64_t n = line.unseen;
    const std::int64_t pairs = u * (u - 1);
    line.splits = {n * (n - 1), pairs};
    // n/U - n(n-1)/(U(U-1)) = n(U-1)/(U(U-1)) - n(n-1)/(U(U-1)) = n(U-n)/(U(U-1)).
    line.wins = {n * (u - n), pairs};
    line.loses = line.wins;
  }
  return odds;
}

}  // namespace tavorn
