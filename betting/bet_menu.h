// A player's betting: the Bet Action menu, again and again until the player is done.
#pragma once

#include "table/table.h"

namespace tavorn {

void player_betting(Table& table, int player);

}  // namespace tavorn
