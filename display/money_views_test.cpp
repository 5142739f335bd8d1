#include "display/money_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/bet_grid.h"
#include "tests/support/stakes.h"
#include "tests/support/test_support.h"
#include "tests/support/test_windows.h"

namespace tavorn {
namespace {

using namespace stakes;

// The composed screen row as the terminal was last shown it, i.e. while a key was awaited.
std::string shown_row(const TestTable& t, int r, int col = 0, int len = kTableCols) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += char(t.terminal.last_frame()[r][c].ch);
  return out;
}

struct MoneyTable {
  TestTable t;
  MoneyTable() {
    open_table_windows(t.console);
    t.facts.dealer = Dealer{0};
  }
};

TEST(MoneyViews, AmountsShowBankWinningsAndUnits) {
  MoneyTable m;
  add_to_bank(m.t.facts, -37);
  add_to_winnings(m.t.facts, 2, 45);
  add_to_winnings(m.t.facts, 4, -12);
  set_player_bet_unit(m.t.facts, 4, 100);
  show_bets(m.t.table, BetView::grid);

  show_amounts(m.t.table);

  auto inside = [&](int r) { return m.t.row(r + 1, 11, 28); };
  EXPECT_EQ(inside(0), padded("Dealer: $-37", 28));
  EXPECT_EQ(inside(1), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(inside(2), padded("$45       Betting Unit: 2", 28));
  EXPECT_EQ(inside(3), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(inside(4), padded("$-12      Betting Unit: 100", 28));
  EXPECT_EQ(inside(5), padded("$0        Betting Unit: 2", 28));
  EXPECT_EQ(m.t.terminal.keys_read(), 0u);
}

TEST(MoneyViews, BetListsShowStakesThenBarredStakes) {
  MoneyTable m;
  Facts& f = m.t.facts;
  f.bet.add_front(Bet{2, 7, 10, N, F, 0});
  f.bet.add_front(Bet{2, 13, 5, C, H, 1});  // changed last, so listed first
  f.bet.add_front(Bet{5, 1, 8, N, F, 2});
  f.ghost_bet.add_front(OutcomeMark{5, 1, Outcome::won});
  f.barred_bet.add_front(Bet{1, 3, 25, C, F, 0});
  f.barred_bet.add_front(Bet{5, 10, 4, N, H, 1});
  show_bets(m.t.table, BetView::grid);
  const std::string grid_row1 = m.t.row(1);
  m.t.terminal.key('a').scan(72);  // any key, an extended one too, goes on

  show_bets(m.t.table, BetView::amts);

  // The barred list was on screen while the second key was awaited.
  EXPECT_EQ(shown_row(m.t, 0, 0, 40).find(" Barred Bets ") != std::string::npos, true);
  EXPECT_EQ(shown_row(m.t, 1, 1, 38), std::string(38, ' '));
  EXPECT_EQ(shown_row(m.t, 2, 1, 38), padded("Player 1: 3$25", 38));
  EXPECT_EQ(shown_row(m.t, 3, 1, 38), padded("Player 2:", 38));
  EXPECT_EQ(shown_row(m.t, 4, 1, 38), padded("Player 3:", 38));
  EXPECT_EQ(shown_row(m.t, 5, 1, 38), padded("Player 4:", 38));
  EXPECT_EQ(shown_row(m.t, 6, 1, 38), padded("Player 5: T$4", 38));
  EXPECT_EQ(shown_row(m.t, 15), padded(" Enter or Esc returns to game ", 40));

  // Afterwards the table is as it was and the last prompt stays.
  EXPECT_EQ(m.t.terminal.keys_left(), 0u);
  EXPECT_FALSE(m.t.console.window_exists(15));
  EXPECT_EQ(m.t.row(1), grid_row1);
  EXPECT_EQ(m.t.row(15), padded(" Enter or Esc returns to game ", 40));
}

TEST(MoneyViews, PlayerBetListInListOrderWithSymbols) {
  MoneyTable m;
  Facts& f = m.t.facts;
  f.bet.add_front(Bet{2, 7, 10, N, F, 0});
  f.bet.add_front(Bet{2, 13, 5, C, H, 1});
  f.bet.add_front(Bet{5, 1, 8, N, F, 2});
  f.ghost_bet.add_front(OutcomeMark{5, 1, Outcome::won});
  f.barred_bet.add_front(Bet{1, 3, 25, C, F, 0});
  // The script is used up while the player list waits for its key.
  EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);

  EXPECT_NE(shown_row(m.t, 0).find(" Player Bets "), std::string::npos);
  EXPECT_EQ(shown_row(m.t, 1, 1, 38), std::string(38, ' '));
  EXPECT_EQ(shown_row(m.t, 2, 1, 38), padded("Player 1:", 38));
  EXPECT_EQ(shown_row(m.t, 3, 1, 38), padded("Player 2: K$5\x1F\xAB 7$10\x1E ", 38));
  EXPECT_EQ(shown_row(m.t, 4, 1, 38), padded("Player 3:", 38));
  EXPECT_EQ(shown_row(m.t, 5, 1, 38), padded("Player 4:", 38));
  EXPECT_EQ(shown_row(m.t, 6, 1, 38), padded("Player 5: A$8\x01"
                                             "2",
                                             38));
  EXPECT_EQ(shown_row(m.t, 15), padded(" Enter or Esc shows barred bets ", 40));
}

TEST(MoneyViews, EmptyListsNameEveryPlayer) {
  for (const char* title : {" Player Bets ", " Barred Bets "}) {
    MoneyTable m;
    if (std::string(title) == " Barred Bets ") m.t.terminal.key(27);
    EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);
    EXPECT_NE(shown_row(m.t, 0).find(title), std::string::npos);
    for (int p = 1; p <= kPlayers; ++p)
      EXPECT_EQ(shown_row(m.t, p + 1, 1, 38), padded("Player " + std::to_string(p) + ":", 38));
  }
}

// Every player with a $100 stake (or barred stake) on each of the thirteen ranks: the lists are
// twice as tall as their window.
void lay_full_layout(FactList<Bet>& list) {
  for (int p = 1; p <= kPlayers; ++p)
    for (int rank = 1; rank <= 13; ++rank) list.add_front(Bet{p, rank, 100, N, F, 0});
}

// The inside of window 15 in a frame, when the window titled `title` is on top; nothing when not.
std::optional<std::vector<std::string>> list_view(const Screen& frame, std::string_view title) {
  std::string top;
  for (int c = 0; c < 40; ++c) top += char(frame[0][c].ch);
  if (top.find(title) == std::string::npos) return std::nullopt;
  std::vector<std::string> rows;
  for (int r = 1; r <= 13; ++r) {
    std::string row;
    for (int c = 1; c <= 38; ++c) row += char(frame[r][c].ch);
    rows.push_back(row);
  }
  return rows;
}

// The views of one list, frame by frame.
std::vector<std::vector<std::string>> list_views(const TestTable& t, std::string_view title) {
  std::vector<std::vector<std::string>> views;
  for (const Screen& frame : t.terminal.kept_frames())
    if (auto view = list_view(frame, title)) views.push_back(*view);
  return views;
}

// Reads the entries of list rows seen top to bottom: each row is a player's name or the blanks
// under it, then whole entries (a blank, a letter, "$", the amount, `symbol`), then blanks.
// Gives each player's entries in order as "letter$amount", or fails on a row that does not read so.
testing::AssertionResult read_entries(const std::vector<std::string>& rows, std::string_view symbol,
                                      std::map<int, std::vector<std::string>>& entries) {
  int player = 0;
  for (const std::string& row : rows) {
    if (row == std::string(38, ' ')) continue;
    std::string_view rest(row);
    if (rest.substr(0, 7) == "Player " && rest.size() > 8 && rest[8] == ':') {
      player = rest[7] - '0';
    } else if (rest.substr(0, 9) != std::string(9, ' ') || player == 0) {
      return testing::AssertionFailure() << "no player for row '" << row << "'";
    }
    rest.remove_prefix(9);
    while (!rest.empty() && rest != std::string(rest.size(), ' ')) {
      std::size_t digits = 0;
      while (3 + digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[3 + digits])))
        ++digits;
      if (rest[0] != ' ' || rest.size() < 3 || rest[2] != '$' || digits == 0 ||
          rest.substr(3 + digits, symbol.size()) != symbol)
        return testing::AssertionFailure() << "a broken entry in row '" << row << "'";
      entries[player].push_back(std::string(rest.substr(1, 2 + digits)));
      rest.remove_prefix(3 + digits + symbol.size());
    }
  }
  return testing::AssertionSuccess();
}

// The entries a full layout lists for each player: the stake placed last, on the king, first.
std::map<int, std::vector<std::string>> full_layout_entries() {
  std::map<int, std::vector<std::string>> entries;
  for (int p = 1; p <= kPlayers; ++p)
    for (char letter : std::string("KQJT98765432A"))
      entries[p].push_back(std::string(1, letter) + "$100");
  return entries;
}

TEST(MoneyViews, AFullLayoutScrollsAndEveryEntryStaysWhole) {
  struct Case {
    const char* title;
    bool barred;
    const char* symbol;
    const char* first_row;
  };
  for (const Case& c : {
           Case{" Player Bets ", false, "\x1E ", "Player 1: K$100\x1E  Q$100\x1E  J$100\x1E "},
           Case{" Barred Bets ", true, "", "Player 1: K$100 Q$100 J$100 T$100"},
       }) {
    SCOPED_TRACE(c.title);
    MoneyTable m;
    lay_full_layout(c.barred ? m.t.facts.barred_bet : m.t.facts.bet);
    m.t.terminal.keep_frames();
    if (c.barred) m.t.terminal.key(pc::kEnter);  // past the empty player list
    // Past the bottom and back past the top a row at a time, then a page down and up.
    for (int i = 0; i < 30; ++i) m.t.terminal.down();
    for (int i = 0; i < 30; ++i) m.t.terminal.up();
    m.t.terminal.pgdn().pgdn().pgup();
    EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);

    const std::vector<std::vector<std::string>> views = list_views(m.t, c.title);
    ASSERT_EQ(views.size(), 64u);
    // The top: the empty first row, then player 1 whole.
    EXPECT_EQ(views[0][0], std::string(38, ' '));
    EXPECT_EQ(views[0][1], padded(c.first_row, 38));
    // Each Down brings one row in at the bottom until the last row is shown; then nothing moves.
    std::vector<std::string> rows = views[0];
    std::size_t i = 1;
    for (; i <= 30 && views[i] != views[i - 1]; ++i) {
      EXPECT_TRUE(std::equal(views[i].begin(), views[i].end() - 1, views[i - 1].begin() + 1));
      rows.push_back(views[i].back());
    }
    const std::size_t bottom = i - 1;
    EXPECT_GT(bottom, 0u);
    EXPECT_EQ(views[30], views[bottom]);
    std::map<int, std::vector<std::string>> entries;
    EXPECT_TRUE(read_entries(rows, c.symbol, entries));
    EXPECT_EQ(entries, full_layout_entries());
    // The last row holds player 5's last entry, the ace.
    EXPECT_NE(rows.back().find(" A$100"), std::string::npos) << rows.back();
    // Up comes back the same way to the top and stays there.
    for (std::size_t k = 0; k <= bottom; ++k) EXPECT_EQ(views[30 + bottom - k], views[k]);
    EXPECT_EQ(views[60], views[0]);
    // A page down goes a window's height on, as far as the bottom; a page up a height back.
    const std::size_t down1 = std::min<std::size_t>(13, bottom);
    const std::size_t down2 = std::min<std::size_t>(down1 + 13, bottom);
    EXPECT_EQ(views[61], views[down1]);
    EXPECT_EQ(views[62], views[down2]);
    EXPECT_EQ(views[63], views[down2 > 13 ? down2 - 13 : 0]);
  }
}

// While a list goes on past its window, the status line names the page keys that show the rest:
// PgDn while there is more below, PgUp while there is more above; a list that fits keeps its
// prompt.
TEST(MoneyViews, TheStatusLineOfATallListTellsWhereThereIsMore) {
  struct Case {
    const char* name;
    bool barred;                      // the barred list, reached past the player list
    std::vector<std::uint8_t> scans;  // keys before the status line is read
    std::string status;
  };
  for (const Case& c : std::vector<Case>{
           {"the top", false, {}, " PgDn=More  Enter/Esc=Barred Bets"},
           {"a row down", false, {pc::kDown}, " PgUp/PgDn=More  Enter/Esc=Barred Bets"},
           {"the bottom", false, {pc::kPgDn, pc::kPgDn}, " PgUp=More  Enter/Esc=Barred Bets"},
           {"back to the top", false, {pc::kDown, pc::kPgUp}, " PgDn=More  Enter/Esc=Barred Bets"},
           {"the barred list's top", true, {}, " PgDn=More  Enter/Esc=Back to Game"},
           {"the barred list's bottom",
            true,
            {pc::kPgDn, pc::kPgDn},
            " PgUp=More  Enter/Esc=Back to Game"},
       }) {
    SCOPED_TRACE(c.name);
    MoneyTable m;
    lay_full_layout(c.barred ? m.t.facts.barred_bet : m.t.facts.bet);
    if (c.barred) m.t.terminal.key(pc::kEnter);  // past the empty player list
    for (std::uint8_t scan : c.scans) m.t.terminal.scan(scan);
    EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);
    EXPECT_EQ(shown_row(m.t, 15), padded(c.status));
    EXPECT_EQ(m.t.console.current_window(), kFullWindow);  // the list is still the one to read
  }
  // A list that fits its window keeps the prompt it always had.
  MoneyTable fits;
  fits.t.facts.bet.add_front(Bet{1, 7, 10, N, F, 0});
  EXPECT_THROW(show_bets(fits.t.table, BetView::amts), InputEnded);
  EXPECT_EQ(shown_row(fits.t, 15), padded(" Enter or Esc shows barred bets "));
}

TEST(MoneyViews, AnyKeyButTheScrollKeysMovesOnFromATallList) {
  for (PcKey key : {PcKey{pc::kEnter, 0}, PcKey{pc::kEsc, 0}, PcKey{'a', 0}, PcKey{'q', 0},
                    PcKey{pc::kCtrlC, 0}, PcKey{0, pc::kHome}, PcKey{0, pc::kEnd},
                    PcKey{0, pc::kLeft}, PcKey{0, pc::kF1}}) {
    SCOPED_TRACE(testing::Message() << int(key.ch) << "/" << int(key.scan));
    MoneyTable m;
    lay_full_layout(m.t.facts.bet);
    m.t.terminal.down();
    if (key.ch != 0)
      m.t.terminal.key(key.ch);
    else
      m.t.terminal.scan(key.scan);
    // The empty barred list that follows waits for its key when the script ends.
    EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);
    EXPECT_NE(shown_row(m.t, 0).find(" Barred Bets "), std::string::npos);
    EXPECT_EQ(shown_row(m.t, 2, 1, 38), padded("Player 1:", 38));
  }
}

// The wheel scrolls a tall list three rows at a time; a click moves on, as a key would.
TEST(MoneyViews, TheWheelScrollsATallListAndAClickMovesOn) {
  MoneyTable m;
  lay_full_layout(m.t.facts.bet);
  m.t.terminal.keep_frames();
  m.t.terminal.wheel_down(5, 20).wheel_down(5, 20).wheel_up(5, 20).click(5, 20);
  EXPECT_THROW(show_bets(m.t.table, BetView::amts), InputEnded);
  const std::vector<std::vector<std::string>> views = list_views(m.t, " Player Bets ");
  // One view before each turn of the wheel and each half of the click.
  ASSERT_EQ(views.size(), 5u);
  for (std::size_t i = 0; i + 3 < views[0].size(); ++i) EXPECT_EQ(views[1][i], views[0][i + 3]);
  for (std::size_t i = 0; i + 3 < views[1].size(); ++i) EXPECT_EQ(views[2][i], views[1][i + 3]);
  EXPECT_EQ(views[3], views[1]);
  EXPECT_EQ(views[4], views[1]);  // the press waits for its release
  EXPECT_NE(shown_row(m.t, 0).find(" Barred Bets "), std::string::npos);
}

}  // namespace
}  // namespace tavorn
