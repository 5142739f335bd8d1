/*
 * Pins both the card order the shuffle gives and the number of coins it draws. The parameterised
 * tests fill piles from strings of rank letters, run split_main, merge_piles or riffle_deck on
 * bare facts with scripted coins, and compare the piles as letters again. One test uses seeded
 * random coins instead and checks what must hold whatever order comes out. Two more run on a whole
 * TestTable, where the coins come from the table's own random source.
 */
#include "deck/shuffle.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "deck/deck.h"
#include "tests/support/deck_test_support.h"
#include "tests/support/scripted_terminal.h"

namespace tavorn {
namespace {

using testing::add_pile;
using testing::pile_letters;
using testing::status_line;

// A new deck, top first: two runs King down to Ace, two runs Ace up to King.
const std::string kNewDeck = "KQJT98765432AKQJT98765432AA23456789TJQKA23456789TJQK";
// Both halves are cut from kNewDeck and must stay below it: objects at namespace scope in one file
// are initialised in the order they are defined.
const std::string kTopHalf = kNewDeck.substr(0, 26);
const std::string kBottomHalf = kNewDeck.substr(26);

TEST(Shuffle, CoinRoundsTheFractionAtOneHalf) {
  EXPECT_EQ(coin_of(0.0), 0);
  EXPECT_EQ(coin_of(0.4999), 0);
  EXPECT_EQ(coin_of(0.5), 1);
  EXPECT_EQ(coin_of(0.9999), 1);
}

// `name` also becomes part of the GoogleTest test name, so it must be unique within the suite and
// hold only letters, digits and underscores.
struct SplitCase {
  const char* name;
  std::string main;
  int n;
  std::string left;
  std::string right;
};
// A failing case is reported by its name.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, MovesMainIntoTheHalvesKeepingOrder) {
  const SplitCase& c = GetParam();
  Facts facts;
  add_pile(facts, Pile::main, c.main);
  split_main(facts, c.n);
  EXPECT_EQ(pile_letters(facts, Pile::main), "");
  EXPECT_EQ(pile_letters(facts, Pile::left), c.left);
  EXPECT_EQ(pile_letters(facts, Pile::right), c.right);
}

// With n at 23, three cards still go left, at counts 23, 24 and 25; from 26 on the rest go right,
// so A23456 parts into A23 and 456.
INSTANTIATE_TEST_SUITE_P(
    Shuffle, SplitTest,
    ::testing::Values(SplitCase{"whole_deck_in_halves", kNewDeck, 0, kTopHalf, kBottomHalf},
                      SplitCase{"short_deck_all_left", "A23456", 0, "A23456", ""},
                      SplitCase{"count_already_moved", "A23456", 23, "A23", "456"},
                      SplitCase{"empty_main", "", 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// `coin` decides the first card and is not part of `draws`, which counts only what the merge
// itself takes from the source. `fractions` are served first, then `fallback` for every later
// draw.
struct MergeCase {
  const char* name;
  std::string main, left, right;
  int coin;
  std::vector<double> fractions;
  double fallback;
  std::string result;
  std::size_t draws;
};
// A failing case is reported by its name.
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, InterleavesOntoMainDrawingOneCoinPerChosenCard) {
  const MergeCase& c = GetParam();
  Facts facts;
  add_pile(facts, Pile::main, c.main);
  add_pile(facts, Pile::left, c.left);
  add_pile(facts, Pile::right, c.right);
  ScriptedRandom coins(c.fractions, c.fallback);

  merge_piles(facts, c.coin, coins);

  EXPECT_EQ(pile_letters(facts, Pile::main), c.result);
  EXPECT_EQ(pile_letters(facts, Pile::left), "");
  EXPECT_EQ(pile_letters(facts, Pile::right), "");
  // The count matters as much as the order: one draw more or less would shift each later coin
  // taken from the same source.
  EXPECT_EQ(coins.draws(), c.draws);
}

// In pinned_coins the given 0 takes 4 from the right; 0.5 then takes A from the left, 0.49 takes 5
// and 0.2 takes 6. The coin from 0.99 is drawn after the 6 but never used, because the right is
// empty and 23 follows without a draw.
INSTANTIATE_TEST_SUITE_P(
    Shuffle, MergeTest,
    ::testing::Values(
        MergeCase{"pinned_coins", "", "A23", "456", 0, {0.5, 0.49, 0.2, 0.99}, 0.0, "4A5623", 4},
        // Cards left on the right after the left is used up still draw one coin each.
        MergeCase{"left_used_up_right_still_draws", "", "A2", "345", 1, {}, 0.9, "A2345", 5},
        // Cards left on the left after the right is used up draw none.
        MergeCase{"right_used_up_left_draws_none", "", "A23", "45", 0, {}, 0.0, "45A23", 2},
        MergeCase{"empty_right_takes_left_in_order", "", "A23", "", 0, {}, 0.0, "A23", 0},
        MergeCase{"both_empty", "", "", "", 1, {}, 0.0, "", 0},
        MergeCase{"onto_the_end_of_main", "KQ", "A", "2", 0, {}, 0.0, "KQ2A", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RiffleCase {
  const char* name;
  std::vector<double> fractions;
  double fallback;
  std::string deck;
  std::size_t draws;
};
// A failing case is reported by its name.
void PrintTo(const RiffleCase& c, std::ostream* os) {
  *os << c.name;
}

// Gives coins 1, 0, 1, 0 and so on, so a riffle starts with the left half and takes a card from
// each half in turn.
std::vector<double> alternating(int n) {
  std::vector<double> f;
  for (int i = 0; i < n; ++i) f.push_back(i % 2 == 0 ? 0.5 : 0.49);
  return f;
}

class RiffleTest : public ::testing::TestWithParam<RiffleCase> {};

TEST_P(RiffleTest, GivesThePinnedDeckAndDraws) {
  const RiffleCase& c = GetParam();
  Facts facts;
  add_pile(facts, Pile::main, kNewDeck);
  ScriptedRandom coins(c.fractions, c.fallback);

  riffle_deck(facts, coins);

  EXPECT_EQ(pile_letters(facts, Pile::main), c.deck);
  // Counts the cards of every pile, so a card lost, doubled or left behind in a half shows up
  // here.
  EXPECT_EQ(facts.card_deck.size(), 52u);
  EXPECT_EQ(coins.draws(), c.draws);
}

INSTANTIATE_TEST_SUITE_P(
    Shuffle, RiffleTest,
    ::testing::Values(
        // One coin for the first card, one after each of the 52 cards.
        RiffleCase{"all_coins_one_keep_the_deck", {}, 0.5, kNewDeck, 53},
        // One coin for the first card, one after each right card; the left half draws none.
        RiffleCase{"all_coins_zero_swap_the_halves", {}, 0.0, kBottomHalf + kTopHalf, 27},
        RiffleCase{"alternating_coins_interleave", alternating(53), 0.0,
                   "KAQ2J3T495867768594T3J2QAKKAQ2J3T495867768594T3J2QAK", 53}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shuffle, RandomRifflesKeepFourOfEachRank) {
  for (std::uint64_t seed : {1u, 2u, 3u, 42u}) {
    Facts facts;
    add_pile(facts, Pile::main, kNewDeck);
    MersenneSource coins(seed);
    for (int i = 0; i < 5; ++i) riffle_deck(facts, coins);
    // Ranks run from 1 to 13 and index the array directly; slot 0 stays unused.
    std::array<int, 14> per_rank{};
    for (const CardDeck& c : facts.card_deck.to_vector()) {
      EXPECT_EQ(c.pile, Pile::main);
      ++per_rank[c.card];
    }
    for (int r = 1; r <= 13; ++r) EXPECT_EQ(per_rank[r], 4) << "seed " << seed << " rank " << r;
    // A riffle that moved nothing would pass the rank counts, so the order must differ from the
    // new deck too.
    EXPECT_NE(pile_letters(facts, Pile::main), kNewDeck) << "seed " << seed;
  }
}

TEST(Shuffle, RiffleActionMarksTheStatusLine) {
  TestTable t;
  open_table_windows(t.console);
  add_pile(t.facts, Pile::main, kNewDeck);
  // Each coin is 0, so a riffle puts the right half before the left and draws 27 coins: one to
  // start and one after each of the 26 right cards.
  t.random.set_fallback(0.0);

  t.console.select_window(14);
  t.console.write("\n Shuffling cards ");
  riffle_with_marks(t.table);
  riffle_with_marks(t.table);

  EXPECT_EQ(status_line(t), padded(" Shuffling cards :.:.", 40));
  // Two swaps of the halves give the deck back.
  EXPECT_EQ(pile_letters(t.facts, Pile::main), kNewDeck);
  EXPECT_EQ(t.random.draws(), 2u * 27u);
}

TEST(Shuffle, SplitAndMergeActionsMoveTheCards) {
  TestTable t;
  open_table_windows(t.console);
  add_pile(t.facts, Pile::main, "A23456");
  split_main(t.facts, 23);
  EXPECT_EQ(pile_letters(t.facts, Pile::left), "A23");
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "456");
  t.random.set_fallback(0.0);
  // Coin 1 takes A from the left; the fallback coins then take 4, 5 and 6 from the right. That
  // makes four draws, and 23 follows without one.
  merge_piles(t.facts, 1, t.random);
  EXPECT_EQ(pile_letters(t.facts, Pile::main), "A45623");
  EXPECT_EQ(t.random.draws(), 4u);
}

}  // namespace
}  // namespace tavorn
