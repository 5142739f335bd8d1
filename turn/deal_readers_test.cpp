// Whole deals dealt turn by turn, read back by what reads a deal off the facts: the odds of the
// next turn and the turns of this deal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deck/deck.h"
#include "deck/odds.h"
#include "deck/turns_dealt.h"
#include "tests/support/deck_test_support.h"
#include "turn/deal.h"

namespace tavorn {
namespace {

using testing::cue_of;

// Opens the table's windows, queues draws of a random source seeded with `seed`, and
// shuffles a new deck; false when no deck could be shuffled.
bool start_shuffled(TestTable& t, std::uint64_t seed) {
  open_table_windows(t.console);
  MersenneSource source(seed);
  for (int i = 0; i < 6000; ++i) t.random.push(source.fraction());
  t.terminal.key(13).key(13).key(13);
  return new_deck(t.table);
}

// Turn after turn of two whole deals, the turns read off the piles are those dealt, in order,
// and a fresh deal has none.
TEST(TurnsOfThisDeal, AreTheTurnsDealtSinceTheShuffleInOrder) {
  TestTable t;
  ASSERT_TRUE(start_shuffled(t, 5));
  for (int deal = 0; deal < 2; ++deal) {
    EXPECT_TRUE(turns_of_this_deal(t.facts).empty());
    std::vector<TopCards> dealt;
    for (int turn = 1; turn <= 25; ++turn) {
      deal_turn(t.table);
      ASSERT_TRUE(t.facts.top_cards.has_value());
      dealt.push_back(*t.facts.top_cards);
      EXPECT_EQ(turns_of_this_deal(t.facts), dealt) << "deal " << deal << ", turn " << turn;
    }
    deal_turn(t.table);  // the hock and the reshuffle
  }
}

// On a table played deck after deck, the unseen cards of every rank are the four the cue sheet
// has not marked, turn after turn, and the chances are those of the cue sheet's counts.
TEST(NextTurnOdds, APlayedTableAgreesWithItsCueSheetEveryTurn) {
  TestTable t;
  ASSERT_TRUE(start_shuffled(t, 26));
  for (int deal = 0; deal < 2; ++deal) {
    for (int turn = 1; turn <= kTurnsPerDeal; ++turn) {
      SCOPED_TRACE("deal " + std::to_string(deal) + ", before turn " + std::to_string(turn));
      const NextTurnOdds odds = next_turn_odds(t.facts);
      EXPECT_EQ(odds.turn, turn);
      const std::int64_t u = 52 - 1 - 2 * (turn - 1);
      EXPECT_EQ(odds.unseen, u);
      for (const RankOdds& r : odds.ranks) {
        const std::int64_t n = 4 - cue_of(t.facts, r.rank).count;
        EXPECT_EQ(r.unseen, n) << "rank " << r.rank;
        EXPECT_EQ(r.splits, (Chance{n * (n - 1), u * (u - 1)})) << "rank " << r.rank;
        // n/U minus the split.
        EXPECT_EQ(r.wins, (Chance{n * (u - 1) - n * (n - 1), u * (u - 1)})) << "rank " << r.rank;
        EXPECT_EQ(r.loses, r.wins) << "rank " << r.rank;
      }
      deal_turn(t.table);
    }
    EXPECT_EQ(next_turn_odds(t.facts).turn, 0);
    deal_turn(t.table);  // the hock and the reshuffle
  }
  EXPECT_EQ(t.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace tavorn
