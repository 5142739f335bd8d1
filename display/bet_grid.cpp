#include "display/bet_grid.h"

#include "display/money_views.h"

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
constexpr char kSpade = '\x06';

char parley_mark(int parleys) {
  return parleys >= 1 && parleys <= 3 ? char('0' + parleys) : ' ';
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
    return facts.ghost_bet.any([&](const GhostBet& g) {
      return g.player == player && g.rank == rank && g.outcome == outcome;
    });
  };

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
  if (sized_stake(Copper::normal, Size::half)) return two(kUp, kOneHalf);
  if (const Bet* b = sized_stake(Copper::coppered, Size::full))
    return two(kDown, parley_mark(b->parleys));
  if (sized_stake(Copper::coppered, Size::half)) return two(kDown, kOneHalf);
  if (facts.barred_bet.any(
          [&](const BarredBet& b) { return b.player == player && b.rank == rank; }))
    return two(kTripleBar, ' ');
  if (result(Outcome::lost)) return two(kBullet, ' ');
  if (result(Outcome::returned)) return "$ ";
  return "  ";
}

namespace {

void show_grid(Table& table) {
  Console& console = table.console;
  Facts& facts = table.facts;
  clear_table_window(console);
  console.write(" ");
  for (const CardRank& rank : each_rank()) {
    console.write_char(static_cast<std::uint8_t>(rank.letter));
    console.write_char(static_cast<std::uint8_t>(kSpade));
  }
  auto put = [&](int player, int rank) {
    console.move_cursor(player, 2 * rank - 1);
    console.write(bet_symbol(facts, player, rank));
  };
  facts.ghost_bet.each([&](const GhostBet& g) { put(g.player, g.rank); });
  facts.bet.each([&](const Bet& b) { put(b.player, b.rank); });
  facts.barred_bet.each([&](const BarredBet& b) { put(b.player, b.rank); });
}

}  // namespace

void show_bets(Table& table, BetView view) {
  if (view == BetView::grid)
    show_grid(table);
  else
    show_bet_lists(table);
}

}  // namespace tavorn
