// The context every drawing or waiting operation of the table takes: the console it draws on and
// the facts it reads and changes. A test builds its own.
#pragma once

#include "table/console.h"
#include "table/facts.h"

namespace tavorn {

struct Table {
  Console& console;
  Facts& facts;
  // Winnings that players took with them when they left the table. Not game state: a ledger, so
  // that the money on the table and what left it can be checked to add up to zero.
  Money taken_away = 0;
};

}  // namespace tavorn
