#include "deck/deck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_test_support.h"

namespace tavorn {
namespace {

using testing::add_pile;
using testing::cue_of;
using testing::pile_letters;
using testing::status_line;

const std::string kNewDeck = "KQJT98765432AKQJT98765432AA23456789TJQKA23456789TJQK";

class DeckTest : public ::testing::Test {
 protected:
  DeckTest() { open_table_windows(t.console); }
  TestTable t;
};

TEST_F(DeckTest, NewDeckStartsADealFromItsFixedOrder) {
  t.random.set_fallback(0.5);  // every coin 1: the riffles keep the order the deck was built in
  t.terminal.key(' ');

  EXPECT_TRUE(new_deck(t.table));

  EXPECT_EQ(pile_letters(t.facts, Pile::main), kNewDeck.substr(2));
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "QK");  // the soda, then the hock card
  EXPECT_EQ(pile_letters(t.facts, Pile::left), "");
  EXPECT_EQ(t.facts.hock_card, HockCard{13});
  EXPECT_FALSE(t.facts.top_cards.has_value());
  // The hock card is not marked; the soda's line is the one changed, so it stands last.
  std::vector<CardCue> cues = t.facts.card_cue.to_vector();
  ASSERT_EQ(cues.size(), 13u);
  EXPECT_EQ(cues.back(), (CardCue{12, 1, "\x07"}));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(cues[i], (CardCue{i < 11 ? i + 1 : 13, 0, ""}));
  // Five riffles of 53 coins each, then the wait for a key.
  EXPECT_EQ(t.random.draws(), 5u * 53u);
  EXPECT_EQ(t.terminal.keys_read(), 1u);
  EXPECT_EQ(status_line(t), padded(" Done shuffling -- press Enter ", 40));
  EXPECT_EQ(check_invariants(t.facts), "");
}

TEST_F(DeckTest, FreshDealResetsTheCueSheetAndDrawsHockThenSoda) {
  add_pile(t.facts, Pile::main, kNewDeck);
  t.facts.card_cue.add_end(CardCue{3, 4, "|OX"});
  t.facts.top_cards = TopCards{3, 3};
  t.facts.hock_card = HockCard{9};
  t.random.set_fallback(0.0);  // every coin 0: each riffle swaps the halves
  t.terminal.key(13);

  EXPECT_TRUE(fresh_deal(t.table));

  // Five swaps leave the bottom half on top: A 2 3 ... K A 2 ...
  EXPECT_EQ(t.facts.hock_card, HockCard{1});
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "2A");
  EXPECT_EQ(pile_letters(t.facts, Pile::main), kNewDeck.substr(28) + kNewDeck.substr(0, 26));
  EXPECT_FALSE(t.facts.top_cards.has_value());
  EXPECT_EQ(cue_of(t.facts, 3), (CardCue{3, 0, ""}));
  EXPECT_EQ(cue_of(t.facts, 2), (CardCue{2, 1, "\x07"}));
  EXPECT_EQ(cue_of(t.facts, 1), (CardCue{1, 0, ""}));
  EXPECT_EQ(t.facts.card_cue.size(), 13u);
  EXPECT_EQ(t.random.draws(), 5u * 27u);
  EXPECT_EQ(check_invariants(t.facts), "");
}

TEST_F(DeckTest, DrawCardMovesTheTopCardToTheFrontOfThePile) {
  add_pile(t.facts, Pile::main, "5KA");
  add_pile(t.facts, Pile::right, "Q");
  EXPECT_EQ(draw_card(t.facts, Pile::right), 5);
  EXPECT_EQ(draw_card(t.facts, Pile::left), 13);
  EXPECT_EQ(pile_letters(t.facts, Pile::main), "A");
  EXPECT_EQ(pile_letters(t.facts, Pile::right), "5Q");
  EXPECT_EQ(pile_letters(t.facts, Pile::left), "K");
}

TEST_F(DeckTest, DrawCardOnAnEmptyMainFailsAndChangesNothing) {
  add_pile(t.facts, Pile::left, "32");
  add_pile(t.facts, Pile::right, "4");
  std::vector<CardDeck> before = t.facts.card_deck.to_vector();
  EXPECT_EQ(draw_card(t.facts, Pile::left), std::nullopt);
  EXPECT_EQ(t.facts.card_deck.to_vector(), before);
}

}  // namespace
}  // namespace tavorn
