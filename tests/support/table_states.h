// Tables built fact by fact for the tests of the kept table: as start-up leaves one, and stakes
// put on it the way the bet actions put them.
#pragma once

#include "table/facts.h"

namespace tavorn {

// A table as start-up leaves it: the bank at 0, the deck shuffled with the hock card and the soda
// turned up, the first main menu remembered.
inline Facts fresh_table() {
  Facts f;
  f.dealer = Dealer{0};
  for (int i = 0; i < 52; ++i)
    f.card_deck.add_end(CardDeck{i < 2 ? Pile::right : Pile::main, 13 - (i * 7) % 13});
  for (int r = 1; r <= 13; ++r) f.card_cue.add_end(CardCue{r, 0, ""});
  f.hock_card = HockCard{13};
  f.menu_choice.add_front(MenuChoice{MenuName::main, 1});
  return f;
}

// Puts a stake on the layout, or a barred one, taken from the player's winnings.
inline void stake(Facts& f, Bet b, bool barred = false) {
  (barred ? f.barred_bet : f.bet).add_front(b);
  add_to_winnings(f, b.player, -b.amount);
}

}  // namespace tavorn
