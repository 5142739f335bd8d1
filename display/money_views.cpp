#include "display/money_views.h"

#include <string_view>

#include "display/bet_grid.h"

namespace tavorn {

namespace {

constexpr int kPlayers = 5;

void write_letter(Console& console, int rank) {
  const CardRank* row = rank_by_value(rank);
  console.write_char(static_cast<std::uint8_t>(row != nullptr ? row->letter : '?'));
}

// One list in window 15: a line per player with list_player's entries after the name.
template <class ListPlayer>
void show_list(Table& table, std::string_view prompt, std::string_view title,
               ListPlayer list_player) {
  Console& console = table.console;
  show_status(console, prompt);
  open_full_window(console, title);
  for (int p = 1; p <= kPlayers; ++p) {
    console.write("\nPlayer ");
    console.write_int(p);
    console.write(":");
    list_player(p);
  }
  console.write("\n");
  console.wait_for_key();
  console.close_window();
}

}  // namespace

void show_bet_lists(Table& table) {
  Console& console = table.console;
  Facts& facts = table.facts;
  auto entry = [&](const Bet& b) {
    console.write(" ");
    write_letter(console, b.rank);
    console.write("$");
    console.write_int(b.amount);
  };
  show_list(table, " Enter or Esc shows barred bets ", " Player Bets ", [&](int p) {
    facts.bet.each([&](const Bet& b) { return b.player == p; },
                   [&](const Bet& b) {
                     entry(b);
                     console.write(bet_symbol(facts, p, b.rank));
                   });
  });
  show_list(table, " Enter or Esc returns to game ", " Barred Bets ", [&](int p) {
    facts.barred_bet.each([&](const BarredBet& b) { return b.player == p; }, entry);
  });
}

void show_amounts(Table& table) {
  Console& console = table.console;
  Facts& facts = table.facts;
  console.select_window(kTableWindow);
  console.clear_window();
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
