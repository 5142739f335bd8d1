#include "app/run_table.h"

#include <array>
#include <stdexcept>
#include <string>

#include "betting/bet_menu.h"
#include "deck/deal.h"
#include "deck/deck.h"
#include "display/bet_grid.h"
#include "display/cue_window.h"
#include "display/money_views.h"
#include "display/viewers.h"
#include "menu/menu_aux.h"
#include "menu/menu_hdr.h"

namespace tavorn {

namespace {

const std::array<std::string, 13> kMainItems = {
    "Deal", "Player 1", "Player 2", "Player 3", "Player 4", "Player 5", "",
    "",     "",         "Symbols",  "Bet Grid", "Bet Amts", "Winnings",
};

constexpr std::array<Key, 2> kMainExitKeys = {Key::of(Key::lft), Key::of(Key::rgt)};

// In a debug build, every pass of the main loop checks the whole state, so that every run by hand
// is a check too; a broken state ends the program with what broke. Nothing in a release build.
void assert_sound([[maybe_unused]] const Facts& facts) {
#ifndef NDEBUG
  const std::string broken = check_state(facts);
  if (!broken.empty()) throw std::logic_error("the table's state is broken: " + broken);
#endif
}

}  // namespace

void run_table(Table& table) {
  Console& console = table.console;
  table.facts.dealer.add_front(Dealer{0});
  console.clear_window();
  open_table_windows(console);
  show_status(console, "");

  open_full_window(console, " Welcome to the Faro Table! ");
  console.write("\n\n Minimum bet is $2");
  console.write("\n\n Maximum bet is $100");
  console.write("\n\n 3 parleys are allowed");
  console.write("\n\n\n\n Opening new card deck");
  deck_action(table, DeckAction::new_, 0);
  console.select_window(kFullWindow);
  console.close_window();

  show_bets(table, BetView::grid);
  show_table_layout(table);
  remember_choice(table.facts, MenuName::main, 1);

  for (;;) {
    std::optional<int> choice = main_menu_pass(table);
    assert_sound(table.facts);
    if (choice && *choice == 0) break;
  }

  // Quit: close what is still open, newest current window first, then clear the screen.
  while (console.current_window() != 0) console.close_window();
  console.clear_window();
}

std::optional<int> main_menu_pass(Table& table) {
  show_status(table.console, " F1=Help  Arrows/Enter=Pick  Esc=Exit");
  std::optional<MenuResult> answer =
      show_menu(table, MenuName::main, 0, 0, " Menu ", kMainExitKeys, kMainItems);
  bool acted = answer && act_on_main_choice(table, answer->choice, answer->key);
  close_menu_window(table);
  if (!acted) return std::nullopt;
  return answer->choice;
}

bool act_on_main_choice(Table& table, int choice, Key key) {
  Console& console = table.console;
  if (choice == 0 && key.kind == Key::esc) {
    show_status(console, " Do you want to quit? (y,n): ");
    char answer = read_yes_no(console);
    console.clear_window();
    return answer == 'y';
  }
  if (same_key(key, Key::function(1))) {
    show_help_file(table);
    return true;
  }
  switch (choice) {
    case 1:
      deal_turn(table);
      return true;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      player_betting(table, choice - 1);
      return true;
    case 10:
      show_symbols_file(table);
      return true;
    case 11:
      show_bets(table, BetView::grid);
      return true;
    case 12:
      show_bets(table, BetView::amts);
      show_bets(table, BetView::grid);
      return true;
    case 13:
      show_amounts(table);
      return true;
    default:
      return false;
  }
}

}  // namespace tavorn
