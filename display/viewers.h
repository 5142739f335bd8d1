// The help and symbol viewers: a text file beside the program shown read-only in window 15 over
// the whole table area, scrolled until Esc, or a short message when the file cannot be read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "table/table.h"
#include "text/text_file.h"

namespace tavorn {

// What the status line says when a text file cannot be shown: that it is not found, not a file,
// over the size limit (`limit` bytes) or unreadable, and ", press Enter ".
std::string file_message(std::string_view file_name, TextFileProblem problem, std::size_t limit);

// Shows a text file in window 15 with `title`, or, when it cannot be shown, why in the status line
// (file_message) with a bell and a wait for a typed line. Returns with window 15 closed.
void view_file(Table& table, std::string_view title, std::string_view file_name);

// The help text TAVORN.HLP, opened with F1 from the main menu.
void show_help_file(Table& table);
// The legend of the table's symbols, TAVORN.SMB, opened with the main menu item "Symbols".
void show_symbols_file(Table& table);

}  // namespace tavorn
