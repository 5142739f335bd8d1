#include "deck/deck.h"

#include <string>

#include "deck/cue.h"
#include "deck/shuffle.h"

namespace tavorn {

namespace {

constexpr int kRiffles = 5;

void build_new_deck(Facts& facts) {
  facts.card_deck.clear();
  // Two runs Ace to King added at the end, then two added at the front: from the top the deck
  // reads K..A, K..A, A..K, A..K.
  for (int pass = 0; pass < 2; ++pass)
    for (const CardRank& r : each_rank()) facts.card_deck.add_end(CardDeck{Pile::main, r.value});
  for (int pass = 0; pass < 2; ++pass)
    for (const CardRank& r : each_rank()) facts.card_deck.add_front(CardDeck{Pile::main, r.value});
}

void shuffle(Table& table) {
  show_status(table.console, kShufflingText);
  for (int i = 0; i < kRiffles; ++i) riffle_with_marks(table);
  show_status(table.console, kDoneShufflingText);
  table.console.wait_for_key();
}

}  // namespace

// The marks are ':' for the split and '.' for the merge. The status line shows them at the next
// wait for a key, so they are written before the cards move.
void riffle_with_marks(Table& table) {
  append_status(table.console, ":.");
  riffle_deck(table.facts, table.random);
}

bool fresh_deal(Table& table) {
  Facts& facts = table.facts;
  facts.take_back.clear();
  facts.top_cards.reset();
  facts.hock_card.reset();
  facts.card_cue.clear();
  for (const CardRank& r : each_rank()) facts.card_cue.add_end(CardCue{r.value, 0, ""});
  shuffle(table);
  std::optional<int> hock = draw_card(facts, Pile::right);
  if (!hock) return false;
  facts.hock_card = HockCard{*hock};
  std::optional<int> soda = draw_card(facts, Pile::right);
  if (!soda) return false;
  set_cue(table, 0, *soda);
  return true;
}

bool new_deck(Table& table) {
  build_new_deck(table.facts);
  return fresh_deal(table);
}

std::optional<int> draw_card(Facts& facts, Pile pile) {
  const CardDeck* top =
      facts.card_deck.first([](const CardDeck& c) { return c.pile == Pile::main; });
  if (top == nullptr) return std::nullopt;
  CardDeck card = *top;
  facts.card_deck.remove_first_equal(card);
  facts.card_deck.add_front(CardDeck{pile, card.card});
  return card.card;
}

}  // namespace tavorn
