// The odds of the next turn, shown over the whole table: the turn about to be dealt, the cards
// unseen, and for each rank how many of its cards are unseen and its chances on the next turn.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "table/table.h"

namespace tavorn {

// One rank's line; chances are in tenths of a percent (74 is 7.4%).
struct OddsLine {
  int rank = 0;
  int unseen = 0;
  int wins = 0;    // the winning card alone: a stake on it wins, a coppered one loses
  int loses = 0;   // the losing card alone: the other way round
  int splits = 0;  // both cards: either loses half
};

struct OddsShown {
  int turn = 0;    // the turn the next Deal deals; 0 when it shows the hock card and shuffles
  int turns = 0;   // the turns of a deal
  int unseen = 0;  // the cards unseen
  std::array<OddsLine, 13> lines{};  // Ace first
};

// The rows the odds window shows, top first.
std::vector<std::string> odds_rows(const OddsShown& odds);

// Shows the odds in window 15 until Enter, Esc or a click (Up, Down, PgUp, PgDn and the wheel
// scroll them), then closes it.
void show_odds(Table& table, const OddsShown& odds);

}  // namespace tavorn
