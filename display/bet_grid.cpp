/*
 * Draws the grid by clearing the window, writing the rank header and then filling only the cells
 * that some fact names, or hands over to the bet lists.
 */
#include "display/bet_grid.h"

#include <cstdint>

#include "display/bet_symbol.h"
#include "display/glyphs.h"
#include "display/money_views.h"

namespace tavorn {

namespace {

void show_grid(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  clear_table_window(console);
  console.write(" ");
  for (const CardRank& rank : each_rank()) {
    console.write_char(static_cast<std::uint8_t>(rank.letter));
    console.write_char(kSpade);
  }
  // Row 0 is the header, so a player's number is the row; rank 1 starts at column 1 and rank 13 at
  // 25.
  auto put = [&](int player, int rank) {
    console.move_cursor(player, 2 * rank - 1);
    console.write(bet_symbol(facts, player, rank));
  };
  // A cell named by several lists is drawn again with the same symbol, since bet_symbol weighs all
  // the facts itself.
  facts.ghost_bet.each([&](const OutcomeMark& g) { put(g.player, g.rank); });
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
