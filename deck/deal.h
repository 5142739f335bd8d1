#pragma once

#include "table/table.h"

namespace tavorn {

// Deals one turn, or reshuffles when the deck is used up.
void deal_turn(Table& table);

}  // namespace tavorn
