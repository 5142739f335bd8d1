/*
 * Undoes bet actions by snapshot rather than by inverse moves. Each kept entry pairs a move with
 * the bet facts copied before it, and the entries form a stack with the newest at the back.
 * Undoing the table's last action restores the top copy. Undoing one player's last action restores
 * a deeper copy and replays the later moves on it. Only the entry point for the key touches the
 * console and the grid; the rest works on the facts alone.
 */
#include "betting/take_back.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "betting/bet_action.h"
#include "display/bet_grid.h"

namespace tavorn {

namespace {

BetAction::Kind action_of(Move move) {
  switch (move) {
    case Move::normal:
      return BetAction::normal;
    case Move::copper:
      return BetAction::against;
    case Move::halve:
      return BetAction::halve;
    case Move::bar:
      return BetAction::bar;
    case Move::collect:
      return BetAction::collect;
    case Move::unit:
    case Move::leave:
      break;
  }
  // Unit and leave are not bet actions; make_move handles both before it would call this.
  return BetAction::no_bet;
}

const Bet* stake_of(const std::vector<Bet>& stakes, int player, int rank) {
  for (const Bet& b : stakes)
    if (b.player == player && b.rank == rank) return &b;
  return nullptr;
}

}  // namespace

void keep_for_take_back(Facts& facts, int player, Move move, MoveValue value, BetFacts before) {
  // An action that changed nothing (a refusal before any mark went, a unit picked again) leaves
  // nothing to take back.
  if (copy_bet_facts(facts) == before) return;
  facts.take_back.push_back(TakeBack{player, move, value, std::move(before)});
}

void player_leaves(Facts& facts, int player) {
  take_winnings_away(facts, player);
  set_player_bet_unit(facts, player, kDefaultUnit);
}

void make_move(Facts& facts, int player, Move move, MoveValue value) {
  switch (move) {
    case Move::unit:
      set_player_bet_unit(facts, player, value);
      return;
    case Move::leave:
      player_leaves(facts, player);
      return;
    default:
      // The value is the rank here, while the unit case above takes it as dollars and leaving
      // ignores it.
      apply_bet_action(facts, player, BetAction::on(action_of(move), value));
      return;
  }
}

std::string take_back_text(const TakeBack& kept, const Facts& after) {
  std::string text = "Player " + std::to_string(kept.player) + "'s ";
  const CardRank* rank = rank_by_value(kept.value);
  // The letter stays empty when the value matches no rank; the unit and leave texts never use it.
  const std::string letter = rank != nullptr ? std::string(1, rank->letter) : "";
  const std::string on = " on " + letter;
  switch (kept.move) {
    case Move::normal:
    case Move::copper: {
      // A stake placed names its amount; a stake turned, un-halved or un-barred, the action.
      const bool had = stake_of(kept.before.bet, kept.player, kept.value) != nullptr ||
                       stake_of(kept.before.barred_bet, kept.player, kept.value) != nullptr;
      const Bet* placed = after.bet.first(
          [&](const Bet& b) { return b.player == kept.player && b.rank == kept.value; });
      const bool normal = kept.move == Move::normal;
      // With no stake on the rank before, in play or barred, and one there now, the text is "$10
      // on 7" or "$10 against Q". A refused action that only cleared a mark places nothing, so it
      // reads "Normal on K".
      if (!had && placed != nullptr)
        return text + "$" + std::to_string(placed->amount) + (normal ? on : " against " + letter);
      return text + (normal ? "Normal" : "Copper") + on;
    }
    case Move::halve:
      return text + "Halve" + on;
    case Move::bar:
      return text + "Bar" + on;
    case Move::collect:
      return text + "Collect" + on;
    case Move::unit:
      return text + "unit of $" + std::to_string(kept.value);
    case Move::leave:
      return text + "Leave Table";
  }
  return text;
}

std::optional<std::string> take_back_last(Facts& facts) {
  if (facts.take_back.empty()) return std::nullopt;
  // The text comes first because it reads the placed amount from the layout, which the restore
  // rewinds.
  std::string text = take_back_text(facts.take_back.back(), facts);
  restore_bet_facts(facts, facts.take_back.back().before);
  facts.take_back.pop_back();
  return text;
}

std::optional<std::string> take_back_last_of(Facts& facts, int player) {
  std::vector<TakeBack>& kept = facts.take_back;
  // Stops one past the player's newest entry: with entries by players 1, 2, 1, 2, 5 and player 1
  // asking, i is 3, last is 2 and two moves are replayed.
  std::size_t i = kept.size();
  while (i > 0 && kept[i - 1].player != player) --i;
  if (i == 0) return std::nullopt;
  const std::size_t last = i - 1;
  std::string text = take_back_text(kept[last], facts);
  // The later actions are of other players: each touched only that player's facts, which the
  // player's own take-back leaves alone, so made again they do exactly what they did.
  std::vector<TakeBack> later(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.end());
  restore_bet_facts(facts, kept[last].before);
  kept.resize(last);
  for (const TakeBack& t : later) {
    // A fresh copy is needed for each replayed move: the old one still includes the action being
    // undone and would bring it back later.
    BetFacts before = copy_bet_facts(facts);
    make_move(facts, t.player, t.move, t.value);
    keep_for_take_back(facts, t.player, t.move, t.value, std::move(before));
  }
  return text;
}

void take_back(Table& table, int player) {
  std::optional<std::string> what =
      player == 0 ? take_back_last(table.facts) : take_back_last_of(table.facts, player);
  if (!what) {
    table.console.sound_bell();
    table.facts.notice = player == 0
                             ? " Nothing to take back "
                             : " Player " + std::to_string(player) + " has nothing to take back ";
    return;
  }
  table.facts.notice = " Took back " + *what + " ";
  show_bets(table, BetView::grid);
}

}  // namespace tavorn
