/*
 * Splits a PC attribute byte into two colours, renumbers them for the terminal and shows
 * brightness as the mode allows.
 */
#include "table/terminal/cell_style.h"

namespace tavorn {

int terminal_colour(int pc_colour) {
  constexpr int kTerminalOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask drops the bright bit, keeping the index inside the table: 14 becomes 6, giving 3.
  return kTerminalOrder[pc_colour & 7];
}

CellStyle cell_style(std::uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool bright = fg >= 8;
  CellStyle style;
  switch (mode) {
    case ColourMode::none:
      style.bold = bright;
      style.reverse = bg != 0;
      break;
    case ColourMode::eight:
      style.fg = terminal_colour(fg);
      style.bg = terminal_colour(bg);
      style.bold = bright;
      break;
    case ColourMode::sixteen:
      // Adds back the brightness the mask dropped: 14 gives 3 + 8 = 11.
      style.fg = terminal_colour(fg) + (bright ? 8 : 0);
      style.bg = terminal_colour(bg);
      break;
  }
  return style;
}

}  // namespace tavorn
