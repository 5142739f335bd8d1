// The table as the main loop has it, for screen tests of the table's views.
#pragma once

#include "menu/menu_windows.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/table.h"

namespace tavorn {

// The main menu's window, open beneath a player's betting as it is during the main loop.
inline void open_test_main_menu(Console& console, Facts& facts) {
  int no = next_menu_window(facts);
  console.open_window(no, menu_attribute(ColourRole::normal), menu_attribute(ColourRole::border),
                      " Menu ", 0, 0, 15, 10);
}

// A fresh deck in the main pile and a blank cue sheet.
inline void lay_test_deck(Facts& facts) {
  for (int rank = 1; rank <= 13; ++rank) {
    for (int i = 0; i < 4; ++i) facts.card_deck.add_end(CardDeck{Pile::main, rank});
    facts.card_cue.add_end(CardCue{rank, 0, ""});
  }
}

}  // namespace tavorn
