// The bet grid in window 10 and the two-character symbol of a player's stake on a rank.
#pragma once

#include <cstdint>
#include <string>

#include "table/table.h"

namespace tavorn {

enum class BetView : std::uint8_t { grid, amts };

// grid redraws the bet grid in window 10; amts shows the bet lists in window 15.
void show_bets(Table& table, BetView view);

// The symbol of the player on the rank: the stake's triangle (or face after a win, bullet or
// dollar after it was taken down) and its parley, half or part-lost mark; two blanks for nothing.
std::string bet_symbol(const Facts& facts, int player, int rank);

}  // namespace tavorn
