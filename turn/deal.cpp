#include "turn/deal.h"

#include <optional>
#include <string>

#include "betting/settle.h"
#include "deck/cue.h"
#include "deck/deck.h"
#include "deck/shuffle.h"
#include "display/bet_grid.h"
#include "display/cue_window.h"

namespace tavorn {

namespace {

// The deck is used up: the hock card is shown and marked, and a fresh deal begins.
bool end_of_deal(Table& table) {
  Facts& facts = table.facts;
  if (pile_has_card(facts, Pile::main)) return false;
  const std::optional<HockCard> hock = facts.hock_card;
  if (!hock) return false;
  set_cue(table, hock->rank, 0);
  show_table_layout(table);
  // The gathering starts with the right pile: the losing cards, the soda and the hock card.
  merge_piles(table.facts, 0, table.random);
  if (!fresh_deal(table)) return false;
  show_table_layout(table);
  return true;
}

bool normal_turn(Table& table) {
  std::optional<int> winner = draw_card(table.facts, Pile::left);
  if (!winner) return false;
  std::optional<int> loser = draw_card(table.facts, Pile::right);
  if (!loser) return false;
  set_cue(table, *winner, *loser);
  show_table_layout(table);
  settle_turn(table.facts, *winner, *loser);
  show_bets(table, BetView::grid);
  turn_dealt(table,
             DealtTurn{static_cast<int>(pile_size(table.facts, Pile::left)), *winner, *loser});
  return true;
}

void cards_fell(Table& table) {
  table.console.select_window(kCueWindow);
  table.console.sound_bell();
  table.console.write(std::string("\n") + kCardsFellText);
}

}  // namespace

void deal_turn(Table& table) {
  // The cards were seen: the bet actions before them are never taken back.
  if (end_of_deal(table) || normal_turn(table)) {
    table.facts.take_back.clear();
    return;
  }
  cards_fell(table);
}

}  // namespace tavorn
