#include "deck/odds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "deck/deck.h"
#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

using testing::add_pile;
using testing::cue_of;
using testing::letter_of;

// A deck near its end: main holds `main` (top first), the hock card is `hock`, and the cards seen
// (the soda and those dealt) lie in left and right.
Facts deck_of(const std::string& main, char hock) {
  Facts facts;
  add_pile(facts, Pile::main, main);
  add_pile(facts, Pile::right, std::string(1, hock));
  for (const CardRank& r : each_rank())
    if (r.letter == hock) facts.hock_card = HockCard{r.value};
  return facts;
}

// The odds of the next turn counted over every order of the unseen cards, each card told apart
// from the others of its rank: the first card of an order is the hock card, set aside, and the
// rest is main from the top, so the next turn is the second and the third card.
struct Counted {
  std::int64_t orders = 0;
  std::array<std::int64_t, 13> wins{}, loses{}, splits{};
};
Counted count_every_order(const std::vector<int>& unseen) {
  Counted c;
  std::vector<int> order(unseen.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    ++c.orders;
    const int w = unseen[static_cast<std::size_t>(order[1])];
    const int l = unseen[static_cast<std::size_t>(order[2])];
    if (w == l)
      ++c.splits[static_cast<std::size_t>(w - 1)];
    else {
      ++c.wins[static_cast<std::size_t>(w - 1)];
      ++c.loses[static_cast<std::size_t>(l - 1)];
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return c;
}

TEST(NextTurnOdds, EveryRankAgreesWithACountOverEveryOrderOfTheUnseenCards) {
  struct Case {
    const char* name;
    std::string main;  // top first
    char hock;
    int turn;
  };
  const std::vector<Case> cases = {
      {.name = "the last turn before the hock", .main = "7K", .hock = '7', .turn = 25},
      {.name = "the last turn, a split sure", .main = "QQ", .hock = 'Q', .turn = 25},
      {.name = "all four of a rank unseen", .main = "KK2K", .hock = 'K', .turn = 24},
      {.name = "no card of most ranks left", .main = "A3A9T5", .hock = '3', .turn = 23},
      {.name = "three turns to go, four ranks", .main = "JJ4T48", .hock = 'J', .turn = 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Facts facts = deck_of(c.main, c.hock);
    const NextTurnOdds odds = next_turn_odds(facts);
    std::vector<int> unseen;
    for (const CardDeck& d : facts.card_deck.to_vector())
      if (d.pile == Pile::main) unseen.push_back(d.card);
    unseen.push_back(facts.hock_card->rank);
    const Counted counted = count_every_order(unseen);
    EXPECT_EQ(odds.turn, c.turn);
    EXPECT_EQ(odds.unseen, static_cast<int>(unseen.size()));
    for (const RankOdds& r : odds.ranks) {
      SCOPED_TRACE(std::string("rank ") + letter_of(r.rank));
      const auto i = static_cast<std::size_t>(r.rank - 1);
      EXPECT_EQ(r.unseen, std::count(unseen.begin(), unseen.end(), r.rank));
      EXPECT_EQ(r.wins, (Chance{counted.wins[i], counted.orders}));
      EXPECT_EQ(r.loses, (Chance{counted.loses[i], counted.orders}));
      EXPECT_EQ(r.splits, (Chance{counted.splits[i], counted.orders}));
    }
  }
}

TEST(NextTurnOdds, AFreshDeckSeesOnlyTheSoda) {
  // The hock card (K) and the soda (7) are in right; the other 50 in main.
  std::string main;
  for (const CardRank& r : each_rank())
    main += std::string(r.letter == 'K' || r.letter == '7' ? 3 : 4, r.letter);
  Facts facts = deck_of(main, 'K');
  add_pile(facts, Pile::right, "7");
  const NextTurnOdds odds = next_turn_odds(facts);
  EXPECT_EQ(odds.turn, 1);
  EXPECT_EQ(odds.unseen, 51);
  const RankOdds& seven = odds.ranks[6];
  EXPECT_EQ(seven.unseen, 3);
  EXPECT_EQ(seven.splits, (Chance{3 * 2, 51 * 50}));
  EXPECT_EQ(seven.wins, (Chance{3 * 48, 51 * 50}));
  EXPECT_EQ(seven.loses, seven.wins);
  const RankOdds& king = odds.ranks[12];
  EXPECT_EQ(king.unseen, 4);
  EXPECT_EQ(king.splits, (Chance{4 * 3, 51 * 50}));
  EXPECT_EQ(king.wins, (Chance{4 * 47, 51 * 50}));
  // Shown as percentages with one decimal: 4/51 - 12/2550 = 188/2550 = 7.37...% rounds to 7.4.
  EXPECT_EQ(king.wins.tenths_of_percent(), 74);
  EXPECT_EQ(king.splits.tenths_of_percent(), 5);
}

TEST(NextTurnOdds, WithTheDeckUsedUpTheNextDealIsTheHock) {
  const NextTurnOdds odds = next_turn_odds(deck_of("", '9'));
  EXPECT_EQ(odds.turn, 0);
  EXPECT_EQ(odds.unseen, 1);
  EXPECT_EQ(odds.ranks[8].unseen, 1);
  for (const RankOdds& r : odds.ranks) {
    EXPECT_EQ(r.wins, Chance{}) << r.rank;
    EXPECT_EQ(r.splits, Chance{}) << r.rank;
  }
}

TEST(Chance, TenthsOfAPercentRoundHalfUp) {
  struct Case {
    Chance chance;
    int tenths;
  };
  for (const Case& c :
       {Case{{1, 3}, 333}, Case{{2, 3}, 667}, Case{{1, 2000}, 1}, Case{{1, 2001}, 0},
        Case{{0, 7}, 0}, Case{{6, 6}, 1000}, Case{{188, 2550}, 74}}) {
    EXPECT_EQ(c.chance.tenths_of_percent(), c.tenths) << c.chance.num << "/" << c.chance.den;
  }
}

}  // namespace
}  // namespace tavorn
