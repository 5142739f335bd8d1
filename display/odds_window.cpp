/*
 * Turns the odds into fixed-width text rows and hands them to show_rows, which pages them in
 * window 15. The columns line up only while the widths passed to the helpers match the heading
 * row.
 */
#include "display/odds_window.h"

#include <cstdio>

#include "display/row_pager.h"

namespace tavorn {

namespace {

// "7.4%" for 74, right-aligned in `width` cells.
std::string percent(int tenths, int width) {
  // The point, the tenth and the percent sign take 3 cells, so 74 in width 8 prints 7 in 5 cells,
  // then ".4%".
  char text[16];
  std::snprintf(text, sizeof text, "%*d.%d%%", width - 3, tenths / 10, tenths % 10);
  return text;
}

std::string right(int n, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, n);
  return text;
}

}  // namespace

std::vector<std::string> odds_rows(const OddsShown& odds) {
  std::vector<std::string> rows;
  const std::string cards = std::to_string(odds.unseen) + (odds.unseen == 1 ? " card" : " cards");
  if (odds.turn > 0) {
    rows.push_back(" Turn " + std::to_string(odds.turn) + " of " + std::to_string(odds.turns) +
                   ", " + cards + " unseen");
  } else {
    // Two heading rows here against one above, so 16 rows in all instead of 15.
    rows.push_back(" Next Deal: the hock, then a shuffle");
    rows.push_back(" " + cards + " unseen: no turn to deal");
  }
  rows.push_back(" Rank  Unseen  Winner   Loser   Split");
  for (const OddsLine& line : odds.lines) {
    const CardRank* rank = rank_by_value(line.rank);
    std::string row = rank != nullptr ? std::string(rank->label) : "       ";
    row += right(line.unseen, 6);
    // With no turn to deal, the row ends after its count.
    if (odds.turn > 0)
      row += percent(line.wins, 8) + percent(line.loses, 8) + percent(line.splits, 8);
    rows.push_back(row);
  }
  return rows;
}

void show_odds(Table& table, const OddsShown& odds) {
  show_rows(table.console, " Enter or Esc returns to game ", "Back to Game",
            " Odds of the Next Turn ", odds_rows(odds));
}

}  // namespace tavorn
