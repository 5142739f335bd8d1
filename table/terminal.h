// The outside world as the console sees it: a place to show a composed screen, a source of
// keystrokes and a bell. Abstract so that tests can script the keyboard and read the frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

// A press or a release of a mouse button, or a turn of the wheel, in cells of the table: rows
// 0-15 and columns 0-39 lie on the table, and a report from beside it has a row or column outside
// that range. A release from a terminal that does not say which button was let go has the button
// none.
struct MouseEvent {
  enum class Button : std::uint8_t { none, left, right, wheel_up, wheel_down };
  Button button = Button::none;
  int row = 0;
  int col = 0;
  bool release = false;  // the button was let go; the wheel only ever presses
  bool operator==(const MouseEvent&) const = default;
};

// A click as toolkits take it: a press of the left or right button, then its release, which is
// where the click acts. Every wait for keys keeps its own, so that a press made on one screen is
// never completed by a release on the next.
class ClickTracker {
 public:
  // Takes one mouse event. Gives the press that a release completes, for the caller to judge
  // whether the release lies over what was pressed; gives nothing for a press (only noted), a
  // turn of the wheel and a release without its press.
  std::optional<MouseEvent> feed(const MouseEvent& e) {
    using Button = MouseEvent::Button;
    if (e.release) {
      const std::optional<MouseEvent> press = pressed_;
      pressed_.reset();
      if (press && (e.button == Button::none || e.button == press->button)) return press;
      return std::nullopt;
    }
    if (e.button == Button::left || e.button == Button::right) pressed_ = e;
    return std::nullopt;
  }

 private:
  std::optional<MouseEvent> pressed_;
};

// A keystroke as a PC keyboard gives it: a character code, or 0 and a scan code. A mouse report
// comes as 0 and pc::kMouse, with the report in `mouse`.
struct PcKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  MouseEvent mouse{};
  bool operator==(const PcKey&) const = default;
};

// The codes of the PC keyboard that the table names: character codes of the control keys, and
// the scan codes of the keys without a character.
namespace pc {
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlL = 12;  // the real terminal redraws on it
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kCtrlBackspace = 127;

inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1-F10 are 84-93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl-F1-F10 are 94-103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt-F1-F10 are 104-113
inline constexpr std::uint8_t kAltF10 = 113;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPgUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPgDn = 161;
// Not PC scan codes: a mouse report, a paste (the terminal marked the text as pasted; its
// characters come from Terminal::take_paste), and a keystroke no PC key stands for (a character
// outside code page 437, a byte that does not decode, an escape sequence the table does not know).
inline constexpr std::uint8_t kMouse = 0xF0;
inline constexpr std::uint8_t kPaste = 0xF1;
inline constexpr std::uint8_t kUnknown = 0xFF;
}  // namespace pc

// Thrown by Terminal::read_key when no keystroke will ever come (the script is used up, or the
// terminal went away). The table does not catch it; the entry point or the test does.
struct InputEnded {};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the composed screen with the cursor at (row, col). Called once before every wait for a
  // key, so the terminal is brought up to date exactly when the user can look at it.
  // A terminal may put a frame off while keys are already waiting, and draw only the newest
  // screen once they are taken: the last one is always drawn before the wait for a key.
  virtual void show(const Screen& screen, int cursor_row, int cursor_col) = 0;
  // Shows a screen that asks the user something (a question, a "press Enter"): drawn before any
  // key is taken as its answer, whatever is waiting.
  virtual void show_question(const Screen& screen, int cursor_row, int cursor_col) {
    show(screen, cursor_row, cursor_col);
  }
  // Waits for the next keystroke. Throws InputEnded when there is none to wait for.
  virtual PcKey read_key() = 0;
  virtual void bell() = 0;
  // The characters of the paste that the last PcKey{0, pc::kPaste} stood for, as typed keys give
  // them (code page 437 codes; a line break is Enter, 13), at most a few thousand of them.
  virtual std::string take_paste() { return {}; }
};

}  // namespace tavorn
