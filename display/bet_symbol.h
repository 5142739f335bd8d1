// The two-character symbol of a player's stake on a rank, as the bet grid, the bet lists and the
// rank picker show it.
#pragma once

#include <string>

#include "table/facts.h"

namespace tavorn {

// The symbol of the player on the rank: the stake's triangle (or face after a win, bullet or
// dollar after it was taken down) and its parley, half or part-lost mark; two blanks for nothing.
std::string bet_symbol(const Facts& facts, int player, int rank);

}  // namespace tavorn
