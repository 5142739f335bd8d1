#include "display/money_views.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/bet_symbol.h"
#include "display/row_pager.h"
#include "table/terminal.h"

namespace tavorn {

namespace {

// The text of one list entry: a blank, the rank's letter, "$", the amount and the symbol after it.
std::string entry_text(const Bet& b, std::string_view symbol) {
  const CardRank* row = rank_by_value(b.rank);
  std::string text = " ";
  text += row != nullptr ? static_cast<char>(row->letter) : '?';
  text += '$';
  text += std::to_string(b.amount);
  text += symbol;
  return text;
}

// The rows of one list: the empty first row, then a row per player with the player's entries
// after the name. An entry that would pass the window's right edge starts a new row, indented
// under the player's first entry, so no entry is ever cut in two.
template <class ListPlayer>
std::vector<std::string> list_rows(ListPlayer list_player) {
  std::vector<std::string> rows(1);
  for (int p = 1; p <= kPlayers; ++p) {
    std::string row = "Player " + std::to_string(p) + ":";
    const std::size_t indent = row.size();
    list_player(p, [&](const std::string& entry) {
      if (row.size() > indent && row.size() + entry.size() > kPageCols) {
        rows.push_back(std::move(row));
        row.assign(indent, ' ');
      }
      row += entry;
    });
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void show_bet_lists(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  show_rows(console, " Enter or Esc shows barred bets ", "Barred Bets", " Player Bets ",
            list_rows([&](int p, auto add_entry) {
              facts.bet.each(
                  [&](const Bet& b) { return b.player == p; },
                  [&](const Bet& b) { add_entry(entry_text(b, bet_symbol(facts, p, b.rank))); });
            }));
  show_rows(console, " Enter or Esc returns to game ", "Back to Game", " Barred Bets ",
            list_rows([&](int p, auto add_entry) {
              facts.barred_bet.each([&](const BarredBet& b) { return b.player == p; },
                                    [&](const BarredBet& b) { add_entry(entry_text(b, "")); });
            }));
}

void show_amounts(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  clear_table_window(console);
  console.write("Dealer: $");
  console.write_int(bank_of(facts));
  for (int p = 1; p <= kPlayers; ++p) {
    console.move_cursor(p, 0);
    console.write("$");
    console.write_int(winnings_of(facts, p));
    console.move_cursor(p, 10);
    console.write("Betting Unit: ");
    console.write_int(unit_of(facts, p));
  }
}

}  // namespace tavorn
