/*
 * Checks with GoogleTest the fact lists and the shared operations on them that keep the table's
 * state. The first tests pin what a walk over a list does when its own callback adds, removes or
 * moves facts. The later ones build a Facts by hand, run the operations for piles, winnings, bank
 * and units, and compare whole lists, so the order of the facts counts too. The money tests tie
 * these together: an amount cut off at the limit or taken away goes into the ledger, which the
 * balance check then reads.
 */
#include "table/facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tavorn {
namespace {

// The walk runs from front to end, so a fact put at the front lies behind it and is not handed
// out. Without that rule the callback would meet its own replacements and the walk would not end.
TEST(FactList, WalkVisitsEachOldFactOnceWhileReplacingThemAtTheFront) {
  Facts facts;
  for (int r = 1; r <= 4; ++r) facts.bet.add_end(Bet{1, r, 2, Copper::normal, Size::full, 0});
  std::vector<int> visited;
  facts.bet.each([&](const Bet& b) {
    visited.push_back(b.rank);
    // The callback reads b.rank again after this removal, so what the walk hands out has to stay
    // readable until the callback returns.
    facts.bet.remove_first_equal(b);
    facts.bet.add_front(Bet{2, b.rank, 4, Copper::normal, Size::full, 1});
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
  std::vector<int> players;
  // Packs player and rank into one number: player 2 with rank 4 gives 204. The ranks come out
  // reversed because each replacement went in front of the one before.
  for (const Bet& b : facts.bet.to_vector()) players.push_back(b.player * 100 + b.rank);
  EXPECT_EQ(players, (std::vector<int>{204, 203, 202, 201}));
}

TEST(FactList, FactRemovedBeforeTheWalkReachesItIsNotVisited) {
  FactList<HockCard> list;
  for (int r = 1; r <= 4; ++r) list.add_end(HockCard{r});
  std::vector<int> visited;
  list.each([&](const HockCard& h) {
    visited.push_back(h.rank);
    if (h.rank == 1) list.remove_first_equal(HockCard{2});
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(list.size(), 3u);
}

// A display walks the facts through a view it can only read, while the list may still change
// by another way to it: the walk keeps the same rules and removing the fact in hand is safe.
TEST(FactList, WalkThroughAReadOnlyViewKeepsTheRules) {
  FactList<HockCard> list;
  for (int r = 1; r <= 4; ++r) list.add_end(HockCard{r});
  const FactList<HockCard>& view = list;
  std::vector<int> visited;
  // The first function picks the facts and the second receives them. Rank 2 is gone before its
  // turn and rank 4 is refused, so 1 and 3 are visited and removed and 4 stays.
  view.each([](const HockCard& h) { return h.rank != 4; },
            [&](const HockCard& h) {
              visited.push_back(h.rank);
              list.remove_first_equal(h);
              if (h.rank == 1) list.remove_first_equal(HockCard{2});
            });
  EXPECT_EQ(visited, (std::vector<int>{1, 3}));
  EXPECT_EQ(list.to_vector(), (std::vector<HockCard>{{4}}));
  // The walk removed the fact at the front, so this add shows that the front of the list is still
  // in order afterwards.
  list.add_front(HockCard{5});
  EXPECT_EQ(list.to_vector(), (std::vector<HockCard>{{5}, {4}}));
}

TEST(FactList, FactAddedAtTheEndIsVisitedOnlyBeforeTheLastWasHandedOut) {
  FactList<HockCard> list;
  list.add_end(HockCard{1});
  list.add_end(HockCard{2});
  std::vector<int> visited;
  list.each([&](const HockCard& h) {
    visited.push_back(h.rank);
    if (h.rank == 1) list.add_end(HockCard{3});  // the walk is not at the end yet: visited
    if (h.rank == 3) list.add_end(HockCard{4});  // the last fact was handed out: not visited
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.size(), 4u);
}

// The piles share one list: each pile counts only its own cards, wherever they stand in it.
TEST(Piles, CountOnlyTheirOwnCards) {
  Facts facts;
  // All five cards are 7, so equal facts have to count one by one: main holds three of them, not
  // one.
  for (Pile pile : {Pile::right, Pile::main, Pile::right, Pile::main, Pile::main})
    facts.card_deck.add_end(CardDeck{pile, 7});
  struct Case {
    Pile pile;
    std::size_t cards;
  };
  for (Case c : {Case{Pile::main, 3}, Case{Pile::left, 0}, Case{Pile::right, 2}}) {
    EXPECT_EQ(pile_size(facts, c.pile), c.cards) << static_cast<int>(c.pile);
    EXPECT_EQ(pile_has_card(facts, c.pile), c.cards > 0) << static_cast<int>(c.pile);
  }
}

TEST(FactList, RemoveFirstEqualTakesOnlyTheOneNearerTheFront) {
  FactList<Winnings> list;
  list.add_end(Winnings{1, 5});
  list.add_end(Winnings{2, 7});
  list.add_end(Winnings{1, 5});
  EXPECT_TRUE(list.remove_first_equal(Winnings{1, 5}));
  // The order tells which twin went: had the later one been taken, {1, 5} would stand before {2,
  // 7}.
  EXPECT_EQ(list.to_vector(), (std::vector<Winnings>{{2, 7}, {1, 5}}));
  EXPECT_FALSE(list.remove_first_equal(Winnings{3, 0}));
}

// Moving the first match to the end is removing it and adding the changed copy at the end, in a
// walk too: there the walk steps over the old place and reaches the new one.
TEST(FactList, MoveFirstToEndIsARemoveAndAnAddAtTheEnd) {
  // The returned functions hold the pile by value because they outlive the parameter p.
  auto pile_of = [](Pile p) { return [p](const CardDeck& c) { return c.pile == p; }; };
  auto to = [](Pile p) { return [p](CardDeck& c) { c.pile = p; }; };
  FactList<CardDeck> list;
  // Odd cards go to main and even ones to left, so the first match for left is card 2, behind a
  // card that does not match.
  for (int card : {1, 2, 3, 4}) list.add_end(CardDeck{card % 2 ? Pile::main : Pile::left, card});
  EXPECT_TRUE(list.move_first_to_end(pile_of(Pile::left), to(Pile::right)));
  EXPECT_EQ(
      list.to_vector(),
      (std::vector<CardDeck>{{Pile::main, 1}, {Pile::main, 3}, {Pile::left, 4}, {Pile::right, 2}}));
  FactList<CardDeck> none;
  EXPECT_FALSE(none.move_first_to_end(pile_of(Pile::main), to(Pile::left)));

  std::vector<int> visited;
  list.each([&](const CardDeck& c) {
    visited.push_back(c.card);
    // Card 1 is met again at the end, but by then its pile is left, so the test on the pile fails
    // and the walk can finish.
    if (c.pile == Pile::main && c.card == 1)
      list.move_first_to_end(pile_of(Pile::main), to(Pile::left));
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 4, 2, 1}));
  EXPECT_EQ(
      list.to_vector(),
      (std::vector<CardDeck>{{Pile::main, 3}, {Pile::left, 4}, {Pile::right, 2}, {Pile::left, 1}}));
}

TEST(SharedOperations, WinningsAndUnitsDefaultAndReplace) {
  Facts facts;
  EXPECT_EQ(winnings_of(facts, 3), 0);
  EXPECT_EQ(unit_of(facts, 3), 2);
  add_to_winnings(facts, 3, -5);
  EXPECT_EQ(facts.winnings.to_vector(), (std::vector<Winnings>{{3, -5}}));
  add_to_winnings(facts, 1, 10);
  add_to_winnings(facts, 3, 12);
  // Player 3 keeps a single fact with the sum, -5 + 12 = 7.
  EXPECT_EQ(facts.winnings.to_vector(), (std::vector<Winnings>{{3, 7}, {1, 10}}));
  set_player_bet_unit(facts, 3, 25);
  set_player_bet_unit(facts, 3, 100);
  EXPECT_EQ(unit_of(facts, 3), 100);
  EXPECT_EQ(facts.player_bet_unit.size(), 1u);
  set_current_player(facts, 2);
  set_current_player(facts, 4);
  EXPECT_EQ(facts.current_player, CurrentPlayer{4});
}

TEST(SharedOperations, BankNeedsADealer) {
  Facts facts;
  EXPECT_FALSE(add_to_bank(facts, 5));
  facts.dealer = Dealer{0};
  EXPECT_TRUE(add_to_bank(facts, -40000));  // beyond what 16 bits would hold
  EXPECT_TRUE(add_to_bank(facts, -40000));
  EXPECT_EQ(facts.dealer, Dealer{-80000});
}

TEST(RankTable, LooksUpByValue) {
  const CardRank* ten = rank_by_value(10);
  // Stops the test on null, since the next lines read through the pointer.
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->letter, 'T');
  EXPECT_EQ(ten->label, " Ten   ");
  EXPECT_EQ(ten->grid_row, 4);
  EXPECT_EQ(ten->grid_col, 9);
  EXPECT_EQ(rank_by_value(0), nullptr);
  EXPECT_EQ(rank_by_value(14), nullptr);
  for (const CardRank& r : each_rank()) EXPECT_EQ(r.label.size(), 7u);
}

// Four cards of each rank from 1 to 13 in the main pile, 52 in all, and one cue per rank with
// count 0 and no marks. The invariant tests each break one thing in a fresh copy.
Facts full_deck() {
  Facts facts;
  for (int i = 0; i < 4; ++i)
    for (int r = 1; r <= 13; ++r) facts.card_deck.add_end(CardDeck{Pile::main, r});
  for (int r = 1; r <= 13; ++r) facts.card_cue.add_end(CardCue{r, 0, ""});
  return facts;
}

TEST(Invariants, HoldForAFreshTableAndNameWhatBreaks) {
  Facts facts = full_deck();
  EXPECT_EQ(check_invariants(facts), "");

  // The same player has a stake on the same rank in both lists, bet and barred_bet.
  Facts two_stakes = full_deck();
  two_stakes.bet.add_front(Bet{1, 5, 2, Copper::normal, Size::full, 0});
  two_stakes.barred_bet.add_front(Bet{1, 5, 2, Copper::normal, Size::full, 0});
  // Just the presence of a message is tested here and below, so its wording may change freely.
  EXPECT_NE(check_invariants(two_stakes), "");

  Facts lost_card = full_deck();
  lost_card.card_deck.remove_first_equal(CardDeck{Pile::main, 7});
  EXPECT_NE(check_invariants(lost_card), "");

  Facts bad_count = full_deck();
  bad_count.card_cue.remove_first_equal(CardCue{4, 0, ""});
  bad_count.card_cue.add_end(CardCue{4, 2, "|"});
  EXPECT_NE(check_invariants(bad_count), "");

  Facts split_count = full_deck();
  split_count.card_cue.remove_first_equal(CardCue{4, 0, ""});
  // X is not a hex digit, so the escape ends before it and the marks are two characters. They pass
  // with a count of 3, while one mark with a count of 2 fails above: the count is not simply the
  // length of the text.
  split_count.card_cue.add_end(CardCue{4, 3, "\x07X"});
  EXPECT_EQ(check_invariants(split_count), "");

  Facts too_many_parleys = full_deck();
  too_many_parleys.bet.add_front(Bet{1, 5, 2, Copper::normal, Size::full, 4});
  EXPECT_NE(check_invariants(too_many_parleys), "");
}

TEST(Invariants, MoneyOnTableCountsWinningsBankAndStakes) {
  Facts facts;
  facts.dealer = Dealer{-6};
  add_to_winnings(facts, 1, -4);
  facts.bet.add_front(Bet{1, 2, 4, Copper::normal, Size::full, 1});
  facts.barred_bet.add_front(Bet{2, 2, 6, Copper::normal, Size::full, 0});
  // -6 in the bank, -4 in winnings and stakes of 4 and 6 cancel out; a barred stake counts like
  // any other.
  EXPECT_EQ(money_on_table(facts), 0);
}

TEST(Money, SumsStopAtTheLimitAndTheLedgerBooksWhatTheEdgeCutOff) {
  constexpr Money kMin = std::numeric_limits<Money>::min();
  struct Case {
    const char* what;
    Money start;  // the total before, on a fact that exists
    Money delta;
    Money total;       // after
    std::int64_t cut;  // booked past the limit
  };
  // In each row start + delta equals total + cut. Past the limit, 5 below it plus 10 stops at the
  // limit and books 5; from 3 above the lower limit, -10 books -7.
  const Case cases[] = {
      {"up to the limit", kMoneyLimit - 5, 5, kMoneyLimit, 0},
      {"past the limit", kMoneyLimit - 5, 10, kMoneyLimit, 5},
      {"at the limit and further", kMoneyLimit, kMoneyLimit, kMoneyLimit, kMoneyLimit},
      {"down to the limit", -kMoneyLimit + 3, -3, -kMoneyLimit, 0},
      {"below the limit", -kMoneyLimit + 3, -10, -kMoneyLimit, -7},
      {"the most negative delta", -kMoneyLimit, kMin, -kMoneyLimit, kMin},
      {"back from the limit", kMoneyLimit, kMin, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Facts facts;
    facts.winnings.add_front(Winnings{3, c.start});
    facts.dealer = Dealer{c.start};
    add_to_winnings(facts, 3, c.delta);
    EXPECT_TRUE(add_to_bank(facts, c.delta));
    EXPECT_EQ(facts.winnings.to_vector(), (std::vector<Winnings>{{3, c.total}}));
    EXPECT_EQ(facts.dealer, Dealer{c.total});
    // Winnings and bank were each cut by the same amount and share one ledger, hence twice the
    // cut. For the kMin row that is beyond the range of Money, so the sum needs 64 bits.
    EXPECT_EQ(facts.ledger.past_limit, 2 * c.cut);
  }
  // A player without winnings starts from 0, and stops at the limit the same way.
  Facts facts;
  add_to_winnings(facts, 2, kMin);
  EXPECT_EQ(winnings_of(facts, 2), -kMoneyLimit);
  // kMin lies one below -kMoneyLimit, so exactly -1 is cut off.
  EXPECT_EQ(facts.ledger.past_limit, -1);
}

// The old amount is returned and booked with its sign, and the other player's fact stays as it
// was. The last value is put in directly, past the limit that add_to_winnings keeps; its negation
// does not fit in Money, so zero cannot be reached by adding the opposite amount.
TEST(Money, TakingWinningsAwayLeavesZeroWhateverTheyWere) {
  for (Money winnings : {Money{35}, -kMoneyLimit, kMoneyLimit, std::numeric_limits<Money>::min()}) {
    SCOPED_TRACE(winnings);
    Facts facts;
    facts.winnings.add_front(Winnings{5, 7});
    facts.winnings.add_front(Winnings{4, winnings});
    EXPECT_EQ(take_winnings_away(facts, 4), winnings);
    EXPECT_EQ(facts.winnings.to_vector(), (std::vector<Winnings>{{4, 0}, {5, 7}}));
    EXPECT_EQ(facts.ledger.taken_away, winnings);
  }
  Facts never_bet;
  EXPECT_EQ(take_winnings_away(never_bet, 1), 0);
  // A player without winnings gets a fact with 0.
  EXPECT_EQ(never_bet.winnings.to_vector(), (std::vector<Winnings>{{1, 0}}));
}

// The money balances when what is on the table, what was taken away and what was cut off add up to
// 0. After the stake of 100 the table holds 100 and the ledger -100.
TEST(Money, TheBalanceCountsWhatLeftAndWhatTheLimitCutOff) {
  Facts facts;
  facts.dealer = Dealer{0};
  EXPECT_EQ(check_money(facts), "");
  add_to_bank(facts, kMoneyLimit);
  add_to_winnings(facts, 1, -kMoneyLimit);
  // A stake placed at the limit: the winnings cannot go lower, the stake is on the table all the
  // same.
  add_to_winnings(facts, 1, -100);
  facts.bet.add_front(Bet{1, 3, 100, Copper::normal, Size::full, 0});
  EXPECT_EQ(facts.ledger.past_limit, -100);
  EXPECT_EQ(check_money(facts), "");
  take_winnings_away(facts, 1);
  EXPECT_EQ(check_money(facts), "");
  // This stake is not charged to player 2's winnings, so the sum is off by 10. The table then
  // shows the bank's 2147483647 plus stakes of 100 and 10.
  facts.bet.add_front(Bet{2, 4, 10, Copper::normal, Size::full, 0});
  EXPECT_EQ(check_money(facts),
            "money does not balance: 2147483757 on the table, -2147483647 taken away, -100 past "
            "the limit");
}

}  // namespace
}  // namespace tavorn
