// The real terminal, through ncurses.
#pragma once

#include <memory>
#include <string>

#include "table/terminal.h"

namespace tavorn {

// Opens the real terminal. Gives nothing, with a one-line reason in `error`, when standard input
// or output is not a terminal or the terminal type is unknown or unusable.
std::unique_ptr<Terminal> open_curses_terminal(std::string& error);

// Gives the terminal back as it was found. Safe to call more than once and when none is open.
void restore_curses_terminal();

}  // namespace tavorn
