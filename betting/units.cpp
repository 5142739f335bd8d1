/*
 * Runs two menus for the current player, one for a betting unit and one for a rank. Both close the
 * menu window before looking at the answer, then use the 1-based choice as an index into values
 * kept in the order of the items shown. A picked unit is written to the facts at once and kept for
 * take back, while a picked rank is only returned.
 */
#include "betting/units.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "betting/take_back.h"
#include "display/bet_symbol.h"
#include "menu/key.h"
#include "menu/menu.h"
#include "menu/menu_windows.h"

namespace tavorn {

namespace {

struct UnitItem {
  const char* text;  // twelve characters, the amount ending at the seventh
  int unit;
};

constexpr std::array<UnitItem, 6> kUnits{{{"     $2     ", 2},
                                          {"     $5     ", 5},
                                          {"    $10     ", 10},
                                          {"    $20     ", 20},
                                          {"    $25     ", 25},
                                          {"   $100     ", 100}}};

// Evaluated while compiling: a difference from kBetUnits in value, order or length stops the
// build.
constexpr bool units_are_the_bet_units() {
  for (std::size_t i = 0; i < kUnits.size(); ++i)
    if (kUnits[i].unit != kBetUnits[i]) return false;
  return kUnits.size() == kBetUnits.size();
}
static_assert(units_are_the_bet_units(), "the Bet Unit menu offers the betting units, in order");

// The rank picker's quick keys: each rank's letter (A, 2 to 9, T, J, Q, K) and, for the ranks whose
// letter is not their number, 0 for the Ten and 1 for the Ace.
std::vector<QuickKey> rank_quick_keys() {
  std::vector<QuickKey> keys;
  // Counts from 1 like the menu's choices. A rank's digit reuses the number its letter got: A and
  // 1 both give 1, T and 0 both give 10.
  int choice = 0;
  for (const CardRank& rank : each_rank()) {
    keys.push_back({static_cast<std::uint8_t>(rank.letter), ++choice});
    if (rank.value == 1) keys.push_back({'1', choice});
    if (rank.value == 10) keys.push_back({'0', choice});
  }
  return keys;
}

}  // namespace

int current_player_of(const Facts& facts) {
  return facts.current_player ? facts.current_player->player : 0;
}

void choose_bet_unit(Table& table) {
  static const std::array<std::string, kUnits.size()> items = item_texts(kUnits);
  auto result = show_menu(table, MenuName::unit, 0, 17, " Bet Unit ", kLeftRightExits, items);
  close_menu_window(table);
  // Returning here keeps the old unit and records no move. The range test also keeps choice - 1 a
  // valid index.
  if (!result || result->choice < 1 || result->choice > static_cast<int>(kUnits.size())) return;
  const int player = current_player_of(table.facts);
  const int unit = kUnits[static_cast<std::size_t>(result->choice - 1)].unit;
  // Must be copied before the unit changes, or take back would be handed the new unit as the old
  // one.
  BetFacts before = copy_bet_facts(table.facts);
  set_player_bet_unit(table.facts, player, unit);
  keep_for_take_back(table.facts, player, Move::unit, unit, std::move(before));
}

int pick_rank(Table& table, std::string_view title) {
  const int player = current_player_of(table.facts);
  // Rebuilt on each call because the symbols depend on the facts and the player; the quick keys
  // depend on the ranks alone and are built once.
  std::vector<std::string> items;
  std::vector<int> values;
  for (const CardRank& rank : each_rank()) {
    items.push_back(std::string(rank.label) + bet_symbol(table.facts, player, rank.value));
    values.push_back(rank.value);
  }
  static const std::vector<QuickKey> quick = rank_quick_keys();
  show_status(table.console, kRankPickerPrompt);
  auto result = show_menu(table, MenuName::denom, 0, 0, title, kLeftRightExits, items, {}, quick);
  close_menu_window(table);
  if (!result || result->choice < 1 || result->choice > static_cast<int>(values.size())) return 0;
  return values[static_cast<std::size_t>(result->choice - 1)];
}

bool denomination_depleted(const Facts& facts, int rank) {
  // A rank with no cue line gives false.
  return facts.card_cue.any([&](const CardCue& c) { return c.rank == rank && c.count == 4; });
}

}  // namespace tavorn
