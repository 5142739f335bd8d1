// The help and symbol viewers: a text file beside the program shown read-only in window 15 over
// the whole table area, scrolled until Esc, or a short message when the file cannot be read.
#pragma once

#include <string_view>

#include "table/table.h"

namespace tavorn {

// Shows a text file in window 15 with `title`, or, when it cannot be read, `message` in the
// status line with a bell and a wait for a typed line. Returns with window 15 closed.
void view_file(Table& table, std::string_view title, std::string_view file_name,
               std::string_view message);

// The help text TAVORN.HLP, opened with F1 from the main menu.
void show_help_file(Table& table);
// The legend of the table's symbols, TAVORN.SMB, opened with the main menu item "Symbols".
void show_symbols_file(Table& table);

}  // namespace tavorn
