// The cue sheet: for each rank, how many of its cards have been seen since the shuffle and how,
// one mark per event, kept in the thirteen card_cue facts; and top_cards, the last turn.
#pragma once

#include <cstdint>

#include "table/table.h"

namespace tavorn {

// The status line text shown when a rank has no cue line.
inline constexpr const char* kCueErrorText = " Error setting cue -- press Enter ";

// Records one event on the cue sheet. A card value of 0 stands for no card:
//   set_cue(facts, 0, soda)  the soda of a fresh deal: count 1, marks replaced by the soda mark;
//   set_cue(facts, W, L)     a turn: winner and loser marked, or one split mark when W == L;
//   set_cue(facts, hock, 0)  the hock card when the deck is used up.
// Every changed card_cue fact moves to the end of its list. The top_cards fact is always removed
// first and written again for a turn. False when a rank involved has no card_cue fact; then
// nothing but top_cards has changed.
bool set_cue(Facts& facts, int winner, int loser);

// As above; a missing cue line is reported on the status line, which waits for a key.
void set_cue(Table& table, int winner, int loser);

}  // namespace tavorn
