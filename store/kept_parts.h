// What the kept table and the reader of an older tavorn's table both speak of: how opening a kept
// file went, and one turn dealt as the history holds it.
#pragma once

#include <vector>

#include "table/facts.h"

namespace tavorn {

// How opening a kept file went.
enum class Opened {
  ok,        // open and ready: a table may or may not be kept in it
  unusable,  // the files are no table of ours, or not whole: set them aside, never write them
  failed,    // they could not be opened or written here (permissions, I/O): leave them alone
};

// One turn dealt, for the history.
struct TurnRecord {
  int number = 0;  // its place in its deal, from 1
  int winner = 0;
  int loser = 0;
  std::vector<OutcomeMark> outcomes;  // each stake's outcome
  std::vector<Winnings> winnings;     // each player's winnings after the turn
  Money bank = 0;                     // the dealer's bank after the turn
};

}  // namespace tavorn
