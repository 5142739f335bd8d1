// The fact store: every piece of mutable game state, as nine ordered lists of small records and
// four facts the table holds at most once (the dealer, the top cards, the hock card and the
// current player), each an optional value.
//
// The order of facts inside a list is part of the game's behaviour (the bet touched last is listed
// and settled first, the first card of a pile is the top of it), so each writer says whether it
// adds at the front or at the end. Walks are stable against changes made while they run: a fact
// removed before the walk reaches it is not visited, a fact added at the front is not visited, a
// fact added at the end is visited if the walk has not yet handed out the last fact.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorn {

// Dollars. Wider than a single stake needs: winnings and the bank accumulate over a whole run.
using Money = std::int32_t;

// Winnings and the bank stay within -kMoneyLimit .. kMoneyLimit: a sum beyond stops at the edge.
// The range is symmetric, so that any winnings can be given back with the sign turned.
inline constexpr Money kMoneyLimit = std::numeric_limits<Money>::max();

// The players at the table, numbered 1 to kPlayers.
inline constexpr int kPlayers = 5;

// A player's betting unit until the player picks another, and again after leaving the table.
inline constexpr int kDefaultUnit = 2;

// The limits of the facts, named once: the rules keep within them, the whole-state check holds
// every fact to them and the loader refuses a row outside them.
inline constexpr int kRanks = 13;       // the ranks, Ace (1) to King (13)
inline constexpr int kMaxParleys = 3;   // a winning bet let ride at most three times
inline constexpr int kCardsOfRank = 4;  // the cards of one rank in the deck
// The betting units a player can pick, smallest first: the Bet Unit menu's amounts.
inline constexpr std::array<int, 6> kBetUnits{2, 5, 10, 20, 25, 100};
inline constexpr int kMaxBetUnit = kBetUnits.back();
// The menu windows are numbered from 100 up to the console's last window number.
inline constexpr int kFirstMenuWindow = 100;
inline constexpr int kMenuWindowsEnd = 127;
// A remembered menu choice is an item's index, from 0; the main menu has the most items, 13.
inline constexpr int kMaxMenuChoice = 12;

// The books of the money that left the table. Not game state and no fact kind: play never reads
// them; with them the money on the table can be checked to add up (check_money).
struct MoneyLedger {
  std::int64_t taken_away = 0;  // winnings that players took with them when they left
  std::int64_t past_limit = 0;  // what sums beyond the limit lost at the edge (gained, below it)
  bool operator==(const MoneyLedger&) const = default;
};

enum class Copper : std::uint8_t { normal, coppered };
enum class Size : std::uint8_t { full, half };
enum class Outcome : std::uint8_t { won, lost, returned };
enum class Pile : std::uint8_t { main, left, right };
enum class MenuName : std::uint8_t { main, bet, unit, denom };

struct Bet {
  int player = 0;
  int rank = 0;
  Money amount = 0;
  Copper copper = Copper::normal;
  Size size = Size::full;
  int parleys = 0;
  bool operator==(const Bet&) const = default;
};

// A barred bet carries the same six fields as a bet; it lives in its own list.
using BarredBet = Bet;

// The mark a settled bet leaves on the grid until the next turn is settled: who bet on which rank
// and whether the stake won, lost or came back.
struct OutcomeMark {
  int player = 0;
  int rank = 0;
  Outcome outcome = Outcome::won;
  bool operator==(const OutcomeMark&) const = default;
};

struct Winnings {
  int player = 0;
  Money amount = 0;
  bool operator==(const Winnings&) const = default;
};

struct Dealer {
  Money bank = 0;
  bool operator==(const Dealer&) const = default;
};

struct CardDeck {
  Pile pile = Pile::main;
  int card = 0;
  bool operator==(const CardDeck&) const = default;
};

// The marks of a cue line, one per event on the rank (code page 437 bytes).
inline constexpr char kSodaMark = '\x07';  // the soda turned up by a fresh deal
inline constexpr char kWinnerMark = '|';   // the winning card of a turn
inline constexpr char kLoserMark = 'O';    // the losing card of a turn
inline constexpr char kSplitMark = 'X';    // both cards of a turn, of one rank
inline constexpr char kHockMark = '\xC4';  // the hock card, once the deck is used up

struct CardCue {
  int rank = 0;
  int count = 0;
  std::string marks;  // the cue marks, oldest first
  bool operator==(const CardCue&) const = default;
};

struct TopCards {
  int winner = 0;
  int loser = 0;
  bool operator==(const TopCards&) const = default;
};

struct HockCard {
  int rank = 0;
  bool operator==(const HockCard&) const = default;
};

struct CurrentPlayer {
  int player = 0;
  bool operator==(const CurrentPlayer&) const = default;
};

struct PlayerBetUnit {
  int player = 0;
  int unit = 0;
  bool operator==(const PlayerBetUnit&) const = default;
};

struct MenuChoice {
  MenuName menu = MenuName::main;
  int choice = 0;
  bool operator==(const MenuChoice&) const = default;
};

struct MenuWindow {
  int window = 0;
  bool operator==(const MenuWindow&) const = default;
};

// One ordered list of facts of one kind. Removal during a walk leaves a tombstone that the walk
// steps over; tombstones are swept once no walk is running. Lookups never see them.
template <class T>
class FactList {
 public:
  void add_front(T fact) { entries_.push_front(Entry{std::move(fact), true}); }
  void add_end(T fact) { entries_.push_back(Entry{std::move(fact), true}); }

  // The first fact, or nullptr when the list is empty.
  const T* first() const {
    for (const Entry& e : entries_)
      if (e.alive) return &e.fact;
    return nullptr;
  }

  // The first fact for which pred holds, or nullptr.
  template <class Pred>
  const T* first(Pred pred) const {
    for (const Entry& e : entries_)
      if (e.alive && pred(e.fact)) return &e.fact;
    return nullptr;
  }

  template <class Pred>
  bool any(Pred pred) const {
    return first(pred) != nullptr;
  }

  bool empty() const { return first() == nullptr; }

  std::size_t size() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) n += e.alive ? 1 : 0;
    return n;
  }

  // Visits every fact for which pred holds, in list order, with the walk rules above. The visitor
  // gets a copy, so it may change the list freely, through another way to it than this one.
  // A walk changes no fact, so it may be made over a list it can only read.
  template <class Pred, class Visit>
  void each(Pred pred, Visit visit) const {
    ++walkers_;
    // The next entry is decided before the current fact is handed out; tombstones keep it valid.
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      if (it->alive && pred(it->fact)) {
        T copy = it->fact;
        visit(copy);
      }
      it = next;
    }
    if (--walkers_ == 0) sweep();
  }

  template <class Visit>
  void each(Visit visit) const {
    each([](const T&) { return true; }, visit);
  }

  // Removes the first fact equal to `fact` in every field; false when there is none.
  bool remove_first_equal(const T& fact) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->alive && it->fact == fact) {
        erase(it);
        return true;
      }
    }
    return false;
  }

  // Takes the first fact for which pred holds off its place, changes it and puts it at the end:
  // what removing it and adding the changed copy at the end do, without a new entry. False when
  // there is none.
  template <class Pred, class Change>
  bool move_first_to_end(Pred pred, Change change) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!it->alive || !pred(it->fact)) continue;
      if (walkers_ > 0) {
        // A walk is running: it must still step over the old place.
        T moved = it->fact;
        change(moved);
        erase(it);
        add_end(std::move(moved));
      } else {
        change(it->fact);
        entries_.splice(entries_.end(), entries_, it);
      }
      return true;
    }
    return false;
  }

  // Removes every fact for which pred holds.
  template <class Pred>
  void remove_every(Pred pred) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      if (it->alive && pred(it->fact)) erase(it);
      it = next;
    }
  }

  void clear() {
    remove_every([](const T&) { return true; });
  }

  // The live facts in list order, for tests and displays.
  std::vector<T> to_vector() const {
    std::vector<T> out;
    for (const Entry& e : entries_)
      if (e.alive) out.push_back(e.fact);
    return out;
  }

 private:
  struct Entry {
    T fact;
    bool alive;
  };

  void erase(typename std::list<Entry>::iterator it) {
    if (walkers_ > 0)
      it->alive = false;
    else
      entries_.erase(it);
  }

  // Tombstones are the walks' bookkeeping, not facts: the last walk to end sweeps them away, a
  // walk over a list it can only read too.
  void sweep() const {
    entries_.remove_if([](const Entry& e) { return !e.alive; });
  }

  mutable std::list<Entry> entries_;
  mutable int walkers_ = 0;
};

// What a bet action can change, as it stood before one: the stakes, barred stakes and outcome
// marks, the winnings, the bank, the betting units and the money's books (a player who leaves
// takes winnings away). Not the deck or the cue sheet: only a Deal changes those.
struct BetFacts {
  std::vector<Bet> bet;
  std::vector<BarredBet> barred_bet;
  std::vector<OutcomeMark> ghost_bet;
  std::vector<Winnings> winnings;
  std::optional<Dealer> dealer;
  std::vector<PlayerBetUnit> player_bet_unit;
  MoneyLedger ledger;
  bool operator==(const BetFacts&) const = default;
};

// The bet actions that can be taken back, as they can be made again.
enum class Move : std::uint8_t { normal, copper, halve, bar, collect, unit, leave };

// One bet action since the last Deal: who made it, what it was (on which rank, or the unit
// picked) and the facts as they stood before it.
struct TakeBack {
  int player = 0;
  Move move = Move::normal;
  int value = 0;  // the rank for normal to collect, the unit for unit, 0 for leave
  BetFacts before;
  bool operator==(const TakeBack&) const = default;
};

// The whole state of the table.
struct Facts {
  FactList<Bet> bet;
  FactList<BarredBet> barred_bet;
  FactList<OutcomeMark> ghost_bet;
  FactList<Winnings> winnings;
  // The dealer's bank; none until the table is set up.
  std::optional<Dealer> dealer;
  FactList<CardDeck> card_deck;
  FactList<CardCue> card_cue;
  // The cards of the turn dealt last; none before the first turn of a deal.
  std::optional<TopCards> top_cards;
  // The first card of a shuffled deck, shown once the deck is used up; none before a shuffle.
  std::optional<HockCard> hock_card;
  // The player the bet menus act for; none until a player is picked.
  std::optional<CurrentPlayer> current_player;
  FactList<PlayerBetUnit> player_bet_unit;
  FactList<MenuChoice> menu_choice;
  FactList<MenuWindow> menu_window;
  MoneyLedger ledger;
  // The bet actions since the last Deal (or the fresh deck), oldest first; a Deal empties it.
  std::vector<TakeBack> take_back;
  // What the next menu shows on the status line in place of its prompt, once (what was taken
  // back); "" for the prompt. Not kept: it is the screen's, of the moment.
  std::string notice;
};

// One row of the fixed rank table: how a rank is named and where its cue line sits in the cue
// sheet window.
struct CardRank {
  char letter;
  std::string_view label;  // seven characters, as the rank menu shows it
  int value;
  int grid_row;
  int grid_col;
};

// The thirteen ranks, Ace first: the order every walk over the ranks takes.
extern const std::array<CardRank, 13> card_rank;

// Every rank row, in table order.
inline const std::array<CardRank, 13>& each_rank() {
  return card_rank;
}

// The rank row with this value, or nullptr when there is none.
const CardRank* rank_by_value(int value);

// Adds delta to the player's winnings, creating the fact when missing; the fact ends up in front.
// The sum stops at the money limit.
void add_to_winnings(Facts& facts, int player, Money delta);
// Adds delta to the dealer's bank, stopping at the money limit; false when there is no dealer
// fact.
bool add_to_bank(Facts& facts, Money delta);
// The dealer's bank, 0 when there is no dealer fact.
Money bank_of(const Facts& facts);
// Brings the player's winnings back to 0 and books them as taken away from the table; gives them.
Money take_winnings_away(Facts& facts, int player);
void set_current_player(Facts& facts, int player);
void set_player_bet_unit(Facts& facts, int player, int unit);
// The player's betting unit, kDefaultUnit when none was chosen.
int unit_of(const Facts& facts, int player);
// The player's winnings, 0 when there is no winnings fact.
Money winnings_of(const Facts& facts, int player);
// What the player's stakes standing on the layout hold, barred stakes too.
Money stakes_of(const Facts& facts, int player);
// True when the pile holds at least one card.
bool pile_has_card(const Facts& facts, Pile pile);
// How many cards the pile holds.
std::size_t pile_size(const Facts& facts, Pile pile);

// Checks the invariants the writers keep. Gives an empty string when they all hold, otherwise a
// description of the first one broken.
std::string check_invariants(const Facts& facts);

// All winnings plus the bank plus every stake and barred stake on the layout. Money is only ever
// moved, so this stays 0 for as long as no player takes winnings away from the table and no sum
// reaches the money limit.
std::int64_t money_on_table(const Facts& facts);

// Checks that the money on the table and the ledger's books add up to 0. Gives an empty string
// when they do, otherwise the sums.
std::string check_money(const Facts& facts);

// Both checks: the invariants, then the money. Empty when the whole state is sound.
std::string check_state(const Facts& facts);

// A copy of what a bet action can change.
BetFacts copy_bet_facts(const Facts& facts);
// Puts a copy back in place of what a bet action can change, each list in the copy's order.
void restore_bet_facts(Facts& facts, const BetFacts& copy);

// Checks every bet action kept for taking back: a player, a move and a value the table makes, and
// a copy that, put back, gives a whole state (check_state). Empty when they all hold.
std::string check_take_back(const Facts& facts);

}  // namespace tavorn
