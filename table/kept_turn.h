// A turn as the table's history keeps it, for the history view.
#pragma once

#include "table/facts.h"

namespace tavorn {

struct KeptTurn {
  int number = 0;  // its place in its deal, from 1
  int winner = 0;
  int loser = 0;          // the winner again for a split
  Money bank_change = 0;  // what the dealer's bank won (lost, below 0) on the turn
  bool operator==(const KeptTurn&) const = default;
};

}  // namespace tavorn
