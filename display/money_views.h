// The money on the table: the lists of every player's stakes and barred stakes, and the dealer's
// bank with each player's winnings and betting unit.
#pragma once

#include "table/table.h"

namespace tavorn {

// The dealer's bank and each player's winnings and betting unit, in window 10.
void show_amounts(Table& table);

// The player bet list, then after a key the barred bet list, each in window 15; after a second key
// the table is as it was.
void show_bet_lists(Table& table);

}  // namespace tavorn
