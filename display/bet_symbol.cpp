/*
 * Picks the symbol by trying the cases from the most specific to the least and returning at the
 * first match. Three small lookups over the player's facts on the rank feed that chain, so the
 * order of the tests is the rule for which fact wins when several hold.
 */
#include "display/bet_symbol.h"

#include <string>

namespace tavorn {

namespace {

constexpr char kFace = '\x01';
constexpr char kInverseFace = '\x02';
constexpr char kBullet = '\x07';
constexpr char kUp = '\x1E';
constexpr char kDown = '\x1F';
constexpr char kOneHalf = '\xAB';
constexpr char kTripleBar = '\xF0';
constexpr char kPlusMinus = '\xF1';

// Gives '3' for 3 parleys, and a blank for 0 or for a count above kMaxParleys.
char parley_mark(int parleys) {
  return parleys >= 1 && parleys <= kMaxParleys ? char('0' + parleys) : ' ';
}

std::string two(char a, char b) {
  return std::string{a, b};
}

}  // namespace

std::string bet_symbol(const Facts& facts, int player, int rank) {
  auto stake = [&](Copper copper) {
    return facts.bet.first(
        [&](const Bet& b) { return b.player == player && b.rank == rank && b.copper == copper; });
  };
  auto sized_stake = [&](Copper copper, Size size) {
    return facts.bet.first([&](const Bet& b) {
      return b.player == player && b.rank == rank && b.copper == copper && b.size == size;
    });
  };
  auto result = [&](Outcome outcome) {
    return facts.ghost_bet.any([&](const OutcomeMark& g) {
      return g.player == player && g.rank == rank && g.outcome == outcome;
    });
  };

  // A won or lost record counts here only together with a stake; without one the search goes on
  // below.
  if (result(Outcome::won)) {
    if (const Bet* b = stake(Copper::normal)) return two(kFace, parley_mark(b->parleys));
    if (const Bet* b = stake(Copper::coppered)) return two(kInverseFace, parley_mark(b->parleys));
  }
  if (result(Outcome::lost)) {
    if (stake(Copper::normal)) return two(kUp, kPlusMinus);
    if (stake(Copper::coppered)) return two(kDown, kPlusMinus);
  }
  if (const Bet* b = sized_stake(Copper::normal, Size::full))
    return two(kUp, parley_mark(b->parleys));
  // The half mark takes the second character, so a half stake's parleys are not shown.
  if (sized_stake(Copper::normal, Size::half)) return two(kUp, kOneHalf);
  if (const Bet* b = sized_stake(Copper::coppered, Size::full))
    return two(kDown, parley_mark(b->parleys));
  if (sized_stake(Copper::coppered, Size::half)) return two(kDown, kOneHalf);
  if (facts.barred_bet.any(
          [&](const BarredBet& b) { return b.player == player && b.rank == rank; }))
    return two(kTripleBar, ' ');
  // Tested again because a loss without a stake gets its own symbol, and only after a bar has had
  // its turn.
  if (result(Outcome::lost)) return two(kBullet, ' ');
  if (result(Outcome::returned)) return "$ ";
  return "  ";
}

}  // namespace tavorn
