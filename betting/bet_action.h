// The bet actions a player takes on the layout: place a stake, copper it, halve it, bar it for a
// turn, or collect a stake that has just won.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "table/facts.h"
#include "table/table.h"

namespace tavorn {

// What one pick of the Bet Action menu asks for.
struct BetAction {
  // `normal` is Normal Bets; `against` is Coppered Bets.
  enum Kind : std::uint8_t { done_betting, no_bet, normal, against, bar, halve, collect };
  Kind kind = no_bet;
  int rank = 0;  // 1-13 for the kinds that name a rank, else 0

  static constexpr BetAction done() { return BetAction{done_betting, 0}; }
  static constexpr BetAction none() { return BetAction{no_bet, 0}; }
  static constexpr BetAction on(Kind kind, int rank) { return BetAction{kind, rank}; }
  bool operator==(const BetAction&) const = default;
};

// Carries the action out on the facts alone. Gives the refusal text when the rules refuse it; the
// facts are then as they were, except that the player's outcome marks on the rank may already have
// been cleared.
std::optional<std::string_view> apply_bet_action(Facts& facts, int player, BetAction action);

// Carries the action out and reports a refusal on the status line.
void do_bet_action(Table& table, int player, BetAction action);

// Rings the bell, shows text on the status line (window 14), waits for any key and clears the line.
void bet_message(Table& table, std::string_view text);

}  // namespace tavorn
