// The bookkeeping behind the pop-up menus: window numbers of the open menus, the colours of the
// menu roles, and the item each named menu last gave.
#pragma once

#include <cstdint>

#include "table/facts.h"
#include "table/table.h"

namespace tavorn {

enum class ColourRole : std::uint8_t { normal, select, border };

// Takes the number for a new menu window (100, then one above the newest) and records it.
int next_menu_window(Facts& facts);
// Closes the newest menu window and forgets it; does nothing when none is open.
void close_menu_window(Table& table);
std::uint8_t menu_attribute(ColourRole role);
// The remembered 0-based item index of a menu, 0 when it has none.
int recall_choice(const Facts& facts, MenuName menu);
// Records the index picked in a menu; an index below 0 (Esc) is ignored.
void remember_choice(Facts& facts, MenuName menu, int index);

}  // namespace tavorn
