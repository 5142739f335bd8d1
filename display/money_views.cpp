#include "display/money_views.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/bet_symbol.h"
#include "table/terminal.h"

namespace tavorn {

namespace {

// The inside of window 15, where the lists are shown.
constexpr int kListRows = 13;
constexpr std::size_t kListCols = 38;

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
      if (row.size() > indent && row.size() + entry.size() > kListCols) {
        rows.push_back(std::move(row));
        row.assign(indent, ' ');
      }
      row += entry;
    });
    rows.push_back(std::move(row));
  }
  return rows;
}

// Shows the rows from `top` on in the current window, with the cursor at the start of the row
// after the list's last row, or of the window's last row when the list goes on below it.
void draw_rows(Console& console, const std::vector<std::string>& rows, std::size_t top) {
  for (int r = 0; r < kListRows; ++r) {
    const std::size_t index = top + static_cast<std::size_t>(r);
    console.put_field_text(r, 0, static_cast<int>(kListCols),
                           index < rows.size() ? std::string_view(rows[index]) : "");
  }
  console.move_cursor(static_cast<int>(std::min(rows.size() - top, std::size_t{kListRows - 1})), 0);
}

// The status line under a list taller than its window: the paging keys while the list goes on
// past the window (PgUp while there is more above, PgDn while there is more below), then what
// moves on, `next`.
std::string paging_prompt(bool above, bool below, std::string_view next) {
  std::string text = " ";
  if (above) text += "PgUp";
  if (above && below) text += "/";
  if (below) text += "PgDn";
  text += "=More  Enter/Esc=";
  text += next;
  return text;
}

// Waits for a key with the list in the window. A list taller than the window scrolls with Up,
// Down, PgUp, PgDn and the mouse wheel, and says on the status line how; any other key or a
// click, and every key under a list that fits, moves on.
void wait_on_rows(Console& console, const std::vector<std::string>& rows, std::string_view next) {
  const std::size_t page = kListRows;
  const std::size_t last_top = rows.size() > page ? rows.size() - page : 0;
  if (last_top == 0) {
    draw_rows(console, rows, 0);
    console.wait_for_key();
    return;
  }
  std::size_t top = 0;
  std::optional<std::size_t> prompted;  // the top the status line was last written for
  ClickTracker clicks;
  for (;;) {
    if (prompted != top) {
      show_status(console, paging_prompt(top > 0, top < last_top, next));
      console.select_window(kFullWindow);
      prompted = top;
    }
    draw_rows(console, rows, top);
    if (console.read_key_char() != 0) return;
    const int scan = console.read_key_char();
    std::optional<std::size_t> scrolled = console.scroll_step(scan, top, page, rows.size());
    if (!scrolled && scan == pc::kMouse) {
      if (clicks.feed(console.last_mouse())) return;
      continue;  // a press waits for its release
    }
    if (!scrolled) return;
    top = *scrolled;
  }
}

// One list in window 15, under the prompt in the status line; `next` names what a key moves on
// to, for the status line of a list taller than the window.
template <class ListPlayer>
void show_list(Console& console, std::string_view prompt, std::string_view next,
               std::string_view title, ListPlayer list_player) {
  show_status(console, prompt);
  open_full_window(console, title);
  wait_on_rows(console, list_rows(list_player), next);
  console.close_window();
}

}  // namespace

void show_bet_lists(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  show_list(console, " Enter or Esc shows barred bets ", "Barred Bets", " Player Bets ",
            [&](int p, auto add_entry) {
              facts.bet.each(
                  [&](const Bet& b) { return b.player == p; },
                  [&](const Bet& b) { add_entry(entry_text(b, bet_symbol(facts, p, b.rank))); });
            });
  show_list(console, " Enter or Esc returns to game ", "Back to Game", " Barred Bets ",
            [&](int p, auto add_entry) {
              facts.barred_bet.each([&](const BarredBet& b) { return b.player == p; },
                                    [&](const BarredBet& b) { add_entry(entry_text(b, "")); });
            });
}

void show_amounts(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  clear_table_window(console);
  console.write("Dealer: $");
  const Dealer* dealer = facts.dealer.first();
  console.write_int(dealer != nullptr ? dealer->bank : 0);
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
