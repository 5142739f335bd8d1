#include "deck/shuffle.h"

namespace tavorn {

namespace {

constexpr int kHalfDeck = 26;

// Moves the first card of `from` to the end of `to`; false when `from` is empty.
bool move_first(Facts& facts, Pile from, Pile to) {
  return facts.card_deck.move_first_to_end([from](const CardDeck& c) { return c.pile == from; },
                                           [to](CardDeck& c) { c.pile = to; });
}

}  // namespace

int coin_of(double fraction) {
  return static_cast<int>(fraction + 0.5);
}

void split_main(Facts& facts, int n) {
  for (;; ++n) {
    if (n < kHalfDeck && move_first(facts, Pile::main, Pile::left)) continue;
    if (move_first(facts, Pile::main, Pile::right)) continue;
    return;
  }
}

void merge_piles(Facts& facts, int coin, RandomSource& coins) {
  for (;;) {
    if (!pile_has_card(facts, Pile::right)) {
      // The right half is used up: the rest of the left half follows in order, and no coin is
      // drawn for it.
      while (move_first(facts, Pile::left, Pile::main)) {
      }
      return;
    }
    if (coin >= 1 && move_first(facts, Pile::left, Pile::main)) {
      coin = coin_of(coins.fraction());
      continue;
    }
    // Once the left half is used up every remaining right card still draws a coin, which then
    // has nothing left to choose.
    move_first(facts, Pile::right, Pile::main);
    coin = coin_of(coins.fraction());
  }
}

void riffle_deck(Facts& facts, RandomSource& coins) {
  split_main(facts, 0);
  merge_piles(facts, coin_of(coins.fraction()), coins);
}

}  // namespace tavorn
