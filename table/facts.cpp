/*
 * Changes, reads and checks the table's state through free functions over Facts. The writers of
 * winnings and the bank pass their sums through limited_sum, which stops at the money limit and
 * books the part cut off, so the money can still be shown to add up to 0. The lookups fall back to
 * a default when a fact is missing. check_state looks at the structure first and at the money only
 * if that holds, and check_take_back runs it on a scratch Facts rebuilt from each kept copy.
 */
#include "table/facts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace tavorn {

// The grid places follow from the value: five ranks to a column, columns eight cells apart. For
// the 8, (8 - 1) % 5 gives row 2 and 1 + 8 * ((8 - 1) / 5) gives column 9.
const std::array<CardRank, kRanks> card_rank = {{
    {'A', " Ace   ", 1, 0, 1},
    {'2', "  2    ", 2, 1, 1},
    {'3', "  3    ", 3, 2, 1},
    {'4', "  4    ", 4, 3, 1},
    {'5', "  5    ", 5, 4, 1},
    {'6', "  6    ", 6, 0, 9},
    {'7', "  7    ", 7, 1, 9},
    {'8', "  8    ", 8, 2, 9},
    {'9', "  9    ", 9, 3, 9},
    {'T', " Ten   ", 10, 4, 9},
    {'J', " Jack  ", 11, 0, 17},
    {'Q', " Queen ", 12, 1, 17},
    {'K', " King  ", 13, 2, 17},
}};

const CardRank* rank_by_value(int value) {
  for (const CardRank& r : card_rank)
    if (r.value == value) return &r;
  return nullptr;
}

namespace {

// Adds to a book of the ledger. A book stops at the edge of its range too, which no run reaches:
// each entry is below 2^32, so it takes more than 2^31 entries.
void book(std::int64_t& entry, std::int64_t amount) {
  // On overflow the builtin has already stored the wrapped sum in entry, so both branches must
  // overwrite it. The sign of amount tells which edge was passed, as a sum can only overflow in
  // the direction of what is added.
  if (__builtin_add_overflow(entry, amount, &entry))
    entry = amount > 0 ? std::numeric_limits<std::int64_t>::max()
                       : std::numeric_limits<std::int64_t>::min();
}

// total + delta, stopped at the money limit; what the edge cut off is booked.
Money limited_sum(Facts& facts, Money total, Money delta) {
  // Widened before adding, because two 32-bit amounts can overflow as Money but not in 64 bits.
  const std::int64_t sum = std::int64_t{total} + delta;
  const std::int64_t kept = std::clamp<std::int64_t>(sum, -kMoneyLimit, kMoneyLimit);
  // The booked part has the sign of the excess. With total 2147483000 and delta 1000 the sum is
  // 2147484000, 2147483647 is kept and 353 is booked; past the lower edge the booked part is
  // negative.
  if (kept != sum) book(facts.ledger.past_limit, sum - kept);
  return static_cast<Money>(kept);
}

}  // namespace

void add_to_winnings(Facts& facts, int player, Money delta) {
  if (const Winnings* w =
          facts.winnings.first([&](const Winnings& f) { return f.player == player; })) {
    // Copied because w points into the list, and the removal on the next line would leave it
    // dangling.
    Winnings old = *w;
    facts.winnings.remove_first_equal(old);
    facts.winnings.add_front(Winnings{player, limited_sum(facts, old.amount, delta)});
  } else {
    facts.winnings.add_front(Winnings{player, limited_sum(facts, 0, delta)});
  }
}

bool add_to_bank(Facts& facts, Money delta) {
  // Without a dealer nothing is added and nothing is booked, so a caller that has moved the other
  // half of the money must heed the false.
  if (!facts.dealer) return false;
  facts.dealer->bank = limited_sum(facts, facts.dealer->bank, delta);
  return true;
}

Money bank_of(const Facts& facts) {
  return facts.dealer ? facts.dealer->bank : 0;
}

Money take_winnings_away(Facts& facts, int player) {
  // What add_to_winnings(player, -winnings) does, without turning the sign of an amount that
  // may have none to turn.
  const Money winnings = winnings_of(facts, player);
  // A player without a winnings fact reads as 0: nothing is removed here, and the next line still
  // adds a fact of 0.
  facts.winnings.remove_first_equal(Winnings{player, winnings});
  facts.winnings.add_front(Winnings{player, 0});
  // Books the amount with its sign, so the balance holds for debts too. A player leaving with -30
  // raises the money on the table by 30 and taken_away falls by 30.
  book(facts.ledger.taken_away, winnings);
  return winnings;
}

void set_current_player(Facts& facts, int player) {
  facts.current_player = CurrentPlayer{player};
}

void set_player_bet_unit(Facts& facts, int player, int unit) {
  // Clearing the player's old facts first keeps at most one unit per player, which
  // check_invariants demands.
  facts.player_bet_unit.remove_every([&](const PlayerBetUnit& f) { return f.player == player; });
  facts.player_bet_unit.add_end(PlayerBetUnit{player, unit});
}

int unit_of(const Facts& facts, int player) {
  const PlayerBetUnit* u =
      facts.player_bet_unit.first([&](const PlayerBetUnit& f) { return f.player == player; });
  return u ? u->unit : kDefaultUnit;
}

Money winnings_of(const Facts& facts, int player) {
  const Winnings* w = facts.winnings.first([&](const Winnings& f) { return f.player == player; });
  return w ? w->amount : 0;
}

Money stakes_of(const Facts& facts, int player) {
  std::int64_t sum = 0;
  auto add = [&](const Bet& b) { sum += b.amount; };
  auto of_player = [&](const Bet& b) { return b.player == player; };
  facts.bet.each(of_player, add);
  facts.barred_bet.each(of_player, add);
  // Several stakes together can pass the range of Money, hence the 64-bit sum and the clamp.
  // Nothing is booked, since this only reads and no money is lost.
  return static_cast<Money>(std::clamp<std::int64_t>(sum, -kMoneyLimit, kMoneyLimit));
}

bool pile_has_card(const Facts& facts, Pile pile) {
  return facts.card_deck.any([pile](const CardDeck& c) { return c.pile == pile; });
}

std::size_t pile_size(const Facts& facts, Pile pile) {
  std::size_t n = 0;
  facts.card_deck.each([pile](const CardDeck& c) { return c.pile == pile; },
                       [&n](const CardDeck&) { ++n; });
  return n;
}

namespace {

bool valid_rank(int rank) {
  return rank >= 1 && rank <= kRanks;
}
bool valid_player(int player) {
  return player >= 1 && player <= kPlayers;
}

// How many cards one cue mark stands for; 0 for a character that is no mark.
int cards_of_mark(char mark) {
  if (mark == kSplitMark) return 2;
  if (mark == kSodaMark || mark == kWinnerMark || mark == kLoserMark || mark == kHockMark) return 1;
  return 0;
}

// Gives "" for a sound stake. It must pass before player and rank are used as array indexes in
// check_invariants. An amount of 0 is accepted.
std::string check_stake(const Bet& b, const char* kind) {
  if (!valid_player(b.player))
    return std::string(kind) + " with player " + std::to_string(b.player);
  if (!valid_rank(b.rank)) return std::string(kind) + " with rank " + std::to_string(b.rank);
  if (b.parleys < 0 || b.parleys > kMaxParleys)
    return std::string(kind) + " with " + std::to_string(b.parleys) + " parleys";
  if (b.amount < 0) return std::string(kind) + " of $" + std::to_string(b.amount);
  return "";
}

}  // namespace

std::string check_invariants(const Facts& facts) {
  for (int p = 1; p <= kPlayers; ++p) {
    auto of_p = [p](const auto& f) { return f.player == p; };
    int w = 0, u = 0;
    // Each match adds 1. Having no fact at all is fine, because winnings_of and unit_of supply
    // defaults.
    for (const Winnings& f : facts.winnings.to_vector()) w += of_p(f);
    for (const PlayerBetUnit& f : facts.player_bet_unit.to_vector()) u += of_p(f);
    if (w > 1)
      return "player " + std::to_string(p) + " has " + std::to_string(w) + " winnings facts";
    if (u > 1) return "player " + std::to_string(p) + " has " + std::to_string(u) + " unit facts";
  }

  std::vector<Bet> bets = facts.bet.to_vector();
  std::vector<Bet> barred = facts.barred_bet.to_vector();
  for (const Bet& b : bets)
    if (std::string e = check_stake(b, "bet"); !e.empty()) return e;
  for (const Bet& b : barred)
    if (std::string e = check_stake(b, "barred bet"); !e.empty()) return e;
  // At most one stake of one player on one rank, counting bets and barred bets together.
  std::array<std::array<int, kRanks + 1>, kPlayers + 1> stakes{};
  // Indexed directly by player and rank, both from 1, so row 0 and column 0 stay unused.
  for (const Bet& b : bets) ++stakes[b.player][b.rank];
  for (const Bet& b : barred) ++stakes[b.player][b.rank];
  for (int p = 1; p <= kPlayers; ++p)
    for (int r = 1; r <= kRanks; ++r)
      if (stakes[p][r] > 1)
        return "player " + std::to_string(p) + " has " + std::to_string(stakes[p][r]) +
               " stakes on rank " + std::to_string(r);
  for (const OutcomeMark& g : facts.ghost_bet.to_vector())
    if (!valid_player(g.player) || !valid_rank(g.rank)) return "outcome record off the table";

  std::vector<CardDeck> deck = facts.card_deck.to_vector();
  // An empty deck is valid, and then the cues are not checked either.
  if (!deck.empty()) {
    // The piles share one list, so the 52 counts the cards of main, left and right together.
    if (deck.size() != 52) return "the deck holds " + std::to_string(deck.size()) + " cards";
    std::array<int, 14> per_rank{};
    for (const CardDeck& c : deck) {
      if (!valid_rank(c.card)) return "a card of rank " + std::to_string(c.card);
      ++per_rank[c.card];
    }
    for (int r = 1; r <= kRanks; ++r)
      if (per_rank[r] != 4)
        return "rank " + std::to_string(r) + " has " + std::to_string(per_rank[r]) + " cards";

    std::array<int, 14> cues{};
    for (const CardCue& c : facts.card_cue.to_vector()) {
      if (!valid_rank(c.rank)) return "a cue of rank " + std::to_string(c.rank);
      ++cues[c.rank];
      int seen = 0;
      for (char m : c.marks) {
        int n = cards_of_mark(m);
        if (n == 0) return "a cue mark that is no mark on rank " + std::to_string(c.rank);
        seen += n;
      }
      // The marks must account for exactly the counted cards. A soda mark, a split mark and a
      // winner mark stand for 1 + 2 + 1 = 4, so count must be 4, the most a rank can have.
      if (seen != c.count || c.count > 4)
        return "rank " + std::to_string(c.rank) + " counts " + std::to_string(c.count) +
               " cards but its marks stand for " + std::to_string(seen);
    }
    // With a deck present each rank needs its one cue, even while no card of it has been marked.
    for (int r = 1; r <= kRanks; ++r)
      if (cues[r] != 1)
        return "rank " + std::to_string(r) + " has " + std::to_string(cues[r]) + " cues";
  }
  if (facts.top_cards &&
      (!valid_rank(facts.top_cards->winner) || !valid_rank(facts.top_cards->loser)))
    return "top cards off the table";
  if (facts.hock_card && !valid_rank(facts.hock_card->rank))
    return "hock card of rank " + std::to_string(facts.hock_card->rank);
  return "";
}

std::int64_t money_on_table(const Facts& facts) {
  std::int64_t total = 0;
  for (const Winnings& w : facts.winnings.to_vector()) total += w.amount;
  total += bank_of(facts);
  for (const Bet& b : facts.bet.to_vector()) total += b.amount;
  for (const Bet& b : facts.barred_bet.to_vector()) total += b.amount;
  return total;
}

std::string check_money(const Facts& facts) {
  const std::int64_t on_table = money_on_table(facts);
  const MoneyLedger& books = facts.ledger;
  std::int64_t sum = 0;
  // The second addition runs only if the first did not overflow, and an overflow counts as
  // unbalanced. Example: winnings stand at the limit and the bank pays 353 more; the table then
  // holds -353, past_limit holds 353, and the sum is 0.
  const bool beyond = __builtin_add_overflow(on_table, books.taken_away, &sum) ||
                      __builtin_add_overflow(sum, books.past_limit, &sum);
  if (!beyond && sum == 0) return "";
  std::string what = "money does not balance: " + std::to_string(on_table) + " on the table, " +
                     std::to_string(books.taken_away) + " taken away";
  if (books.past_limit != 0) what += ", " + std::to_string(books.past_limit) + " past the limit";
  return what;
}

std::string check_state(const Facts& facts) {
  std::string broken = check_invariants(facts);
  if (broken.empty()) broken = check_money(facts);
  return broken;
}

BetFacts copy_bet_facts(const Facts& facts) {
  // The values fill BetFacts by position, so they must keep its field order. Swapping bet and
  // barred_bet would still compile, as both are vectors of Bet.
  return BetFacts{facts.bet.to_vector(),
                  facts.barred_bet.to_vector(),
                  facts.ghost_bet.to_vector(),
                  facts.winnings.to_vector(),
                  facts.dealer,
                  facts.player_bet_unit.to_vector(),
                  facts.ledger};
}

namespace {

template <class T>
void refill(FactList<T>& list, const std::vector<T>& copy) {
  // Emptying first and then adding at the end reproduces the copy's order, which decides what the
  // lookups find first.
  list.clear();
  for (const T& fact : copy) list.add_end(fact);
}

bool valid_unit(int unit) {
  for (int u : kBetUnits)
    if (u == unit) return true;
  return false;
}

// Whether the move's value is one the table makes for it.
bool valid_value(Move move, int value) {
  // There is no default case, so a compiler can warn when a new Move is left out here. A number
  // outside the enum falls through to the false below.
  switch (move) {
    case Move::normal:
    case Move::copper:
    case Move::halve:
    case Move::bar:
    case Move::collect:
      return valid_rank(value);
    case Move::unit:
      return valid_unit(value);
    case Move::leave:
      return value == 0;
  }
  return false;
}

}  // namespace

void restore_bet_facts(Facts& facts, const BetFacts& copy) {
  refill(facts.bet, copy.bet);
  refill(facts.barred_bet, copy.barred_bet);
  refill(facts.ghost_bet, copy.ghost_bet);
  refill(facts.winnings, copy.winnings);
  facts.dealer = copy.dealer;
  refill(facts.player_bet_unit, copy.player_bet_unit);
  // The ledger has to go back together with the winnings: undoing a leave returns the player's
  // money, and the books must no longer count it as taken away.
  facts.ledger = copy.ledger;
}

std::string check_take_back(const Facts& facts) {
  for (std::size_t i = 0; i < facts.take_back.size(); ++i) {
    const TakeBack& t = facts.take_back[i];
    // Numbered from 1 in messages, so index 0 is reported as bet action 1.
    const std::string which = "bet action " + std::to_string(i + 1) + " kept to take back";
    if (!valid_player(t.player)) return which + " has player " + std::to_string(t.player);
    if (!valid_value(t.move, t.value)) return which + " has the value " + std::to_string(t.value);
    if (!t.before.dealer) return which + " has no dealer";
    // Put back, the copy must give a table that could have been played to there.
    Facts put_back;
    restore_bet_facts(put_back, t.before);
    // The copy holds no deck or cues, so today's are used, which also makes check_state compare
    // the two. Top cards and hock card stay unset in put_back and pass unchecked here.
    refill(put_back.card_deck, facts.card_deck.to_vector());
    refill(put_back.card_cue, facts.card_cue.to_vector());
    if (std::string broken = check_state(put_back); !broken.empty())
      return which + " does not hold together: " + broken;
  }
  return "";
}

}  // namespace tavorn
