#include "store/fact_rows.h"

#include <optional>
#include <tuple>
#include <utility>

namespace tavorn {

namespace {

using Row = FactRow;

using namespace fact_kind;

// The kinds of the rows of a bet action kept for taking back that are no facts.
constexpr int kTakeBackMove = 100;    // player, move, value
constexpr int kTakeBackLedger = 101;  // taken away, past the limit

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

bool of_the_game(const Row& r) {
  return r.kind != kMenuChoice && r.kind != kMenuWindow;
}

}  // namespace

bool same_game(const std::vector<FactRow>& a, const std::vector<FactRow>& b) {
  auto i = a.begin(), j = b.begin();
  for (;;) {
    while (i != a.end() && !of_the_game(*i)) ++i;
    while (j != b.end() && !of_the_game(*j)) ++j;
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (!(*i == *j)) return false;
    ++i;
    ++j;
  }
}

namespace {

using Fields = std::array<std::int64_t, 6>;

// How one kind of fact is kept: its number in the file, where the table holds its facts, how a
// fact's fields go into a row, and how a row's fields come back as a fact (nothing when a field
// is out of its range, so that no value the table never makes reaches it).
template <class Where, class Write, class Read>
struct FactKind {
  int number;
  Where Facts::*where;
  Write write;  // fact -> row
  Read read;    // row -> fact, or nothing

  void rows_of(const Facts& facts, std::vector<Row>& rows) const {
    for_each_fact(facts.*where, [&](const auto& fact) {
      Row r = write(fact);
      r.kind = number;
      rows.push_back(std::move(r));
    });
  }
  bool add(Facts& facts, const Row& r) const {
    const auto fact = read(r);
    return fact && put(facts.*where, *fact);
  }

 private:
  template <class Fact, class F>
  static void for_each_fact(const std::optional<Fact>& single, F f) {
    if (single) f(*single);
  }
  template <class List, class F>
  static void for_each_fact(const List& list, F f) {
    for (const auto& fact : list.to_vector()) f(fact);
  }
  // A single fact (the dealer, say) has one row: a second is refused.
  template <class Fact>
  static bool put(std::optional<Fact>& single, const Fact& fact) {
    if (single) return false;
    single = fact;
    return true;
  }
  template <class List, class Fact>
  static bool put(List& list, const Fact& fact) {
    list.add_end(fact);
    return true;
  }
};
template <class Where, class Write, class Read>
FactKind(int, Where Facts::*, Write, Read) -> FactKind<Where, Write, Read>;

int as_int(std::int64_t v) {
  return static_cast<int>(v);
}
bool player(std::int64_t v) {
  return within(v, 1, kPlayers);
}
bool rank(std::int64_t v) {
  return within(v, 1, kRanks);
}
bool money(std::int64_t v) {
  return within(v, -kMoneyLimit, kMoneyLimit);
}

Row stake_row(const Bet& b) {
  return {
      0,
      {b.player, b.rank, b.amount, static_cast<int>(b.copper), static_cast<int>(b.size), b.parleys},
      {}};
}
std::optional<Bet> stake_of(const Row& r) {
  const Fields& v = r.v;
  if (!player(v[0]) || !rank(v[1]) || !within(v[2], 0, kMoneyLimit) || !within(v[3], 0, 1) ||
      !within(v[4], 0, 1) || !within(v[5], 0, kMaxParleys))
    return std::nullopt;
  return Bet{as_int(v[0]),
             as_int(v[1]),
             static_cast<Money>(v[2]),
             static_cast<Copper>(v[3]),
             static_cast<Size>(v[4]),
             as_int(v[5])};
}

// Every kind of fact, in the order of its number: the rows of a table are written kind by kind
// in this order, and each row read back goes to the kind its number names.
constexpr auto kFactKindTable = std::make_tuple(
    FactKind{kBet, &Facts::bet, stake_row, stake_of},
    FactKind{kBarredBet, &Facts::barred_bet, stake_row, stake_of},
    FactKind{kGhostBet, &Facts::ghost_bet,
             [](const OutcomeMark& g) {
               return Row{0, {g.player, g.rank, static_cast<int>(g.outcome)}, {}};
             },
             [](const Row& r) -> std::optional<OutcomeMark> {
               if (!player(r.v[0]) || !rank(r.v[1]) || !within(r.v[2], 0, 2)) return std::nullopt;
               return OutcomeMark{as_int(r.v[0]), as_int(r.v[1]), static_cast<Outcome>(r.v[2])};
             }},
    FactKind{kWinnings, &Facts::winnings,
             [](const Winnings& w) {
               return Row{0, {w.player, w.amount}, {}};
             },
             [](const Row& r) -> std::optional<Winnings> {
               if (!player(r.v[0]) || !money(r.v[1])) return std::nullopt;
               return Winnings{as_int(r.v[0]), static_cast<Money>(r.v[1])};
             }},
    FactKind{kDealer, &Facts::dealer,
             [](const Dealer& d) {
               return Row{0, {d.bank}, {}};
             },
             [](const Row& r) -> std::optional<Dealer> {
               if (!money(r.v[0])) return std::nullopt;
               return Dealer{static_cast<Money>(r.v[0])};
             }},
    FactKind{kCardDeck, &Facts::card_deck,
             [](const CardDeck& c) {
               return Row{0, {static_cast<int>(c.pile), c.card}, {}};
             },
             [](const Row& r) -> std::optional<CardDeck> {
               if (!within(r.v[0], 0, 2) || !rank(r.v[1])) return std::nullopt;
               return CardDeck{static_cast<Pile>(r.v[0]), as_int(r.v[1])};
             }},
    FactKind{kCardCue, &Facts::card_cue,
             [](const CardCue& c) {
               return Row{0, {c.rank, c.count}, c.marks};
             },
             [](const Row& r) -> std::optional<CardCue> {
               if (!rank(r.v[0]) || !within(r.v[1], 0, kCardsOfRank) ||
                   r.marks.size() > kCardsOfRank)
                 return std::nullopt;
               return CardCue{as_int(r.v[0]), as_int(r.v[1]), r.marks};
             }},
    FactKind{kTopCards, &Facts::top_cards,
             [](const TopCards& t) {
               return Row{0, {t.winner, t.loser}, {}};
             },
             [](const Row& r) -> std::optional<TopCards> {
               if (!rank(r.v[0]) || !rank(r.v[1])) return std::nullopt;
               return TopCards{as_int(r.v[0]), as_int(r.v[1])};
             }},
    FactKind{kHockCard, &Facts::hock_card,
             [](const HockCard& h) {
               return Row{0, {h.rank}, {}};
             },
             [](const Row& r) -> std::optional<HockCard> {
               if (!rank(r.v[0])) return std::nullopt;
               return HockCard{as_int(r.v[0])};
             }},
    FactKind{kCurrentPlayer, &Facts::current_player,
             [](const CurrentPlayer& c) {
               return Row{0, {c.player}, {}};
             },
             [](const Row& r) -> std::optional<CurrentPlayer> {
               if (!player(r.v[0])) return std::nullopt;
               return CurrentPlayer{as_int(r.v[0])};
             }},
    FactKind{kPlayerBetUnit, &Facts::player_bet_unit,
             [](const PlayerBetUnit& u) {
               return Row{0, {u.player, u.unit}, {}};
             },
             [](const Row& r) -> std::optional<PlayerBetUnit> {
               if (!player(r.v[0]) || !within(r.v[1], 1, kMaxBetUnit)) return std::nullopt;
               return PlayerBetUnit{as_int(r.v[0]), as_int(r.v[1])};
             }},
    FactKind{kMenuChoice, &Facts::menu_choice,
             [](const MenuChoice& m) {
               return Row{0, {static_cast<int>(m.menu), m.choice}, {}};
             },
             [](const Row& r) -> std::optional<MenuChoice> {
               if (!within(r.v[0], 0, static_cast<int>(MenuName::denom)) ||
                   !within(r.v[1], 0, kMaxMenuChoice))
                 return std::nullopt;
               return MenuChoice{static_cast<MenuName>(r.v[0]), as_int(r.v[1])};
             }},
    FactKind{kMenuWindow, &Facts::menu_window,
             [](const MenuWindow& m) {
               return Row{0, {m.window}, {}};
             },
             [](const Row& r) -> std::optional<MenuWindow> {
               if (!within(r.v[0], kFirstMenuWindow, kMenuWindowsEnd)) return std::nullopt;
               return MenuWindow{as_int(r.v[0])};
             }});

// Each kind stands at its number, and every kind is there.
static_assert(std::apply(
    [](const auto&... kind) {
      int at = 0;
      return ((kind.number == at++) && ...) && at == kFactKinds;
    },
    kFactKindTable));

}  // namespace

std::vector<Row> rows_of(const Facts& facts) {
  std::vector<Row> rows;
  std::apply([&](const auto&... kind) { (kind.rows_of(facts, rows), ...); }, kFactKindTable);
  return rows;
}

std::vector<Row> take_back_level_rows(const TakeBack& t) {
  Facts before;
  restore_bet_facts(before, t.before);
  std::vector<Row> rows = {
      Row{kTakeBackMove, {t.player, static_cast<int>(t.move), t.value}, {}},
      Row{kTakeBackLedger, {t.before.ledger.taken_away, t.before.ledger.past_limit}, {}}};
  for (Row& r : rows_of(before)) rows.push_back(std::move(r));
  return rows;
}

// Adds the fact a row holds to the table, through the kind its number names.
bool add_row(Facts& facts, const Row& r) {
  bool added = false;
  std::apply(
      [&](const auto&... kind) {
        // The first kind whose number the row carries reads it; the kinds after it are not asked.
        static_cast<void>(((kind.number == r.kind && (added = kind.add(facts, r), true)) || ...));
      },
      kFactKindTable);
  return added;
}

// Reads the rows of one bet action kept for taking back into `kept`; false when they are not
// rows such a one is written as, or a field is out of its range. check_take_back checks the rest.
bool take_back_of_rows(const std::vector<Row>& rows, TakeBack& kept) {
  if (rows.size() < 2 || rows[0].kind != kTakeBackMove || rows[1].kind != kTakeBackLedger)
    return false;
  const auto& move = rows[0].v;
  if (!within(move[0], 1, kPlayers) || !within(move[1], 0, static_cast<int>(Move::leave)) ||
      !within(move[2], 0, kMaxBetUnit))
    return false;
  Facts before;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    const int kind = rows[i].kind;
    const bool changeable = kind == kBet || kind == kBarredBet || kind == kGhostBet ||
                            kind == kWinnings || kind == kDealer || kind == kPlayerBetUnit;
    if (!changeable || !add_row(before, rows[i])) return false;
  }
  kept.player = static_cast<int>(move[0]);
  kept.move = static_cast<Move>(move[1]);
  kept.value = static_cast<int>(move[2]);
  kept.before = copy_bet_facts(before);
  kept.before.ledger = MoneyLedger{rows[1].v[0], rows[1].v[1]};
  return true;
}

}  // namespace tavorn
