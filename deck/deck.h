// The deck: 52 cards of ranks only, kept as card_deck facts in the piles main (the undealt deck,
// top card first), left (the winning cards of this deal) and right (the hock card, the soda and
// the losing cards), each with the most recently drawn card first. While shuffling, left and
// right are the two halves of a riffle.
#pragma once

#include <cstdint>
#include <optional>

#include "table/table.h"

namespace tavorn {

// `new_` builds a new deck (the word new is taken).
enum class DeckAction : std::uint8_t { new_, old, riffle, split, merge };

// The status line texts of a shuffle.
inline constexpr const char* kShufflingText = " Shuffling cards ";
inline constexpr const char* kDoneShufflingText = " Done shuffling -- press Enter ";

// new_:   builds a fresh deck of 52 cards in main and starts a deal (n unused).
// old:    starts a fresh deal from the 52 cards in main: the cue sheet is reset, the cards are
//         shuffled with progress on the status line and a wait for a key, the hock card is set
//         aside and the soda turned up (n unused).
// riffle: one riffle of main, with its progress marks on the status line (n unused).
// split:  divides main into left and right; n is the number of cards already moved.
// merge:  interleaves left and right back onto the end of main; n is the first coin (1: left).
// False only when a fresh deal found too few cards in main for the hock card and the soda.
bool deck_action(Table& table, DeckAction action, int n);

// Moves the top card of main to the front of pile and gives it; nothing, changing nothing, when
// main is empty.
std::optional<int> draw_card(Facts& facts, Pile pile);

}  // namespace tavorn
