#include "deck/cue.h"

#include <string>

namespace tavorn {

namespace {

const CardCue* cue_of(const Facts& facts, int rank) {
  return facts.card_cue.first([rank](const CardCue& c) { return c.rank == rank; });
}

// Replaces a rank's cue line by the one `change` makes of it, the new fact going to the end.
// False, changing nothing, when the rank has no cue line.
template <class Change>
bool replace_cue(Facts& facts, int rank, Change change) {
  const CardCue* found = cue_of(facts, rank);
  if (found == nullptr) return false;
  CardCue old = *found;
  CardCue next = change(old);
  facts.card_cue.remove_first_equal(old);
  facts.card_cue.add_end(std::move(next));
  return true;
}

bool record_hock(Facts& facts, int hock) {
  return replace_cue(facts, hock, [](const CardCue& c) {
    return CardCue{c.rank, c.count + 1, c.marks + kHockMark};
  });
}

bool record_soda(Facts& facts, int soda) {
  return replace_cue(facts, soda, [](const CardCue& c) {
    return CardCue{c.rank, 1, std::string(1, kSodaMark)};
  });
}

bool record_split(Facts& facts, int rank) {
  if (!replace_cue(facts, rank, [](const CardCue& c) {
        return CardCue{c.rank, c.count + 2, c.marks + kSplitMark};
      }))
    return false;
  facts.top_cards = TopCards{rank, rank};
  return true;
}

bool record_turn(Facts& facts, int winner, int loser) {
  const CardCue* w = cue_of(facts, winner);
  if (w == nullptr) return false;
  CardCue won = *w;
  const CardCue* l = cue_of(facts, loser);
  if (l == nullptr) return false;
  CardCue lost = *l;
  facts.card_cue.remove_first_equal(won);
  facts.card_cue.remove_first_equal(lost);
  facts.card_cue.add_end(CardCue{won.rank, won.count + 1, won.marks + kWinnerMark});
  facts.card_cue.add_end(CardCue{lost.rank, lost.count + 1, lost.marks + kLoserMark});
  facts.top_cards = TopCards{winner, loser};
  return true;
}

}  // namespace

bool set_cue(Facts& facts, int winner, int loser) {
  facts.top_cards.reset();
  // Tried in order; each looks up before it removes, so one that fails has changed nothing.
  if (loser == 0 && record_hock(facts, winner)) return true;
  if (winner == 0 && record_soda(facts, loser)) return true;
  if (winner == loser && record_split(facts, winner)) return true;
  return record_turn(facts, winner, loser);
}

void set_cue(Table& table, int winner, int loser) {
  if (set_cue(table.facts, winner, loser)) return;
  show_status(table.console, kCueErrorText);
  table.console.wait_for_key();
}

}  // namespace tavorn
