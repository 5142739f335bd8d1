#pragma once

#include "table/table.h"

namespace tavorn {

// The dealer's bank and each player's winnings and betting unit, in window 10.
void show_amounts(Table& table);

}  // namespace tavorn
