// Dealing: one turn of two cards from the top of main, or the end of a deal when main is used up.
#pragma once

#include "table/table.h"

namespace tavorn {

inline constexpr const char* kCardsFellText = "** The cards fell on the floor";

// Deals one turn: the winning card to left, the losing card to right, both marked on the cue
// sheet, the cue sheet window redrawn, every stake settled and the bet grid redrawn. When main is
// used up it instead shows and marks the hock card, gathers and reshuffles all 52 cards and turns
// up a new soda, settling nothing. A turn that cannot be completed ends with a message in the cue
// sheet window; what was done before the failure stays done.
void deal_turn(Table& table);

}  // namespace tavorn
