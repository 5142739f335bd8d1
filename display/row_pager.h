// Rows of text shown in the window over the whole table (window 15), a page at a time: the bet
// lists, the odds of the next turn and the history of the deals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace tavorn {

// The inside of window 15, where the rows are shown.
inline constexpr int kPageRows = 13;
inline constexpr std::size_t kPageCols = 38;

// Shows `rows` in the current window and waits for a key. Rows that fit the window wait for any
// key or a click. Rows taller than the window scroll with Up, Down, PgUp, PgDn and the mouse
// wheel (and Home and End with `home_end`), the status line telling the paging keys and what
// Enter or Esc moves on to, `next`; any other key or a click moves on.
void page_rows(Console& console, const std::vector<std::string>& rows, std::string_view next,
               bool home_end = false);

// Writes `prompt` on the status line, opens window 15 with `title`, pages the rows in it, and
// closes it again.
void show_rows(Console& console, std::string_view prompt, std::string_view next,
               std::string_view title, const std::vector<std::string>& rows, bool home_end = false);

}  // namespace tavorn
