#include "table/terminal/cell_style.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

TEST(CellStyle, PcColoursInTheTerminalsOrder) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(terminal_colour(pc), expected[pc]) << pc;
}

TEST(CellStyle, AttributesInEachColourMode) {
  struct Case {
    int attr;
    ColourMode mode;
    CellStyle style;
  };
  const Case cases[] = {
      {15, ColourMode::sixteen, {15, 0, false, false}},  // bright white on black
      {15, ColourMode::eight, {7, 0, true, false}},
      {15, ColourMode::none, {-1, -1, true, false}},
      {7, ColourMode::sixteen, {7, 0, false, false}},  // grey on black
      {7, ColourMode::none, {-1, -1, false, false}},
      {112, ColourMode::sixteen, {0, 7, false, false}},  // black on grey, the menu bar
      {112, ColourMode::eight, {0, 7, false, false}},
      {112, ColourMode::none, {-1, -1, false, true}},
      {0x1E, ColourMode::sixteen, {11, 4, false, false}},  // yellow on blue
      {0x1E, ColourMode::none, {-1, -1, true, true}},
      {0xF0, ColourMode::sixteen, {0, 7, false, false}},  // the blink bit is not drawn
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_style(static_cast<std::uint8_t>(c.attr), c.mode), c.style)
        << "attr " << c.attr << " mode " << static_cast<int>(c.mode);
  }
}

}  // namespace
}  // namespace tavorn
