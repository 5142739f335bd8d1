// Betting units and denominations: the Bet Unit menu, the rank picker and the rule that a rank
// whose four cards have all been seen takes no new bet.
#pragma once

#include <string_view>

#include "table/facts.h"
#include "table/table.h"

namespace tavorn {

// Shows the Bet Unit menu and sets the current player's unit to the amount picked; Esc leaves the
// unit as it was.
void choose_bet_unit(Table& table);

// The status line while the rank picker waits: a rank's letter or number moves the highlight to it.
inline constexpr std::string_view kRankPickerPrompt = " A 2-9 T J Q K  Enter=Pick  Esc=Back";

// Shows the thirteen ranks, each with the current player's symbol on it, under title; gives the
// rank picked (1-13), or 0 for Esc. A rank's letter moves the highlight to it (either case; 0 is
// the Ten and 1 the Ace too).
int pick_rank(Table& table, std::string_view title);

// True when the cue sheet counts all four cards of the rank as seen since the shuffle.
bool denomination_depleted(const Facts& facts, int rank);

// The player of the current_player fact, 0 when there is none.
int current_player_of(const Facts& facts);

}  // namespace tavorn
