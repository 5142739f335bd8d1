// A turn as the table's history keeps it, for the history view.
#pragma once

#include "table/facts.h"

namespace tavorn {

// A turn as the deal tells it to the keeper: its place in its deal, from 1, and its two cards.
struct DealtTurn {
  int number = 0;
  int winner = 0;
  int loser = 0;  // the winner again for a split
  bool operator==(const DealtTurn&) const = default;
};

struct KeptTurn {
  int number = 0;  // its place in its deal, from 1
  int winner = 0;
  int loser = 0;          // the winner again for a split
  Money bank_change = 0;  // what the dealer's bank won (lost, below 0) on the turn
  bool operator==(const KeptTurn&) const = default;
};

}  // namespace tavorn
