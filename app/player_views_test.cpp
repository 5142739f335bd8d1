// The player's views of the running table: the odds of the next turn and the history of the
// deals, opened from the main menu by their items and their quick keys.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kept_table.h"
#include "app/run_table.h"
#include "deck/turns_dealt.h"
#include "tests/support/deck_test_support.h"
#include "tests/support/scratch_dir.h"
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

// The turns the history window shows on its first page, as "winner loser bank" of each row.
std::vector<std::string> history_turns_shown(const TestTable& t) {
  std::vector<std::string> out;
  for (int r = 0; r < 13; ++r) {
    const std::string row = inside(t, r);
    if (row.size() < 37 || row[4] < '0' || row[4] > '9') continue;
    std::string bank = row.substr(22, 15);
    bank.erase(0, bank.find_first_not_of(' '));
    out.push_back(std::string(1, row[7]) + " " + row[15] + " " + bank);
  }
  return out;
}

std::string turn_shown(const TopCards& t, const std::string& bank) {
  return std::string(1, testing::letter_of(t.winner)) + " " + testing::letter_of(t.loser) + " " +
         bank;
}

TEST(HistoryView, WithNothingDealtItSaysSo) {
  for (auto open : std::vector<std::function<void(ScriptedTerminal&)>>{
           [](ScriptedTerminal& k) { k.down(7).enter(); },
           [](ScriptedTerminal& k) { k.key('h').enter(); }}) {
    auto t = run(open);
    EXPECT_NE(t->row(0).find(" History of the Deals "), std::string::npos) << t->row(0);
    EXPECT_EQ(inside(*t, 0), padded(" Nothing has been dealt yet.", 38));
  }
}

// Player 1 stakes $2 on the 3, the 5 and the 8, then the table deals three turns (3 over 4, 5 over
// 6, 7 over 8, every coin of the shuffle 0): each row of the history is a turn dealt, in order,
// with what the bank won or lost on it. A table kept nowhere (--no-save) remembers this run's
// turns; without any keeper only the cards are known.
TEST(HistoryView, ShowsThisDealsTurnsInOrderWithTheBanksChanges) {
  auto play = [](ScriptedTerminal& k) {
    k.enter();  // Player 1's Bet Action menu; then Normal Bets on each rank
    for (const char* rank : {"3", "5", "8"}) k.enter().text(rank).enter();
    k.esc();
  };
  for (const bool keeper : {true, false}) {
    SCOPED_TRACE(keeper ? "a keeper that keeps nothing" : "no keeper");
    TestTable t;
    TableKeeper memory;
    if (keeper) t.table.keeper = &memory;
    t.terminal.enter();
    play(t.terminal);
    t.terminal.key('d').enter().key('d').enter().key('d').enter().key('h').enter();
    EXPECT_THROW(run_table(t.table), InputEnded);
    const std::vector<TopCards> dealt = turns_of_this_deal(t.facts);
    ASSERT_EQ(dealt.size(), 3u);
    const std::vector<std::string> shown = history_turns_shown(t);
    ASSERT_EQ(shown.size(), 3u);
    if (keeper) {
      EXPECT_EQ(shown,
                (std::vector<std::string>{turn_shown(dealt[0], "-$2"), turn_shown(dealt[1], "-$2"),
                                          turn_shown(dealt[2], "+$2")}));
      EXPECT_EQ(t.facts.dealer->bank, -2);
    } else {
      EXPECT_EQ(shown,
                (std::vector<std::string>{turn_shown(dealt[0], "?"), turn_shown(dealt[1], "?"),
                                          turn_shown(dealt[2], "?")}));
    }
    EXPECT_EQ(dealt, (std::vector<TopCards>{{3, 4}, {5, 6}, {7, 8}}));
  }
}

// A kept table's history outlives the run: the table ended by a kill (the script running out),
// resumed, shows the turns of the run before and goes on adding its own.
TEST(HistoryView, AKeptTableShowsTheTurnsOfTheRunsBefore) {
  ScratchDirectory dir;
  const std::string state = (dir.path() / "state").string();
  std::vector<TopCards> dealt;
  {
    TestTable t;
    TableKeeper keeper;
    std::optional<RandomState> random;
    std::string refusal;
    ASSERT_TRUE(keeper.open(state, false, t.facts, random, refusal));
    t.table.keeper = &keeper;
    t.terminal.enter().key('d').enter().key('d').enter();
    EXPECT_THROW(run_table(t.table), InputEnded);
    dealt = turns_of_this_deal(t.facts);
  }
  ASSERT_EQ(dealt.size(), 2u);
  TestTable t;
  TableKeeper keeper;
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open(state, false, t.facts, random, refusal));
  ASSERT_TRUE(keeper.resumed());
  t.table.keeper = &keeper;
  t.terminal.key('d').enter().key('h').enter();
  EXPECT_THROW(run_table(t.table, true), InputEnded);
  const std::vector<TopCards> now = turns_of_this_deal(t.facts);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(std::vector<TopCards>(now.begin(), now.begin() + 2), dealt);
  EXPECT_EQ(inside(t, 0), padded(" Deal 1, this deal: 3 turns", 38));
  const std::vector<std::string> shown = history_turns_shown(t);
  EXPECT_EQ(shown, (std::vector<std::string>{turn_shown(now[0], "$0"), turn_shown(now[1], "$0"),
                                             turn_shown(now[2], "$0")}));
}

}  // namespace
}  // namespace tavorn
