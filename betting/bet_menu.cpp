#include "betting/bet_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "betting/units.h"
#include "display/bet_grid.h"
#include "display/money_views.h"
#include "menu/menu_aux.h"
#include "menu/menu_dom.h"
#include "menu/menu_hdr.h"

namespace tavorn {

namespace {

// The menu items that ask for a rank, in menu order, with the rank picker's title.
struct RankedItem {
  std::string_view title;
  BetAction::Kind kind;
};

constexpr std::array<RankedItem, 5> kRanked{{{" Normal ", BetAction::for_},
                                             {" Copper ", BetAction::against},
                                             {" Halve ", BetAction::halve},
                                             {" Bar ", BetAction::bar},
                                             {" Collect ", BetAction::collect}}};

constexpr int kLeaveTable = 6;
constexpr int kBettingUnit = 7;

}  // namespace

void player_betting(Table& table, int player) {
  set_current_player(table.facts, player);
  for (;;) {
    BetAction action = choose_bet_action(table);
    do_bet_action(table, player, action);
    if (action == BetAction::done()) break;
  }
  show_bets(table, BetView::grid);
}

BetAction choose_bet_action(Table& table) {
  show_status(table.console, " Arrows/Enter=Pick  Esc=Done");
  const std::array<std::string, 7> items{"Normal Bets", "Coppered Bets", "Halved Bets",
                                         "Barred Bets", "Collect Bets",  "Leave Table",
                                         "Betting Unit"};
  auto result = show_menu(table, MenuName::bet, 0, 10, " Bet Action ", kLeftRightExits, items);
  close_menu_window(table);
  const int n = result ? result->choice : 0;
  if (n >= 1 && n <= static_cast<int>(kRanked.size())) {
    const RankedItem& item = kRanked[static_cast<std::size_t>(n - 1)];
    int rank = pick_rank(table, item.title);
    return rank == 0 ? BetAction::none() : BetAction::on(item.kind, rank);
  }
  if (n == kLeaveTable) return leave_table(table);
  if (n == kBettingUnit) {
    choose_bet_unit(table);
    return BetAction::none();
  }
  return BetAction::done();
}

BetAction leave_table(Table& table) {
  show_amounts(table);
  const int player = current_player_of(table.facts);
  take_winnings_away(table.facts, player);
  set_player_bet_unit(table.facts, player, kDefaultUnit);
  Console& console = table.console;
  show_status(console, " Player " + std::to_string(player) + " is leaving -- press Enter ");
  console.wait_for_key();
  return BetAction::done();
}

}  // namespace tavorn
