/*
 * Runs the menus of a player's turn. player_betting loops over choose_bet_action, which either
 * carries a pick out itself (take-back, leaving, betting unit) or returns an action on a rank for
 * do_bet_action to apply. Esc and leaving give done(), which ends the loop. The player is read
 * from the current player in the facts, so that must be set before choose_bet_action or
 * leave_table is called.
 */
#include "betting/bet_menu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "betting/take_back.h"
#include "betting/units.h"
#include "display/bet_grid.h"
#include "display/money_views.h"
#include "menu/key.h"
#include "menu/menu.h"
#include "menu/menu_windows.h"

namespace tavorn {

namespace {

// What a pick of the Bet Action menu does: ask for a rank to act on, leave the table, or change
// the betting unit.
enum class BetItemAction : std::uint8_t { on_rank, leave_table, betting_unit };

struct BetItem {
  std::string_view text;
  BetItemAction action;
  BetAction::Kind kind;         // for on_rank: what is done on the rank picked
  std::string_view rank_title;  // for on_rank: the rank picker's title
};

// The Bet Action menu, in menu order.
constexpr std::array<BetItem, 7> kBetMenu{{
    {"Normal Bets", BetItemAction::on_rank, BetAction::normal, " Normal "},
    {"Coppered Bets", BetItemAction::on_rank, BetAction::against, " Copper "},
    {"Halved Bets", BetItemAction::on_rank, BetAction::halve, " Halve "},
    {"Barred Bets", BetItemAction::on_rank, BetAction::bar, " Bar "},
    {"Collect Bets", BetItemAction::on_rank, BetAction::collect, " Collect "},
    {"Leave Table", BetItemAction::leave_table, BetAction::done_betting, ""},
    {"Betting Unit", BetItemAction::betting_unit, BetAction::no_bet, ""},
}};

}  // namespace

void player_betting(Table& table, int player) {
  set_current_player(table.facts, player);
  for (;;) {
    BetAction action = choose_bet_action(table);
    // Done and none change nothing here, so the action can be passed on before the test for done.
    do_bet_action(table, player, action);
    if (action == BetAction::done()) break;
    action_done(table);
  }
  show_bets(table, BetView::grid);
}

BetAction choose_bet_action(Table& table) {
  show_status(table.console, prompt_or_notice(table, " Arrows/Enter=Pick  Esc=Done"));
  static const std::array<std::string, kBetMenu.size()> items = item_texts(kBetMenu);
  auto result = show_menu(table, MenuName::bet, 0, 10, " Bet Action ", kTakeBackExits, items);
  close_menu_window(table);
  if (result && is_take_back_key(result->key)) {
    take_back(table, current_player_of(table.facts));
    return BetAction::none();
  }
  // Choices count from 1, so 3 is kBetMenu[2], Halved Bets. Leaving the menu without a result
  // becomes 0, which falls outside the range and ends the betting.
  const int n = result ? result->choice : 0;
  if (n < 1 || n > static_cast<int>(kBetMenu.size())) return BetAction::done();
  const BetItem& item = kBetMenu[static_cast<std::size_t>(n - 1)];
  switch (item.action) {
    case BetItemAction::on_rank: {
      const int rank = pick_rank(table, item.rank_title);
      return rank == 0 ? BetAction::none() : BetAction::on(item.kind, rank);
    }
    case BetItemAction::leave_table:
      return leave_table(table);
    case BetItemAction::betting_unit:
      choose_bet_unit(table);
      break;
  }
  return BetAction::none();
}

BetAction leave_table(Table& table) {
  // Drawn before player_leaves brings the winnings to zero, so a player leaving with $35 sees $35.
  show_amounts(table);
  const int player = current_player_of(table.facts);
  // Copied before the departure changes anything, since this is the state a take-back returns to.
  BetFacts before = copy_bet_facts(table.facts);
  player_leaves(table.facts, player);
  keep_for_take_back(table.facts, player, Move::leave, 0, std::move(before));
  action_done(table);  // the screen shows the player gone
  Console& console = table.console;
  show_status(console, " Player " + std::to_string(player) + " is leaving -- press Enter ");
  console.wait_for_key();
  return BetAction::done();
}

}  // namespace tavorn
