// The shuffle's card moves, on the facts alone: a riffle divides main into the halves left and
// right and lets them fall back together one card at a time, each next card chosen by a coin.
// The coins come from an injected source, so every riffle can be pinned.
#pragma once

#include "table/facts.h"
#include "table/random_source.h"

namespace tavorn {

// A coin from a fraction in [0, 1): rounded by adding 0.5 and dropping the fraction, so 1 from
// 0.5 on and 0 below.
int coin_of(double fraction);

// Moves main to the piles: cards go to the end of left while fewer than 26 have been moved (n is
// the number already moved), the rest to the end of right. Each half keeps its order.
void split_main(Facts& facts, int n);

// Moves left and right back onto the end of main. The first card comes from left when coin is 1
// and from right otherwise; after each card so chosen a new coin is drawn from `coins`. Once right
// is used up, the rest of left follows in order without drawing; once left is used up, the rest of
// right still draws one coin per card.
void merge_piles(Facts& facts, int coin, RandomSource& coins);

// One riffle: split, a coin, merge. The shuffle's riffle; it writes no progress marks.
void riffle_deck(Facts& facts, RandomSource& coins);

}  // namespace tavorn
