#include "store/fact_rows.h"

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

std::vector<Row> rows_of(const Facts& facts) {
  std::vector<Row> rows;
  auto add = [&](int kind, std::array<std::int64_t, 6> v, std::string marks = {}) {
    rows.push_back(Row{kind, v, std::move(marks)});
  };
  auto stake = [](const Bet& b) -> std::array<std::int64_t, 6> {
    return {b.player, b.rank, b.amount, static_cast<int>(b.copper), static_cast<int>(b.size),
            b.parleys};
  };
  for (const Bet& b : facts.bet.to_vector()) add(kBet, stake(b));
  for (const Bet& b : facts.barred_bet.to_vector()) add(kBarredBet, stake(b));
  for (const OutcomeMark& g : facts.ghost_bet.to_vector())
    add(kGhostBet, {g.player, g.rank, static_cast<int>(g.outcome)});
  for (const Winnings& w : facts.winnings.to_vector()) add(kWinnings, {w.player, w.amount});
  if (facts.dealer) add(kDealer, {facts.dealer->bank});
  for (const CardDeck& c : facts.card_deck.to_vector())
    add(kCardDeck, {static_cast<int>(c.pile), c.card});
  for (const CardCue& c : facts.card_cue.to_vector()) add(kCardCue, {c.rank, c.count}, c.marks);
  if (const auto& t = facts.top_cards) add(kTopCards, {t->winner, t->loser});
  if (facts.hock_card) add(kHockCard, {facts.hock_card->rank});
  if (facts.current_player) add(kCurrentPlayer, {facts.current_player->player});
  for (const PlayerBetUnit& u : facts.player_bet_unit.to_vector())
    add(kPlayerBetUnit, {u.player, u.unit});
  for (const MenuChoice& m : facts.menu_choice.to_vector())
    add(kMenuChoice, {static_cast<int>(m.menu), m.choice});
  for (const MenuWindow& m : facts.menu_window.to_vector()) add(kMenuWindow, {m.window});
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

// Adds the fact a row holds at the end of its list; false when a field is out of its range, so
// that no value the table never makes reaches it.
bool add_row(Facts& facts, const Row& r) {
  const auto& v = r.v;
  const bool player = within(v[0], 1, kPlayers);
  const auto money = [](std::int64_t m) { return within(m, -kMoneyLimit, kMoneyLimit); };
  const auto i = [](std::int64_t x) { return static_cast<int>(x); };
  switch (r.kind) {
    case kBet:
    case kBarredBet: {
      if (!player || !within(v[1], 1, kRanks) || !within(v[2], 0, kMoneyLimit) ||
          !within(v[3], 0, 1) || !within(v[4], 0, 1) || !within(v[5], 0, kMaxParleys))
        return false;
      Bet b{i(v[0]),
            i(v[1]),
            static_cast<Money>(v[2]),
            static_cast<Copper>(v[3]),
            static_cast<Size>(v[4]),
            i(v[5])};
      (r.kind == kBet ? facts.bet : facts.barred_bet).add_end(b);
      return true;
    }
    case kGhostBet:
      if (!player || !within(v[1], 1, kRanks) || !within(v[2], 0, 2)) return false;
      facts.ghost_bet.add_end(OutcomeMark{i(v[0]), i(v[1]), static_cast<Outcome>(v[2])});
      return true;
    case kWinnings:
      if (!player || !money(v[1])) return false;
      facts.winnings.add_end(Winnings{i(v[0]), static_cast<Money>(v[1])});
      return true;
    case kDealer:
      // A table has one dealer: a second row is refused.
      if (!money(v[0]) || facts.dealer) return false;
      facts.dealer = Dealer{static_cast<Money>(v[0])};
      return true;
    case kCardDeck:
      if (!within(v[0], 0, 2) || !within(v[1], 1, kRanks)) return false;
      facts.card_deck.add_end(CardDeck{static_cast<Pile>(v[0]), i(v[1])});
      return true;
    case kCardCue:
      if (!within(v[0], 1, kRanks) || !within(v[1], 0, kCardsOfRank) ||
          r.marks.size() > kCardsOfRank)
        return false;
      facts.card_cue.add_end(CardCue{i(v[0]), i(v[1]), r.marks});
      return true;
    case kTopCards:
      // A turn has one pair of top cards: a second row is refused.
      if (!within(v[0], 1, kRanks) || !within(v[1], 1, kRanks) || facts.top_cards) return false;
      facts.top_cards = TopCards{i(v[0]), i(v[1])};
      return true;
    case kHockCard:
      // A deck has one hock card: a second row is refused.
      if (!within(v[0], 1, kRanks) || facts.hock_card) return false;
      facts.hock_card = HockCard{i(v[0])};
      return true;
    case kCurrentPlayer:
      // A table has one current player: a second row is refused.
      if (!player || facts.current_player) return false;
      facts.current_player = CurrentPlayer{i(v[0])};
      return true;
    case kPlayerBetUnit:
      if (!player || !within(v[1], 1, kMaxBetUnit)) return false;
      facts.player_bet_unit.add_end(PlayerBetUnit{i(v[0]), i(v[1])});
      return true;
    case kMenuChoice:
      if (!within(v[0], 0, static_cast<int>(MenuName::denom)) || !within(v[1], 0, kMaxMenuChoice))
        return false;
      facts.menu_choice.add_end(MenuChoice{static_cast<MenuName>(v[0]), i(v[1])});
      return true;
    case kMenuWindow:
      if (!within(v[0], kFirstMenuWindow, kMenuWindowsEnd)) return false;
      facts.menu_window.add_end(MenuWindow{i(v[0])});
      return true;
    default:
      return false;
  }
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
