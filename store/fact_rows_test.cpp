#include "store/fact_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "table/facts.h"

namespace tavorn {
namespace {

// A kept table's file holds every fact as a row whose kind is a number. The rows below are written
// out by number, kind by kind, as a file kept today holds them: they must read back as the facts
// they stand for, and those facts must be written as the same rows, or a table kept before a change
// of the code would no longer resume.
TEST(FactRows, EachKindKeepsTheNumberAndFieldsFilesHold) {
  const std::vector<FactRow> kept = {
      {.kind = 0, .v = {1, 7, 10, 1, 0, 2}, .marks = ""},
      {.kind = 1, .v = {2, 13, 5, 0, 1, 0}, .marks = ""},
      {.kind = 2, .v = {3, 4, 1}, .marks = ""},
      {.kind = 3, .v = {4, -25}, .marks = ""},
      {.kind = 4, .v = {900}, .marks = ""},
      {.kind = 5, .v = {0, 12}, .marks = ""},
      {.kind = 5, .v = {2, 1}, .marks = ""},
      {.kind = 6, .v = {9, 2, 0}, .marks = "|O"},
      {.kind = 7, .v = {11, 3}, .marks = ""},
      {.kind = 8, .v = {6}, .marks = ""},
      {.kind = 9, .v = {5}, .marks = ""},
      {.kind = 10, .v = {3, 25}, .marks = ""},
      {.kind = 11, .v = {1, 12}, .marks = ""},
      {.kind = 12, .v = {101}, .marks = ""},
  };
  Facts facts;
  for (const FactRow& row : kept) ASSERT_TRUE(add_row(facts, row)) << "kind " << row.kind;

  EXPECT_EQ(facts.bet.to_vector(), (std::vector<Bet>{{1, 7, 10, Copper::coppered, Size::full, 2}}));
  EXPECT_EQ(facts.barred_bet.to_vector(),
            (std::vector<BarredBet>{{2, 13, 5, Copper::normal, Size::half, 0}}));
  EXPECT_EQ(facts.ghost_bet.to_vector(), (std::vector<OutcomeMark>{{3, 4, Outcome::lost}}));
  EXPECT_EQ(facts.winnings.to_vector(), (std::vector<Winnings>{{4, -25}}));
  EXPECT_EQ(facts.dealer, Dealer{900});
  EXPECT_EQ(facts.card_deck.to_vector(),
            (std::vector<CardDeck>{{Pile::main, 12}, {Pile::right, 1}}));
  EXPECT_EQ(facts.card_cue.to_vector(), (std::vector<CardCue>{{9, 2, "|O"}}));
  EXPECT_EQ(facts.top_cards, (TopCards{11, 3}));
  EXPECT_EQ(facts.hock_card, HockCard{6});
  EXPECT_EQ(facts.current_player, CurrentPlayer{5});
  EXPECT_EQ(facts.player_bet_unit.to_vector(), (std::vector<PlayerBetUnit>{{3, 25}}));
  EXPECT_EQ(facts.menu_choice.to_vector(), (std::vector<MenuChoice>{{MenuName::bet, 12}}));
  EXPECT_EQ(facts.menu_window.to_vector(), (std::vector<MenuWindow>{{101}}));

  EXPECT_EQ(rows_of(facts), kept);
}

// A row one past a limit of the table is refused, and the row at the limit is read.
TEST(FactRows, ARowPastALimitIsRefused) {
  struct Case {
    const char* name;
    FactRow at_limit;
    FactRow past_limit;
  };
  const Case cases[] = {
      {.name = "rank",
       .at_limit = {.kind = 8, .v = {13}, .marks = ""},
       .past_limit = {.kind = 8, .v = {14}, .marks = ""}},
      {.name = "parleys",
       .at_limit = {.kind = 0, .v = {1, 7, 10, 0, 0, 3}, .marks = ""},
       .past_limit = {.kind = 0, .v = {1, 7, 10, 0, 0, 4}, .marks = ""}},
      {.name = "player",
       .at_limit = {.kind = 9, .v = {5}, .marks = ""},
       .past_limit = {.kind = 9, .v = {6}, .marks = ""}},
      {.name = "unit",
       .at_limit = {.kind = 10, .v = {1, 100}, .marks = ""},
       .past_limit = {.kind = 10, .v = {1, 101}, .marks = ""}},
      {.name = "menu choice",
       .at_limit = {.kind = 11, .v = {0, 12}, .marks = ""},
       .past_limit = {.kind = 11, .v = {0, 13}, .marks = ""}},
      {.name = "menu",
       .at_limit = {.kind = 11, .v = {3, 0}, .marks = ""},
       .past_limit = {.kind = 11, .v = {4, 0}, .marks = ""}},
      {.name = "menu window",
       .at_limit = {.kind = 12, .v = {127}, .marks = ""},
       .past_limit = {.kind = 12, .v = {128}, .marks = ""}},
      {.name = "cue marks",
       .at_limit = {.kind = 6, .v = {9, 4, 0}, .marks = "||OO"},
       .past_limit = {.kind = 6, .v = {9, 4, 0}, .marks = "||OOX"}},
  };
  for (const Case& c : cases) {
    Facts at, past;
    EXPECT_TRUE(add_row(at, c.at_limit)) << c.name;
    EXPECT_FALSE(add_row(past, c.past_limit)) << c.name;
  }
}

// A fact the table holds once is read from its first row; a second row of it is refused.
TEST(FactRows, ASecondRowOfASingleFactIsRefused) {
  const FactRow cases[] = {
      {.kind = 4, .v = {-40}, .marks = ""},
      {.kind = 7, .v = {11, 3}, .marks = ""},
      {.kind = 8, .v = {13}, .marks = ""},
      {.kind = 9, .v = {2}, .marks = ""},
  };
  for (const FactRow& row : cases) {
    Facts facts;
    EXPECT_TRUE(add_row(facts, row)) << "kind " << row.kind;
    EXPECT_FALSE(add_row(facts, row)) << "kind " << row.kind;
    EXPECT_EQ(rows_of(facts), std::vector<FactRow>{row}) << "kind " << row.kind;
  }
}

}  // namespace
}  // namespace tavorn
