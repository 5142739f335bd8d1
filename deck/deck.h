// The deck: 52 cards of ranks only, kept as card_deck facts in the piles main (the undealt deck,
// top card first), left (the winning cards of this deal) and right (the hock card, the soda and
// the losing cards), each with the most recently drawn card first. While shuffling, left and
// right are the two halves of a riffle.
#pragma once

#include <cstdint>
#include <optional>

#include "table/table.h"

namespace tavorn {

// The status line texts of a shuffle.
inline constexpr const char* kShufflingText = " Shuffling cards ";
inline constexpr const char* kDoneShufflingText = " Done shuffling -- press Enter ";

// Builds a fresh deck of 52 cards in main and starts a deal from it, as fresh_deal does.
bool new_deck(Table& table);

// Starts a fresh deal from the 52 cards in main: the cue sheet is reset, the cards are shuffled
// with progress on the status line and a wait for a key, the hock card is set aside and the soda
// turned up. False only when main held too few cards for the hock card and the soda.
bool fresh_deal(Table& table);

// One riffle of main, with its progress marks on the status line.
void riffle_with_marks(Table& table);

// Moves the top card of main to the front of pile and gives it; nothing, changing nothing, when
// main is empty.
std::optional<int> draw_card(Facts& facts, Pile pile);

}  // namespace tavorn
