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

// Shows the thirteen ranks, each with the current player's symbol on it, under title; gives the
// rank picked (1-13), or 0 for Esc.
int pick_rank(Table& table, std::string_view title);

// True when the cue sheet counts all four cards of the rank as seen since the shuffle.
bool denomination_depleted(const Facts& facts, int rank);

// The player of the current_player fact, 0 when there is none.
int current_player_of(const Facts& facts);

}  // namespace tavorn
