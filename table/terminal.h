// The outside world as the console sees it: a place to show a composed screen, a source of
// keystrokes and a bell. Abstract so that tests can script the keyboard and read the frames.
#pragma once

#include <array>
#include <cstdint>

namespace tavorn {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// The table itself lies in rows 0-15 and columns 0-39 of the screen.
constexpr int kTableRows = 16;
constexpr int kTableCols = 40;

// One character cell: a code page 437 byte and a PC text attribute byte
// (foreground in the low four bits, background in the next three).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

using Screen = std::array<std::array<Cell, kScreenCols>, kScreenRows>;

// A keystroke as a PC keyboard gives it: a character code, or 0 and a scan code.
struct PcKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

// Thrown by Terminal::read_key when no keystroke will ever come (the script is used up, or the
// terminal went away). The table does not catch it; the entry point or the test does.
struct InputEnded {};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the composed screen with the cursor at (row, col). Called once before every wait for a
  // key, so the terminal is brought up to date exactly when the user can look at it.
  virtual void show(const Screen& screen, int cursor_row, int cursor_col) = 0;
  // Waits for the next keystroke. Throws InputEnded when there is none to wait for.
  virtual PcKey read_key() = 0;
  virtual void bell() = 0;
};

}  // namespace tavorn
