/*
 * Checks the history first as plain text, by comparing what history_rows returns for hand-built
 * deals, then as a window, by running show_history on a scripted terminal. The text tests need no
 * table. The window test queues its keys before the call, since show_history returns only when a
 * key closes it, and reads the screens afterwards from the kept frames.
 */
#include "display/history_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tavorn {
namespace {

// An empty list and a current deal without turns must both give this single row, with no deal
// heading above it.
TEST(HistoryWindow, SaysSoWhenNothingHasBeenDealt) {
  EXPECT_EQ(history_rows({}), (std::vector<std::string>{" Nothing has been dealt yet."}));
  EXPECT_EQ(history_rows({{.number = 1, .current = true, .turns = {}}}),
            (std::vector<std::string>{" Nothing has been dealt yet."}));
}

// This deal first, its turns in the order they came, a split marked, the bank's win, loss, nothing
// and an unknown change; then the earlier deals.
TEST(HistoryWindow, ThisDealThenTheEarlierDeals) {
  // Equal winner and loser make a split, as in turn 2 with 9 and 9.
  const std::vector<HistoryDeal> deals = {
      {.number = 3,
       .current = true,
       .turns = {{.number = 1, .winner = 7, .loser = 13, .bank_change = 12},
                 {.number = 2, .winner = 9, .loser = 9, .bank_change = -5},
                 {.number = 3, .winner = 1, .loser = 10, .bank_change = 0},
                 {.number = 4, .winner = 12, .loser = 11, .bank_change = std::nullopt}}},
      {.number = 2,
       .current = false,
       .turns = {{.number = 25, .winner = 2, .loser = 3, .bank_change = -1234567}}},
  };
  const std::vector<std::string> rows = history_rows(deals);
  const std::vector<std::string> want = {
      " Deal 3, this deal: 4 turns",
      " Turn  Winner  Loser             Bank",
      "    1  7       K                 +$12",
      "    2  9       9  split           -$5",
      "    3  A       T                   $0",
      "    4  Q       J                    ?",
      "",
      " Deal 2: 1 turn",
      " Turn  Winner  Loser             Bank",
      "   25  2       3            -$1234567",
  };
  EXPECT_EQ(rows, want);
  for (const std::string& row : rows) EXPECT_LE(row.size(), 38u) << row;
}

TEST(HistoryWindow, AFreshDealAfterEarlierOnesHasNoTurnYet) {
  const std::vector<std::string> rows =
      history_rows({{.number = 2, .current = true, .turns = {}},
                    {.number = 1,
                     .current = false,
                     .turns = {{.number = 1, .winner = 5, .loser = 6, .bank_change = 3}}}});
  // Stops the test here if rows are missing, as the lines below index up to rows[2].
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], " Deal 2, this deal: no turn yet");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], " Deal 1: 1 turn");
}

// A long history scrolls as the help does, Home and End too, and Enter closes it.
TEST(HistoryWindow, ScrollsWithHomeAndEndAndClosesOnEnter) {
  HistoryDeal deal{.number = 1, .current = true, .turns = {}};
  // The 25 turns with a heading and a column line make 27 rows, 14 more than the window's 13, so
  // End has somewhere to go. Turn 25 gets winner 25 % 13 + 1 = 13, the K, and loser 30 % 13 + 1 =
  // 5.
  for (int i = 1; i <= 25; ++i)
    deal.turns.push_back({.number = i,
                          .winner = i % 13 + 1,
                          .loser = (i + 5) % 13 + 1,
                          .bank_change = std::nullopt});
  TestTable t;
  open_table_windows(t.console);
  t.terminal.keep_frames();
  t.terminal.end().home().enter();
  show_history(t.table, {deal});
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  // One frame for each key awaited: the opening view, after End and after Home. Enter closes the
  // window without another.
  ASSERT_EQ(frames.size(), 3u);
  auto row = [&](std::size_t f, int r) {
    std::string out;
    // Columns 1 to 38 are the inside of the window, without its border.
    for (int c = 1; c < 39; ++c) out += char(frames[f][r][c].ch);
    return out;
  };
  EXPECT_EQ(row(0, 1), padded(" Deal 1, this deal: 25 turns", 38));
  EXPECT_EQ(row(1, 13), padded("   25  K       5                    ?", 38));  // End: the last
  EXPECT_EQ(row(2, 1), padded(" Deal 1, this deal: 25 turns", 38));            // Home: the first
  // Window 15 is gone and the table's own windows remain.
  EXPECT_EQ(t.console.open_windows(), (std::vector<int>{10, 11, 13, 14}));
  EXPECT_EQ(t.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace tavorn
