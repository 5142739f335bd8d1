// The player's views of the running table: the odds of the next turn and the history of the
// deals, opened from the main menu by their items and their quick keys.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_table.h"
#include "tests/support/deck_test_support.h"
#include "tests/support/test_support.h"

namespace tavorn {
namespace {

using testing::cue_of;

// A table run until its script is used up: the key after shuffling, then `keys`.
std::unique_ptr<TestTable> run(const std::function<void(ScriptedTerminal&)>& keys) {
  auto table = std::make_unique<TestTable>();
  table->terminal.enter();
  keys(table->terminal);
  EXPECT_THROW(run_table(table->table), InputEnded);
  return table;
}

// The main menu item (1-13) under the highlight, 0 for none.
int highlighted_item(const TestTable& table) {
  int found = 0;
  for (int item = 1; item <= 13; ++item)
    if (table.console.attr_at(item, 1) == kBlackOnGrey) found = item;
  return found;
}

std::string inside(const TestTable& t, int r) {
  return t.row(r + 1, 1, 38);
}

TEST(OddsView, OpensOnItsItemAndOnOAndShowsTheFreshDeck) {
  for (auto open : std::vector<std::function<void(ScriptedTerminal&)>>{
           [](ScriptedTerminal& k) { k.down(6).enter(); },
           [](ScriptedTerminal& k) { k.key('o').enter(); }}) {
    auto t = run(open);
    EXPECT_NE(t->row(0).find(" Odds of the Next Turn "), std::string::npos) << t->row(0);
    EXPECT_EQ(inside(*t, 0), padded(" Turn 1 of 25, 51 cards unseen", 38));
    // The soda's rank has three cards unseen, every other rank four (the hock card among them).
    const int soda = [&] {
      for (int r = 1; r <= 13; ++r)
        if (cue_of(t->facts, r).count == 1) return r;
      return 0;
    }();
    ASSERT_NE(soda, 0);
    for (const CardRank& r : each_rank()) {
      const std::string line = inside(*t, 1 + r.value);
      if (r.value > 11) continue;  // below the window's first page
      EXPECT_EQ(line,
                padded(std::string(r.label) + (r.value == soda ? "     3    5.6%    5.6%    0.2%"
                                                               : "     4    7.4%    7.4%    0.5%"),
                       38))
          << r.label;
    }
  }
}

TEST(OddsView, EnterBringsTheGridBackAndTheMenuOnOdds) {
  auto before = run([](ScriptedTerminal&) {});
  auto after = run([](ScriptedTerminal& k) { k.key('o').enter().enter(); });
  EXPECT_FALSE(after->console.window_exists(15));
  for (int r = 0; r < 15; ++r) EXPECT_EQ(after->row(r, 10), before->row(r, 10)) << r;
  EXPECT_EQ(highlighted_item(*after), 8);
  EXPECT_EQ(after->row(8, 1, 8), "Odds    ");
  EXPECT_EQ(after->row(15), padded(" F1=Help  Arrows/Enter=Pick  Esc=Exit"));
  EXPECT_EQ(after->terminal.bells(), 0);
}

// Deal by deal the odds follow the cards: after each turn the window counts two cards fewer,
// and after the 25th it says the next Deal is the hock card.
TEST(OddsView, FollowsTheDealToTheHock) {
  auto t = run([](ScriptedTerminal& k) {
    for (int turn = 0; turn < 25; ++turn) k.key('d').enter();
    k.key('o').enter();
  });
  EXPECT_EQ(inside(*t, 0), padded(" Next Deal: the hock, then a shuffle", 38));
  EXPECT_EQ(inside(*t, 1), padded(" 1 card unseen: no turn to deal", 38));
  auto mid = run([](ScriptedTerminal& k) {
    for (int turn = 0; turn < 11; ++turn) k.key('d').enter();
    k.key('o').enter();
  });
  EXPECT_EQ(inside(*mid, 0), padded(" Turn 12 of 25, 29 cards unseen", 38));
}

}  // namespace
}  // namespace tavorn
