// Helpers for the deck and cue sheet tests: piles and cue lines read back as text, and facts
// printed readably when a test fails.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/run_table.h"
#include "table/facts.h"
#include "tests/support/test_support.h"

namespace tavorn {

// Readable failure messages for the facts the deck tests compare.
inline void PrintTo(const CardCue& c, std::ostream* os) {
  *os << "card_cue(" << c.rank << ", " << c.count << ", \"";
  for (unsigned char m : c.marks) {
    if (m >= 0x20 && m < 0x7F)
      *os << m;
    else
      *os << "\\x" << std::hex << static_cast<int>(m) << std::dec;
  }
  *os << "\")";
}
inline void PrintTo(const CardDeck& c, std::ostream* os) {
  *os << "card_deck(" << static_cast<int>(c.pile) << ", " << c.card << ")";
}
inline void PrintTo(const TopCards& t, std::ostream* os) {
  *os << "top_cards(" << t.winner << ", " << t.loser << ")";
}
inline void PrintTo(const HockCard& h, std::ostream* os) {
  *os << "hock_card(" << h.rank << ")";
}

}  // namespace tavorn

namespace tavorn::testing {

// One row of the inside of the cue sheet window (rows 0-4, 28 columns).
inline std::string cue_row(const TestTable& t, int row) {
  return t.row(9 + row, 11, 28);
}

// The status line, window 14.
inline std::string status_line(const TestTable& t) {
  return t.row(15);
}

inline char letter_of(int rank) {
  const CardRank* r = rank_by_value(rank);
  return r ? r->letter : '?';
}

// The cards of one pile, top first, as rank letters.
inline std::string pile_letters(const Facts& facts, Pile pile) {
  std::string out;
  for (const CardDeck& c : facts.card_deck.to_vector())
    if (c.pile == pile) out += letter_of(c.card);
  return out;
}

// Puts the cards named by letters into a pile, top first, after what it holds.
inline void add_pile(Facts& facts, Pile pile, const std::string& letters) {
  for (char l : letters)
    for (const CardRank& r : each_rank())
      if (r.letter == l) facts.card_deck.add_end(CardDeck{pile, r.value});
}

// The thirteen cue lines of a fresh deal.
inline void fresh_cues(Facts& facts) {
  facts.card_cue.clear();
  for (const CardRank& r : each_rank()) facts.card_cue.add_end(CardCue{r.value, 0, ""});
}

inline CardCue cue_of(const Facts& facts, int rank) {
  const CardCue* c = facts.card_cue.first([rank](const CardCue& f) { return f.rank == rank; });
  return c ? *c : CardCue{rank, -1, "<none>"};
}

}  // namespace tavorn::testing
