#include "display/odds_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tavorn {
namespace {

// Turn 12 of 25 with 27 cards unseen: every rank's line carries the rank's own numbers, so that a
// line shown beside the wrong rank or a column shown in the wrong place is seen.
OddsShown twelfth_turn() {
  OddsShown odds{.turn = 12, .turns = 25, .unseen = 27};
  for (int r = 1; r <= 13; ++r)
    odds.lines[static_cast<std::size_t>(r - 1)] = {
        .rank = r, .unseen = r % 5, .wins = 100 * r + 1, .loses = 10 * r + 2, .splits = r};
  odds.lines[0].wins = 1000;  // 100.0%, the widest a chance gets
  return odds;
}

TEST(OddsWindow, TheTurnTheCardsUnseenThenALinePerRank) {
  const std::vector<std::string> rows = odds_rows(twelfth_turn());
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0], " Turn 12 of 25, 27 cards unseen");
  EXPECT_EQ(rows[1], " Rank  Unseen  Winner   Loser   Split");
  EXPECT_EQ(rows[2], " Ace        1  100.0%    1.2%    0.1%");
  EXPECT_EQ(rows[3], "  2         2   20.1%    2.2%    0.2%");
  EXPECT_EQ(rows[11], " Ten        0  100.1%   10.2%    1.0%");
  EXPECT_EQ(rows[14], " King       3  130.1%   13.2%    1.3%");
  for (const std::string& row : rows) EXPECT_LE(row.size(), 38u) << row;
}

TEST(OddsWindow, BeforeTheHockItSaysNoTurnIsDealt) {
  OddsShown odds{.turn = 0, .turns = 25, .unseen = 1};
  for (int r = 1; r <= 13; ++r)
    odds.lines[static_cast<std::size_t>(r - 1)] = {.rank = r, .unseen = r == 9 ? 1 : 0};
  const std::vector<std::string> rows = odds_rows(odds);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], " Next Deal: the hock, then a shuffle");
  EXPECT_EQ(rows[1], " 1 card unseen: no turn to deal");
  EXPECT_EQ(rows[11], "  9         1");  // a count and no chances
  EXPECT_EQ(rows[12], " Ten        0");
  for (const std::string& row : rows) EXPECT_LE(row.size(), 38u) << row;
}

// The window over the table: its title, the status line, PgDn to the last ranks, and Enter to
// close it, leaving the table as it was.
TEST(OddsWindow, ShowsOverTheTableScrollsAndClosesOnEnter) {
  TestTable t;
  open_table_windows(t.console);
  t.terminal.keep_frames();
  t.terminal.pgdn().enter();
  show_odds(t.table, twelfth_turn());
  const std::vector<Screen>& frames = t.terminal.kept_frames();
  ASSERT_EQ(frames.size(), 2u);
  auto row = [&](std::size_t f, int r) {
    std::string out;
    for (int c = 0; c < kTableCols; ++c) out += char(frames[f][r][c].ch);
    return out;
  };
  EXPECT_NE(row(0, 0).find(" Odds of the Next Turn "), std::string::npos) << row(0, 0);
  EXPECT_EQ(row(0, 1), "\xB3" + padded(" Turn 12 of 25, 27 cards unseen", 38) + "\xB3");
  EXPECT_EQ(row(0, 13), "\xB3" + padded(" Jack       1  110.1%   11.2%    1.1%", 38) + "\xB3");
  EXPECT_EQ(row(0, 15), padded(" PgDn=More  Enter/Esc=Back to Game"));
  // PgDn: the last page, the King at the bottom.
  EXPECT_EQ(row(1, 13), "\xB3" + padded(" King       3  130.1%   13.2%    1.3%", 38) + "\xB3");
  EXPECT_EQ(row(1, 15), padded(" PgUp=More  Enter/Esc=Back to Game"));
  EXPECT_EQ(t.console.open_windows(), (std::vector<int>{10, 11, 13, 14}));
  EXPECT_EQ(t.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace tavorn
