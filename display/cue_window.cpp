#include "display/cue_window.h"

#include <cstdint>
#include <optional>
#include <string>

#include "display/glyphs.h"

namespace tavorn {

namespace {

// Where the corner's lines start inside the window.
constexpr int kCornerCol = 17;
constexpr int kTurnRow = 3;
constexpr int kLastRow = 4;

// Writes `label` and the rank's letter at (row, kCornerCol); false, writing nothing, when the rank
// is not in the rank table.
bool write_corner(Console& console, int row, const char* label, int rank) {
  const CardRank* r = rank_by_value(rank);
  if (r == nullptr) return false;
  console.move_cursor(row, kCornerCol);
  console.write(label);
  console.write_char(static_cast<std::uint8_t>(r->letter));
  return true;
}

void write_cue_lines(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  for (const CardRank& r : each_rank()) {
    facts.card_cue.each([&r](const CardCue& c) { return c.rank == r.value; },
                        [&](const CardCue& c) {
                          console.move_cursor(r.grid_row, r.grid_col);
                          console.write_char(static_cast<std::uint8_t>(r.letter));
                          console.write_char(kSpade);
                          console.write_char(' ');
                          // Marks are code page 437 bytes; written one by one so that none
                          // is taken for a control character.
                          for (char m : c.marks) console.write_char(static_cast<std::uint8_t>(m));
                        });
  }
}

// The corner: the first alternative that applies is shown.
void write_corner_lines(Table& table) {
  Console& console = table.console;
  const Facts& facts = table.facts;
  const std::optional<TopCards>& top = facts.top_cards;
  const bool main_has_card = pile_has_card(facts, Pile::main);
  const std::optional<HockCard>& hock = facts.hock_card;
  const CardDeck* soda =
      facts.card_deck.first([](const CardDeck& c) { return c.pile == Pile::right; });

  if (!top && !main_has_card && hock && write_corner(console, kLastRow, "Hock: ", hock->rank))
    return;
  if (!top && soda != nullptr && write_corner(console, kLastRow, "Soda: ", soda->card)) return;
  if (top && top->winner == top->loser && write_corner(console, kLastRow, "Split: ", top->winner))
    return;
  if (top && rank_by_value(top->winner) != nullptr && rank_by_value(top->loser) != nullptr) {
    write_corner(console, kTurnRow, "Winner: ", top->winner);
    write_corner(console, kLastRow, "Loser:  ", top->loser);
  }
}

}  // namespace

void show_table_layout(Table& table) {
  table.console.select_window(kCueWindow);
  table.console.clear_window();
  write_cue_lines(table);
  write_corner_lines(table);
}

}  // namespace tavorn
