#include "betting/bet_action.h"

#include <utility>

#include "betting/take_back.h"
#include "betting/units.h"

namespace tavorn {

namespace {

constexpr std::string_view kDeckExhausted = " Deck exhausted -- press Enter ";
constexpr std::string_view kDepleted = " Denomination depleted -- press Enter ";
constexpr std::string_view kNoBetToHalve = " No such bet to halve -- press Enter ";
constexpr std::string_view kCantHalveOne = " Can't halve a $1 bet -- press Enter ";
constexpr std::string_view kNoBetToBar = " No such bet to bar -- press Enter ";
constexpr std::string_view kNoBetToCollect = " No such bet to collect -- press Enter ";
constexpr std::string_view kNoWinningBet = " No such winning bet -- press Enter ";

// Doubles as the predicate for searching live and barred stakes alike; outcome marks are another
// type, so remove_marks compares the fields itself.
struct Spot {
  int player;
  int rank;
  bool operator()(const Bet& b) const { return b.player == player && b.rank == rank; }
};

// The last turn's outcome marks of the player on the rank go once the player touches the rank.
void remove_marks(Facts& facts, Spot spot) {
  facts.ghost_bet.remove_every(
      [&](const OutcomeMark& g) { return g.player == spot.player && g.rank == spot.rank; });
}

// Replaces a stake (or a barred stake) by a bet at the front with the given copper and size.
void rebet(Facts& facts, FactList<Bet>& from, const Bet& old, Copper copper, Size size) {
  // The caller passes a copy of the record, because a reference into the list could not be read
  // once the record is removed here.
  from.remove_first_equal(old);
  facts.bet.add_front(Bet{old.player, old.rank, old.amount, copper, size, old.parleys});
}

std::optional<std::string_view> place(Facts& facts, Spot spot, Copper copper) {
  remove_marks(facts, spot);
  // Tested before any lookup, so an exhausted deck also refuses a change to a stake already down.
  if (!pile_has_card(facts, Pile::main)) return kDeckExhausted;
  const Bet* bet = facts.bet.first(spot);
  // A depleted rank refuses a new stake and the return of a barred one, but a live stake can still
  // be changed.
  if (bet == nullptr && denomination_depleted(facts, spot.rank)) return kDepleted;
  if (const BarredBet* barred = facts.barred_bet.first(spot)) {
    rebet(facts, facts.barred_bet, BarredBet{*barred}, copper, Size::full);
  } else if (bet == nullptr) {
    int unit = unit_of(facts, spot.player);
    add_to_winnings(facts, spot.player, -unit);
    facts.bet.add_front(Bet{spot.player, spot.rank, unit, copper, Size::full, 0});
  } else {
    // Also undoes a halving: the stake and its parleys stay, it is full again.
    rebet(facts, facts.bet, Bet{*bet}, copper, Size::full);
  }
  return std::nullopt;
}

std::optional<std::string_view> halve(Facts& facts, Spot spot) {
  remove_marks(facts, spot);
  if (const BarredBet* barred = facts.barred_bet.first(spot)) {
    // No amount test here: a barred $1 stake comes back as a half stake of $1.
    BarredBet old = *barred;
    rebet(facts, facts.barred_bet, old, old.copper, Size::half);
    return std::nullopt;
  }
  const Bet* bet = facts.bet.first(spot);
  if (bet == nullptr) return kNoBetToHalve;
  // Halving sets only the size: a full stake of $6 becomes a half stake whose amount is still 6.
  if (bet->amount == 1) return kCantHalveOne;
  Bet old = *bet;
  rebet(facts, facts.bet, old, old.copper, Size::half);
  return std::nullopt;
}

std::optional<std::string_view> bar(Facts& facts, Spot spot) {
  remove_marks(facts, spot);
  // Barring twice is no refusal; the stake just stays barred.
  if (facts.barred_bet.any(spot)) return std::nullopt;
  const Bet* bet = facts.bet.first(spot);
  if (bet == nullptr) return kNoBetToBar;
  Bet old = *bet;
  facts.bet.remove_first_equal(old);
  facts.barred_bet.add_front(old);
  return std::nullopt;
}

std::optional<std::string_view> collect(Facts& facts, Spot spot) {
  const Bet* bet = facts.bet.first(spot);
  if (bet == nullptr) return kNoBetToCollect;
  const OutcomeMark won{spot.player, spot.rank, Outcome::won};
  if (!facts.ghost_bet.any([&](const OutcomeMark& g) { return g == won; })) return kNoWinningBet;
  Bet old = *bet;
  facts.bet.remove_first_equal(old);
  facts.ghost_bet.remove_first_equal(won);
  add_to_winnings(facts, spot.player, old.amount);
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> apply_bet_action(Facts& facts, int player, BetAction action) {
  const Spot spot{player, action.rank};
  switch (action.kind) {
    case BetAction::done_betting:
    case BetAction::no_bet:
      return std::nullopt;
    case BetAction::normal:
      return place(facts, spot, Copper::normal);
    case BetAction::against:
      return place(facts, spot, Copper::coppered);
    case BetAction::halve:
      return halve(facts, spot);
    case BetAction::bar:
      return bar(facts, spot);
    case BetAction::collect:
      return collect(facts, spot);
  }
  return std::nullopt;
}

namespace {

// The move that takes the action back, nothing for the actions that change nothing.
std::optional<Move> move_of(BetAction::Kind kind) {
  switch (kind) {
    case BetAction::normal:
      return Move::normal;
    case BetAction::against:
      return Move::copper;
    case BetAction::halve:
      return Move::halve;
    case BetAction::bar:
      return Move::bar;
    case BetAction::collect:
      return Move::collect;
    case BetAction::done_betting:
    case BetAction::no_bet:
      break;
  }
  return std::nullopt;
}

}  // namespace

void do_bet_action(Table& table, int player, BetAction action) {
  const std::optional<Move> move = move_of(action.kind);
  if (!move) return;
  BetFacts before = copy_bet_facts(table.facts);
  std::optional<std::string_view> refusal = apply_bet_action(table.facts, player, action);
  // A refusal may have cleared the player's marks on the rank: that is taken back too.
  keep_for_take_back(table.facts, player, *move, action.rank, std::move(before));
  if (refusal) bet_message(table, *refusal);
}

void bet_message(Table& table, std::string_view text) {
  Console& console = table.console;
  console.sound_bell();
  show_status(console, text);
  console.wait_for_key();
  // The text stays up until the key arrives, and the clearing acts on the window that show_status
  // left current.
  console.clear_window();
}

}  // namespace tavorn
