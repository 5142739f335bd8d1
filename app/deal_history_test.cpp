/*
 * Checks deal_history over a table of cases, each with this deal's turns, the kept turns and the
 * deals expected. shown() writes the result as short strings, so that order, numbers, ranks and
 * bank changes are compared at once and a failure can be read. kept_deals() makes long runs of
 * kept turns by a formula, which the test repeats to build the text it expects.
 */
#include "app/deal_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavorn {
namespace {

// The deals as the history window gets them, written short, a deal a string: "3*:" is deal 3, the
// current one, then each turn as "number=winner/loser" and the bank's change, "+12" or "-5", or
// "?" where no record gives it.
std::vector<std::string> shown(const std::vector<HistoryDeal>& deals) {
  std::vector<std::string> out;
  for (const HistoryDeal& d : deals) {
    std::string line = std::to_string(d.number) + (d.current ? "*" : "") + ":";
    for (const HistoryTurn& t : d.turns) {
      line += " " + std::to_string(t.number) + "=" + std::to_string(t.winner) + "/" +
              std::to_string(t.loser);
      // to_string writes the minus itself, so only a change of zero or more needs a sign put
      // before it; zero shows as +0.
      line +=
          t.bank_change ? (*t.bank_change >= 0 ? "+" : "") + std::to_string(*t.bank_change) : "?";
    }
    out.push_back(line);
  }
  return out;
}

// Turns in deals of 25, with the index as the bank change, so that a record given to the wrong
// turn shows. For i = 50 the record is turn 1, winner 12, loser 2, change 50.
std::vector<KeptTurn> kept_deals(int turns) {
  std::vector<KeptTurn> kept;
  for (int i = 0; i < turns; ++i) kept.push_back({i % 25 + 1, i % 13 + 1, (i + 3) % 13 + 1, i});
  return kept;
}

TEST(DealHistory, TheKeptTurnsGiveThisDealItsBankAndTheEarlierDeals) {
  struct Case {
    const char* name;
    std::vector<TopCards> this_deal;
    std::vector<KeptTurn> kept;
    std::vector<std::string> want;
  };
  std::vector<KeptTurn> two_and_a_bit = kept_deals(52);  // two whole deals, then this one's two
  const std::vector<TopCards> last_two = {{12, 2}, {13, 3}};  // the kept turns 51 and 52
  std::string deal_two = "2:", deal_one = "1:";
  for (int i = 0; i < 25; ++i) {
    deal_one += " " + std::to_string(i + 1) + "=" + std::to_string(i % 13 + 1) + "/" +
                std::to_string((i + 3) % 13 + 1) + "+" + std::to_string(i);
    // The second deal begins at index 25, so ranks and changes go on from there while the turn
    // numbers start at 1 again.
    const int j = 25 + i;
    deal_two += " " + std::to_string(i + 1) + "=" + std::to_string(j % 13 + 1) + "/" +
                std::to_string((j + 3) % 13 + 1) + "+" + std::to_string(j);
  }
  // An empty deal matches the kept turns with 0 turns compared, so they are all shown as earlier
  // deals. In the last case 7/13 and 8/2 differ, so the kept turn is left out altogether.
  const std::vector<Case> cases = {
      {.name = "nothing dealt, nothing kept", .this_deal = {}, .kept = {}, .want = {"1*:"}},
      {.name = "this deal's turns, nothing kept (no keeper)",
       .this_deal = {{7, 13}, {9, 9}},
       .kept = {},
       .want = {"1*: 1=7/13? 2=9/9?"}},
      {.name = "kept whole",
       .this_deal = last_two,
       .kept = two_and_a_bit,
       .want = {"3*: 1=12/2+50 2=13/3+51", deal_two, deal_one}},
      {.name = "a fresh deal after two kept whole",
       .this_deal = {},
       .kept = kept_deals(50),
       .want = {"3*:", deal_two, deal_one}},
      {.name = "kept from the middle of this deal on (a run resumed, its own turns only)",
       .this_deal = {{13, 3}, {1, 4}, {2, 5}},
       .kept = {{2, 1, 4, -2}, {3, 2, 5, 7}},
       .want = {"1*: 1=13/3? 2=1/4-2 3=2/5+7"}},
      {.name = "the end of an earlier deal kept, then this one",
       .this_deal = {{3, 3}},
       .kept = {{24, 5, 6, 1}, {25, 6, 7, 2}, {1, 3, 3, -4}},
       .want = {"2*: 1=3/3-4", "1: 24=5/6+1 25=6/7+2"}},
      {.name = "earlier deals told apart by their numbers, one with a turn not kept",
       .this_deal = {},
       .kept = {{24, 1, 2, 3}, {25, 2, 3, 4}, {1, 4, 5, 6}, {3, 6, 7, 8}},
       .want = {"3*:", "2: 1=4/5+6 3=6/7+8", "1: 24=1/2+3 25=2/3+4"}},
      {.name = "kept turns that are not this deal's",
       .this_deal = {{7, 13}},
       .kept = {{1, 8, 2, 5}},
       .want = {"1*: 1=7/13?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(deal_history(c.this_deal, c.kept)), c.want);
  }
}

}  // namespace
}  // namespace tavorn
