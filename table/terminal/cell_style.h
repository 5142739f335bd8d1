// How a PC text attribute byte looks on a terminal: colours in the terminal's numbering, and
// bold or reverse video where colours are missing.
#pragma once

#include <cstdint>

namespace tavorn {

enum class ColourMode {
  none,     // no colours, or the user asked for none: bold and reverse video only
  eight,    // eight colours: a bright foreground is drawn bold
  sixteen,  // sixteen or more: a bright foreground is colour 8-15
};

struct CellStyle {
  int fg = -1;  // terminal colour numbers; -1 in ColourMode::none
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The terminal's number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white)
// of a PC colour (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey).
int terminal_colour(int pc_colour);

// The foreground is the low four bits of attr, the background the next three; the top bit
// (blink) is not drawn. Without colours any background but black becomes reverse video, so a
// highlight such as black on grey stays visible, and a bright foreground becomes bold.
CellStyle cell_style(std::uint8_t attr, ColourMode mode);

}  // namespace tavorn
