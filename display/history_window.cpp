/*
 * Turns the recorded deals into rows of text and hands them to the row pager. history_rows decides
 * which deals and headings appear, while the helpers above it lay out one line each at fixed
 * columns.
 */
#include "display/history_window.h"

#include <cstdint>
#include <cstdlib>

#include "display/row_pager.h"

namespace tavorn {

namespace {

// A rank outside the rank table shows as '?' instead of following a null pointer.
char letter(int rank) {
  const CardRank* row = rank_by_value(rank);
  return row != nullptr ? row->letter : '?';
}

// "+$12" won by the bank, "-$12" lost, "$0", "?" unknown.
std::string bank_text(const std::optional<Money>& change) {
  if (!change) return "?";
  const std::int64_t c = *change;
  // The sign goes before the dollar, so the amount itself is printed without one.
  return std::string(c > 0 ? "+" : c < 0 ? "-" : "") + "$" + std::to_string(std::llabs(c));
}

// Writes `text` into `row` ending at column `end` (exclusive), growing the row as needed.
void put_right(std::string& row, std::size_t end, const std::string& text) {
  // `text` must be no longer than `end`, or the start position would wrap below zero.
  if (row.size() < end) row.resize(end, ' ');
  row.replace(end - text.size(), text.size(), text);
}

// The columns match the heading in history_rows: the number ends at 5, the letters stand at 7 and
// 15 under the W and the L, and the bank's change ends at 37.
std::string turn_row(const HistoryTurn& t) {
  std::string row;
  put_right(row, 5, std::to_string(t.number));
  row.resize(7, ' ');
  row += letter(t.winner);
  row.resize(15, ' ');
  row += letter(t.loser);
  if (t.winner == t.loser) row += "  split";
  put_right(row, 37, bank_text(t.bank_change));
  return row;
}

std::string deal_title(const HistoryDeal& d) {
  const std::string turns =
      d.turns.empty() ? "no turn yet"
                      : std::to_string(d.turns.size()) + (d.turns.size() == 1 ? " turn" : " turns");
  return " Deal " + std::to_string(d.number) + (d.current ? ", this deal: " : ": ") + turns;
}

}  // namespace

std::vector<std::string> history_rows(const std::vector<HistoryDeal>& deals) {
  bool dealt = false;
  for (const HistoryDeal& d : deals) dealt = dealt || !d.turns.empty();
  // Also covers an empty list of deals.
  if (!dealt) return {" Nothing has been dealt yet."};
  std::vector<std::string> rows;
  for (const HistoryDeal& d : deals) {
    if (!rows.empty()) rows.emplace_back();
    rows.push_back(deal_title(d));
    // A deal without turns keeps its title but gets no column heading.
    if (d.turns.empty()) continue;
    rows.push_back(" Turn  Winner  Loser             Bank");
    for (const HistoryTurn& t : d.turns) rows.push_back(turn_row(t));
  }
  return rows;
}

void show_history(Table& table, const std::vector<HistoryDeal>& deals) {
  show_rows(table.console, " Enter or Esc returns to game ", "Back to Game",
            " History of the Deals ", history_rows(deals), true);
}

}  // namespace tavorn
