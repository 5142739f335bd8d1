// The cue sheet window 11: the thirteen ranks in three columns, each with the marks of its cards
// seen so far, and in the free corner of the third column what the deal has just shown: the
// soda, the winner and loser of the last turn, a split, or the hock card.
#pragma once

#include "table/table.h"

namespace tavorn {

// Redraws the cue sheet window 11 from the facts; changes no fact.
void show_table_layout(Table& table);

}  // namespace tavorn
