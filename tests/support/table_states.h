// Tables built fact by fact for the tests of the kept table: as start-up leaves one, and stakes
// put on it the way the bet actions put them.
#pragma once

#include <vector>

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

// Deals ten turns of the deck: the twenty cards after the first two go to the
// winning and losing piles, the cue marks to match, and the last turn's cards come up.
inline void deal_ten_turns(Facts& f) {
  std::vector<CardDeck> deck = f.card_deck.to_vector();
  f.card_deck.clear();
  for (std::size_t i = 0; i < deck.size(); ++i) {
    CardDeck c = deck[i];
    if (i >= 2 && i < 22) c.pile = (i % 2) ? Pile::left : Pile::right;
    f.card_deck.add_end(c);
  }
  f.card_cue.clear();
  for (int r = 1; r <= 13; ++r)
    f.card_cue.add_end(r <= 6 ? CardCue{r, 3, "|O\x07"} : CardCue{r, 2, "X"});
  f.top_cards = TopCards{5, 9};
}

}  // namespace tavorn
