// The real terminal: the table's 40 x 16 area centred on the tty the program runs on, drawn by
// the screen writer from terminfo's capabilities, and keys read raw and decoded by InputDecoder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "table/terminal.h"
#include "terminal/input_decoder.h"
#include "terminal/terminal_caps.h"

namespace tavorn {

// Opens the real terminal. Gives nothing, with a one-line reason in `error`, when standard input
// or output is not a terminal or the terminal type is unset, unknown or cannot draw the table;
// the terminal is then left untouched. `mouse`: report mouse clicks where the terminal can.
// `ascii`: draw every glyph as a printable ASCII look-alike. Otherwise, in a UTF-8 locale, the
// terminal is asked (without waiting for the answers) how wide it draws a glyph of ambiguous
// width and how wide the line-drawing set's horizontal line: both one cell, the glyphs stay
// Unicode; the first two cells, the frames are drawn from the line-drawing set and the rest in
// ASCII; both two cells, everything in ASCII. The table is then drawn again whole. While it is
// open the terminal is held as terminal_hold.h says.
std::unique_ptr<Terminal> open_real_terminal(bool mouse, bool ascii, std::string& error);

// What asks a terminal how wide it draws a glyph of ambiguous width: the glyph written at row 1,
// column 0 and the question where the cursor then stands (u7, or the ANSI one on a terminal with
// the ANSI cursor move); empty for a terminal that cannot be asked.
std::string width_probe(const TerminalCaps& caps);

// What asks how wide the terminal draws the line-drawing set's horizontal line in UTF-8: the
// line written at row 3, column 0 between the switches to the set and back, and the same
// question; empty where the frames would not be drawn from the set (the entry has no switch, or
// says the set is not there in UTF-8) or the terminal cannot be asked.
std::string line_width_probe(const TerminalCaps& caps);

// What asks whether the terminal goes back to a saved cursor more than once after a save: the
// cursor saved at row 4, column 6, moved to the top, brought back, moved to row 5, column 1,
// brought back again, and the question where it stands (row 4 where it went back twice, row 5
// where only once); empty where the terminal cannot save the cursor or be asked.
std::string restore_probe(const TerminalCaps& caps);

// Gives the terminal back as it was found, with a cleared screen, once the answer to a question
// still on its way has come (a short while at most), so that it never reaches what reads the
// terminal next. Safe to call more than once and when none is open.
void close_real_terminal();

// Whether the locale the environment names (LC_ALL, else LC_CTYPE, else LANG: the first that is
// set and not empty) has UTF-8 for its character set: "C.UTF-8", "en_US.utf8", "de_DE.UTF-8@euro",
// or "UTF-8" alone, as macOS sends it over ssh. Read off the names, so a UTF-8 locale that is not
// installed here still counts: the terminal is what the bytes go to.
bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang);

// Whether a terminal of this type reports mouse clicks when asked (terminfo names a mouse key, or
// the type is one of the xterm-compatible families).
bool reports_mouse(const TerminalCaps& caps, std::string_view type);

// What turns bracketed paste on and off on a terminal of this type: terminfo's BE and BD, or
// xterm's mode 2004 for the xterm-compatible families; nothing where the terminal has no such
// mode.
std::optional<std::pair<std::string, std::string>> paste_modes(const TerminalCaps& caps,
                                                               std::string_view type);

// The keystroke the table gets for a piece of input, with the table's top-left corner at (top,
// left) of the terminal: a key as it is; a press or release of the left or right button or a
// wheel turn as a mouse key in table cells (a release that names no button as one of the button
// none); nothing for the rest of the mouse (motion, the middle button).
std::optional<PcKey> table_key(const TerminalInput& input, int top, int left);

}  // namespace tavorn
