#include "deck/turns_dealt.h"

#include <gtest/gtest.h>

#include <vector>

#include "deck/deal.h"
#include "deck/deck.h"
#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

// Turn after turn of two whole deals, the turns read off the piles are those dealt, in order,
// and a fresh deal has none.
TEST(TurnsOfThisDeal, AreTheTurnsDealtSinceTheShuffleInOrder) {
  TestTable t;
  open_table_windows(t.console);
  MersenneSource source(5);
  for (int i = 0; i < 6000; ++i) t.random.push(source.fraction());
  t.terminal.key(13).key(13).key(13);
  ASSERT_TRUE(new_deck(t.table));
  for (int deal = 0; deal < 2; ++deal) {
    EXPECT_TRUE(turns_of_this_deal(t.facts).empty());
    std::vector<TopCards> dealt;
    for (int turn = 1; turn <= 25; ++turn) {
      deal_turn(t.table);
      ASSERT_NE(t.facts.top_cards.first(), nullptr);
      dealt.push_back(*t.facts.top_cards.first());
      EXPECT_EQ(turns_of_this_deal(t.facts), dealt) << "deal " << deal << ", turn " << turn;
    }
    deal_turn(t.table);  // the hock and the reshuffle
  }
}

}  // namespace
}  // namespace tavorn
