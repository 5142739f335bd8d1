// Settling every stake after a turn.
#pragma once

#include "table/facts.h"

namespace tavorn {

void settle_turn(Facts& facts, int winner, int loser);

}  // namespace tavorn
