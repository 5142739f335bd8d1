// The deck: 52 cards of ranks only in the piles main, left and right, its building, drawing,
// the fresh deal and the shuffle.
#pragma once

#include <cstdint>
#include <optional>

#include "table/table.h"

namespace tavorn {

// `new_` builds a new deck (the word new is taken).
enum class DeckAction : std::uint8_t { new_, old, riffle, split, merge };

void deck_action(Table& table, DeckAction action, int n);

// Moves the top card of main to the front of pile and gives it; nothing, changing nothing, when
// main is empty.
std::optional<int> draw_card(Facts& facts, Pile pile);

}  // namespace tavorn
