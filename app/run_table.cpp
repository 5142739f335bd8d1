#include "app/run_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/deal_history.h"
#include "betting/bet_menu.h"
#include "betting/take_back.h"
#include "deck/deck.h"
#include "deck/odds.h"
#include "deck/turns_dealt.h"
#include "display/bet_grid.h"
#include "display/cue_window.h"
#include "display/history_window.h"
#include "display/money_views.h"
#include "display/odds_window.h"
#include "display/viewers.h"
#include "menu/menu.h"
#include "menu/menu_windows.h"
#include "turn/deal.h"

namespace tavorn {

namespace {

// What an item of the main menu does; a blank item does nothing.
enum class MainAction : std::uint8_t {
  none,
  deal,
  bet,
  odds,
  history,
  symbols,
  bet_grid,
  bet_amts,
  winnings
};

struct MainItem {
  std::string_view text;
  MainAction action;
  int player;  // who bets, for bet
  char quick;  // the character key that moves the highlight here, 0 for none
};

// The main menu, in menu order.
constexpr std::array<MainItem, 13> kMainMenu{{
    {"Deal", MainAction::deal, 0, 'd'},
    {"Player 1", MainAction::bet, 1, '1'},
    {"Player 2", MainAction::bet, 2, '2'},
    {"Player 3", MainAction::bet, 3, '3'},
    {"Player 4", MainAction::bet, 4, '4'},
    {"Player 5", MainAction::bet, 5, '5'},
    {"", MainAction::none, 0, 0},
    {"Odds", MainAction::odds, 0, 'o'},
    {"History", MainAction::history, 0, 'h'},
    {"Symbols", MainAction::symbols, 0, 0},
    {"Bet Grid", MainAction::bet_grid, 0, 0},
    {"Bet Amts", MainAction::bet_amts, 0, 0},
    {"Winnings", MainAction::winnings, 0, 0},
}};
// The main menu is the longest menu: its items' indexes are the menu choices a table remembers.
static_assert(kMainMenu.size() == kMaxMenuChoice + 1);

constexpr std::size_t count_quick_keys() {
  std::size_t n = 0;
  for (const MainItem& item : kMainMenu) n += item.quick != 0 ? 1 : 0;
  return n;
}

// The main menu's quick keys, from its items.
constexpr std::array<QuickKey, count_quick_keys()> main_quick_keys() {
  std::array<QuickKey, count_quick_keys()> keys{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < kMainMenu.size(); ++i)
    if (kMainMenu[i].quick != 0)
      keys[k++] = {static_cast<std::uint8_t>(kMainMenu[i].quick), static_cast<int>(i) + 1};
  return keys;
}
constexpr auto kMainQuickKeys = main_quick_keys();

// No two items share a quick key, and none is `q`, which quits.
constexpr bool quick_keys_distinct() {
  for (std::size_t i = 0; i < kMainQuickKeys.size(); ++i) {
    if (kMainQuickKeys[i].ch == 'q') return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kMainQuickKeys[i].ch == kMainQuickKeys[j].ch) return false;
  }
  return true;
}
static_assert(quick_keys_distinct(), "each quick key of the main menu moves to one item");

// The player items name the players 1 to kPlayers, in order.
constexpr bool seats_every_player() {
  int seated = 0;
  for (const MainItem& item : kMainMenu) {
    if (item.action != MainAction::bet) continue;
    if (item.player != ++seated) return false;
  }
  return seated == kPlayers;
}
static_assert(seats_every_player(), "the main menu has an item for each player, in order");

// The odds of the next turn as the odds window shows them.
OddsShown odds_shown(const NextTurnOdds& odds) {
  OddsShown shown{.turn = odds.turn, .turns = kTurnsPerDeal, .unseen = odds.unseen};
  for (std::size_t i = 0; i < odds.ranks.size(); ++i) {
    const RankOdds& r = odds.ranks[i];
    shown.lines[i] = {.rank = r.rank,
                      .unseen = r.unseen,
                      .wins = r.wins.tenths_of_percent(),
                      .loses = r.loses.tenths_of_percent(),
                      .splits = r.splits.tenths_of_percent()};
  }
  return shown;
}

// `q` quits here as Esc does (after the question), as in most programs; elsewhere it is a bell,
// or the Queen's quick key in the rank picker.
constexpr std::array<Key, 1> kMainLeaveKeys = {Key::character('q')};

// In a debug build, every pass of the main loop checks the whole state, so that every run by hand
// is a check too; a broken state ends the program with what broke. Nothing in a release build.
void assert_sound([[maybe_unused]] const Facts& facts) {
#ifndef NDEBUG
  const std::string broken = check_state(facts);
  if (!broken.empty()) throw std::logic_error("the table's state is broken: " + broken);
#endif
}

// Brings a kept table back on the screen as it was left. No menu window is open at the start, so
// none that was open when it was saved is.
void resume_table(Table& table) {
  Console& console = table.console;
  table.facts.menu_window.clear();
  console.clear_window();
  open_table_windows(console);
  show_status(console, "");
  show_bets(table, BetView::grid);
  show_table_layout(table);
}

}  // namespace

std::span<const std::string> main_menu_items() {
  static const std::array<std::string, kMainMenu.size()> items = item_texts(kMainMenu);
  return items;
}

namespace {

void start_table(Table& table) {
  Console& console = table.console;
  table.facts.dealer = Dealer{0};
  console.clear_window();
  open_table_windows(console);
  show_status(console, "");

  open_full_window(console, " Welcome to the Faro Table! ");
  console.write("\n\n Minimum bet is $2");
  console.write("\n\n Maximum bet is $100");
  console.write("\n\n 3 parleys are allowed");
  console.write("\n\n\n\n Opening new card deck");
  new_deck(table);
  console.select_window(kFullWindow);
  console.close_window();

  show_bets(table, BetView::grid);
  show_table_layout(table);
  remember_choice(table.facts, MenuName::main, 1);
}

}  // namespace

void run_table(Table& table, bool resumed) {
  Console& console = table.console;
  if (resumed)
    resume_table(table);
  else
    start_table(table);
  // The table as it starts is checked too, and saved before its first frame.
  assert_sound(table.facts);
  action_done(table);

  for (;;) {
    std::optional<int> choice = main_menu_pass(table);
    assert_sound(table.facts);
    // Saved before the next frame, the one that shows what the pass did.
    action_done(table);
    if (choice && *choice == 0) break;
  }

  // Quit: close what is still open, newest current window first, then clear the screen.
  while (console.current_window() != 0) console.close_window();
  console.clear_window();
}

std::optional<int> main_menu_pass(Table& table) {
  // What was taken back, or else a notice of the keeper (the table resumed, or not kept), stands
  // in for the prompt once.
  std::string notice = prompt_or_notice(table, "");
  if (notice.empty() && table.keeper != nullptr) notice = table.keeper->take_notice();
  show_status(table.console, notice.empty() ? " F1=Help  Arrows/Enter=Pick  Esc=Exit" : notice);
  std::optional<MenuResult> answer =
      show_menu(table, MenuName::main, 0, 0, " Menu ", kTakeBackExits, main_menu_items(),
                kMainLeaveKeys, kMainQuickKeys);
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
  if (is_take_back_key(key)) {
    take_back(table, 0);
    return true;
  }
  if (choice < 1 || choice > static_cast<int>(kMainMenu.size())) return false;
  const MainItem& item = kMainMenu[static_cast<std::size_t>(choice - 1)];
  switch (item.action) {
    case MainAction::deal:
      deal_turn(table);
      return true;
    case MainAction::bet:
      player_betting(table, item.player);
      return true;
    case MainAction::odds:
      show_odds(table, odds_shown(next_turn_odds(table.facts)));
      show_bets(table, BetView::grid);
      return true;
    case MainAction::history:
      show_history(table, deal_history(turns_of_this_deal(table.facts),
                                       table.keeper != nullptr ? table.keeper->kept_turns()
                                                               : std::vector<KeptTurn>{}));
      show_bets(table, BetView::grid);
      return true;
    case MainAction::symbols:
      show_symbols_file(table);
      return true;
    case MainAction::bet_grid:
      show_bets(table, BetView::grid);
      return true;
    case MainAction::bet_amts:
      show_bets(table, BetView::amts);
      show_bets(table, BetView::grid);
      return true;
    case MainAction::winnings:
      show_amounts(table);
      return true;
    case MainAction::none:
      break;
  }
  return false;
}

}  // namespace tavorn
