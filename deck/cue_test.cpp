/*
 * Checks both forms of set_cue. A table of cases drives the form on the facts through soda, turn,
 * split and hock, comparing the changed lines, the untouched ones and top_cards. Separate tests
 * remove a rank's cue line to see that a failed call leaves the sheet alone, and that the form on
 * the table reports it and waits for one key.
 */
#include "deck/cue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

using testing::cue_of;
using testing::fresh_cues;
using testing::status_line;

// One call of set_cue and its outcome. winner and loser are passed on as they stand, 0 meaning no
// card, and top is empty where the event is no turn.
struct CueCase {
  const char* name;
  std::vector<CardCue> before;  // cue lines replacing the fresh ones of their ranks
  int winner;
  int loser;
  std::vector<CardCue> after;  // the changed lines, in the order they must now end the list
  std::optional<TopCards> top;
};
// A failing case is reported by its name.
void PrintTo(const CueCase& c, std::ostream* os) {
  *os << c.name;
}

class SetCueTest : public ::testing::TestWithParam<CueCase> {};

TEST_P(SetCueTest, MarksCountsTopCardsAndMovesChangedLinesToTheEnd) {
  const CueCase& c = GetParam();
  Facts facts;
  fresh_cues(facts);
  // Each line replaces the fresh one, so a rank never has two, and goes to the front, so finding
  // it at the end proves that set_cue moved it.
  for (const CardCue& b : c.before) {
    facts.card_cue.remove_every([&](const CardCue& f) { return f.rank == b.rank; });
    facts.card_cue.add_front(b);
  }
  facts.top_cards = TopCards{1, 2};  // the turn before, always replaced

  EXPECT_TRUE(set_cue(facts, c.winner, c.loser));

  std::vector<CardCue> cues = facts.card_cue.to_vector();
  // Has to stop the test on a wrong size, since the tail below is reached by stepping back from
  // the end.
  ASSERT_EQ(cues.size(), 13u);
  std::vector<CardCue> tail(cues.end() - static_cast<long>(c.after.size()), cues.end());
  EXPECT_EQ(tail, c.after);
  // Every other rank keeps the line it had.
  for (const CardCue& f : cues) {
    bool changed = false;
    for (const CardCue& a : c.after) changed |= a.rank == f.rank;
    if (changed) continue;
    // An untouched rank is expected as the case set it up, or else fresh: in the soda case 6 must
    // still read 2 and "|O" after the soda 5.
    CardCue expected{f.rank, 0, ""};
    for (const CardCue& b : c.before)
      if (b.rank == f.rank) expected = b;
    EXPECT_EQ(f, expected);
  }
  EXPECT_EQ(facts.top_cards, c.top);
}

// The counts show which branch ran: the soda sets 3 back to 1, a split takes 1 to 3 with a single
// mark, and the hock takes 3 to 4. A hex escape runs on over any hex digits behind it; "\x07O" and
// "\x07X" work because O and X are none. GoogleTest needs the names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cue, SetCueTest,
                         ::testing::Values(CueCase{"soda_drops_old_count_and_marks",
                                                   {{5, 3, "|O|"}, {6, 2, "|O"}},
                                                   0,
                                                   5,
                                                   {{5, 1, "\x07"}},
                                                   {}},
                                           CueCase{"turn_marks_winner_then_loser",
                                                   {{6, 2, "|O"}},
                                                   3,
                                                   9,
                                                   {{3, 1, "|"}, {9, 1, "O"}},
                                                   {{3, 9}}},
                                           CueCase{"turn_adds_to_existing_marks",
                                                   {{6, 2, "|O"}, {8, 1, "\x07"}},
                                                   6,
                                                   8,
                                                   {{6, 3, "|O|"}, {8, 2, "\x07O"}},
                                                   {{6, 8}}},
                                           CueCase{"split_adds_one_mark_for_two_cards",
                                                   {{7, 1, "\x07"}, {6, 2, "|O"}},
                                                   7,
                                                   7,
                                                   {{7, 3, "\x07X"}},
                                                   {{7, 7}}},
                                           CueCase{"hock_is_the_fourth_card",
                                                   {{4, 3, "|X"}, {6, 2, "|O"}},
                                                   4,
                                                   0,
                                                   {{4, 4, "|X\xC4"}},
                                                   {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rank 9 is missing in every role. A failed hock, soda or split falls through to the turn, which
// fails as well: for (0, 9) no line has rank 0. Comparing whole lists also catches a line that was
// removed and put back elsewhere.
TEST(Cue, MissingCueLineChangesNothingButTopCards) {
  Facts facts;
  fresh_cues(facts);
  facts.card_cue.remove_every([](const CardCue& f) { return f.rank == 9; });
  facts.top_cards = TopCards{1, 2};
  std::vector<CardCue> before = facts.card_cue.to_vector();

  EXPECT_FALSE(set_cue(facts, 3, 9));  // loser missing: the winner must not be marked either
  EXPECT_FALSE(set_cue(facts, 9, 3));
  EXPECT_FALSE(set_cue(facts, 9, 9));
  EXPECT_FALSE(set_cue(facts, 9, 0));
  EXPECT_FALSE(set_cue(facts, 0, 9));
  EXPECT_EQ(facts.card_cue.to_vector(), before);
  EXPECT_FALSE(facts.top_cards.has_value());
}

// The key is scripted before the call because the wait reads it. Winner 12 has no line, so loser 1
// must stay unmarked.
TEST(Cue, MissingCueLineIsReportedOnTheStatusLineAndWaitsForAKey) {
  TestTable t;
  open_table_windows(t.console);
  fresh_cues(t.facts);
  t.facts.card_cue.remove_every([](const CardCue& f) { return f.rank == 12; });
  t.terminal.key('x');

  set_cue(t.table, 12, 1);

  EXPECT_EQ(status_line(t), padded(" Error setting cue -- press Enter ", 40));
  EXPECT_EQ(t.terminal.keys_read(), 1u);
  EXPECT_EQ(cue_of(t.facts, 1), (CardCue{1, 0, ""}));
  EXPECT_FALSE(t.facts.top_cards.has_value());
}

TEST(Cue, SetCueOnTheTableDoesNotWaitWhenTheCueIsSet) {
  TestTable t;
  open_table_windows(t.console);
  fresh_cues(t.facts);
  set_cue(t.table, 2, 11);  // the script is empty: a wait would end the test with InputEnded
  EXPECT_EQ(cue_of(t.facts, 11), (CardCue{11, 1, "O"}));
}

}  // namespace
}  // namespace tavorn
