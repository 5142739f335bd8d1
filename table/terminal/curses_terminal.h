// The real terminal, through ncurses: the table's 40 x 16 area centred in the terminal, code page
// 437 drawn as Unicode in a UTF-8 locale and as line-drawing and ASCII look-alikes otherwise, PC
// attributes as colours (bold and reverse video without them), terminal keys as PC codes.
#pragma once

#include <memory>
#include <string>

#include "table/terminal.h"

namespace tavorn {

// Opens the real terminal. Gives nothing, with a one-line reason in `error`, when standard input
// or output is not a terminal or the terminal type is unset, unknown or too weak to draw the
// table; the terminal is then left untouched. While it is open, SIGTERM, SIGHUP, SIGQUIT and
// SIGINT give the terminal back and end the program with 128 + the signal, and a crash gives it
// back before the crash goes on.
std::unique_ptr<Terminal> open_curses_terminal(std::string& error);

// Gives the terminal back as it was found. Safe to call more than once and when none is open.
void restore_curses_terminal();

}  // namespace tavorn
