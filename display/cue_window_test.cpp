/*
 * Checks the cue sheet by comparing whole window rows, blanks included, so text in the wrong
 * column or left over fails as well. The fixture writes the deck, the cue lines and the last turn
 * straight into the facts instead of dealing, which lets each test set up just the state that
 * selects one corner text. show_table_layout then draws from those facts alone.
 */
#include "display/cue_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

using testing::add_pile;
using testing::cue_row;
using testing::fresh_cues;

class CueWindowTest : public ::testing::Test {
 protected:
  CueWindowTest() { open_table_windows(t.console); }

  // A fresh deal: hock King and soda Queen on the right pile, the rest in main.
  void fresh_deal() {
    fresh_cues(t.facts);
    add_pile(t.facts, Pile::right, "QK");
    // One card of each remaining rank is enough: the display asks only whether main holds a card.
    add_pile(t.facts, Pile::main, "JT98765432A");
    t.facts.hock_card = HockCard{13};
    set_line(12, 1, "\x07");
  }

  // The cue sheet as the deck keeps it: a rank's count and marks, and the last turn's cards.
  void set_line(int rank, int count, const std::string& marks) {
    // Removing the old line first keeps one line per rank; with two, both would be drawn at the
    // same place.
    t.facts.card_cue.remove_every([rank](const CardCue& c) { return c.rank == rank; });
    t.facts.card_cue.add_end(CardCue{rank, count, marks});
  }
  void set_last_turn(int winner, int loser) {
    t.facts.top_cards.reset();
    t.facts.top_cards = TopCards{winner, loser};
  }

  // Reads the five rows the sheet uses, top to bottom.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < 5; ++r) out.push_back(cue_row(t, r));
    return out;
  }

  TestTable t;
};

TEST_F(CueWindowTest, SodaAfterAFreshDeal) {
  fresh_deal();
  // Whatever the window said before is cleared.
  t.console.select_window(11);
  // The leading newline puts the text in a row the sheet draws on, so a missing clear would show.
  t.console.write("\n** The cards fell on the floor");

  show_table_layout(t.table);

  // The soda is the first card of the right pile, here the queen; the king behind it is the hock
  // card, which stays hidden while main has cards.
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        " A\x06      6\x06      J\x06         ",
                        " 2\x06      7\x06      Q\x06 \x07       ",
                        " 3\x06      8\x06      K\x06         ",
                        " 4\x06      9\x06                 ",
                        " 5\x06      T\x06      Soda: Q    ",
                    }));
  EXPECT_EQ(t.console.current_window(), 11);
}

TEST_F(CueWindowTest, WinnerAndLoserAfterATurn) {
  fresh_deal();
  // Plays one turn by hand: the jack leaves main for the front of the left pile and the ten for
  // the front of the right.
  t.facts.card_deck.remove_first_equal(CardDeck{Pile::main, 11});
  t.facts.card_deck.remove_first_equal(CardDeck{Pile::main, 10});
  t.facts.card_deck.add_front(CardDeck{Pile::left, 11});
  t.facts.card_deck.add_front(CardDeck{Pile::right, 10});
  set_line(11, 1, "|");
  set_line(10, 1, "O");
  set_last_turn(11, 10);

  show_table_layout(t.table);

  EXPECT_EQ(rows(), (std::vector<std::string>{
                        " A\x06      6\x06      J\x06 |       ",
                        " 2\x06      7\x06      Q\x06 \x07       ",
                        " 3\x06      8\x06      K\x06         ",
                        " 4\x06      9\x06      Winner: J  ",
                        " 5\x06      T\x06 O    Loser:  T  ",
                    }));
}

// A winner and loser of equal rank share one line, so the row that would hold "Winner:" must stay
// blank.
TEST_F(CueWindowTest, SplitWritesOnlyTheLastRow) {
  fresh_deal();
  set_line(5, 2, "X");
  set_last_turn(5, 5);
  show_table_layout(t.table);
  EXPECT_EQ(cue_row(t, 3), " 4\x06      9\x06                 ");
  EXPECT_EQ(cue_row(t, 4), " 5\x06 X    T\x06      Split: 5   ");
}

// The right pile still starts with a queen, so "Soda: Q" would apply too; the hock is tested first
// and wins.
TEST_F(CueWindowTest, HockOnceMainIsUsedUpEvenWithCardsOnTheRight) {
  fresh_cues(t.facts);
  t.facts.card_cue.remove_every([](const CardCue& c) { return c.rank == 13; });
  t.facts.card_cue.add_end(CardCue{13, 4, "O|O\xC4"});
  add_pile(t.facts, Pile::right, "QK");
  add_pile(t.facts, Pile::left, "J");
  t.facts.hock_card = HockCard{13};

  show_table_layout(t.table);

  EXPECT_EQ(cue_row(t, 2), " 3\x06      8\x06      K\x06 O|O\xC4    ");
  // Column 17 is where the corner text starts, just past the first two rank columns.
  EXPECT_EQ(cue_row(t, 3).substr(17), std::string(11, ' '));
  EXPECT_EQ(cue_row(t, 4).substr(17), "Hock: K    ");
}

TEST_F(CueWindowTest, CornerStaysBlankWhenNothingApplies) {
  fresh_cues(t.facts);
  add_pile(t.facts, Pile::main, "A2");
  // A known hock card is not enough: main still has cards, the right pile is empty and no turn is
  // recorded.
  t.facts.hock_card = HockCard{4};
  show_table_layout(t.table);
  EXPECT_EQ(cue_row(t, 3).substr(12), std::string(16, ' '));
  EXPECT_EQ(cue_row(t, 4).substr(12), std::string(16, ' '));
}

TEST_F(CueWindowTest, RankWithoutACueLineGetsNoLine) {
  fresh_cues(t.facts);
  t.facts.card_cue.remove_every([](const CardCue& c) { return c.rank == 7; });
  show_table_layout(t.table);
  // The gap keeps its width, so the queen stays in her column.
  EXPECT_EQ(cue_row(t, 1), " 2\x06              Q\x06         ");
}

}  // namespace
}  // namespace tavorn
