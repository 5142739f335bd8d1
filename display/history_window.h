// The history of the deals, shown over the whole table: the turns of this deal in the order they
// came, then the earlier deals of the table, the most recent first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/table.h"

namespace tavorn {

struct HistoryTurn {
  int number = 0;  // in its deal, from 1
  int winner = 0;
  int loser = 0;                     // the winner again for a split
  std::optional<Money> bank_change;  // what the bank won (lost, below 0); nothing when unknown
};

struct HistoryDeal {
  int number = 0;  // among the deals shown, the oldest 1
  bool current = false;
  std::vector<HistoryTurn> turns;  // in the order they came
};

// The rows the history window shows, top first; `deals` this deal first, then the earlier ones.
std::vector<std::string> history_rows(const std::vector<HistoryDeal>& deals);

// Shows the history in window 15 until Enter, Esc or a click (Up, Down, PgUp, PgDn, Home, End
// and the wheel scroll it), then closes it.
void show_history(Table& table, const std::vector<HistoryDeal>& deals);

}  // namespace tavorn
