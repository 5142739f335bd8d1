// The console: numbered, overlapping, framed windows over a 25 x 80 cell screen, the keyboard,
// the bell. Every other part of the table draws and reads through it.
//
// Each window keeps its own cells (frame and inside), its cursor and the window that was current
// when it was opened. The visible screen is composed by painting the windows from the bottom of
// the stack to the top; select_window raises a window to the top and close_window drops it, so
// the windows beneath show again as they now are. The screen is composed and handed to the
// terminal once before every wait for a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/terminal.h"

namespace tavorn {

// A fatal console error: a window off the screen, a number outside 1-127, a window that does not
// exist. The table never causes one; the entry point reports it and ends the program.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Console {
 public:
  explicit Console(Terminal& terminal);

  // Draws a one-cell frame in frame_attr (0: no frame) with the title in its top edge, clears the
  // inside to screen_attr and makes the window current. A framed window is at least 3 x 3.
  void open_window(int no, std::uint8_t screen_attr, std::uint8_t frame_attr,
                   std::string_view title, int row, int col, int height, int width);
  // Makes window no current and raises it above the others.
  void select_window(int no);
  // Removes the current window; the window current when it was opened becomes current again.
  void close_window();
  // Blanks the inside of the current window and homes its cursor. With no window open it clears
  // the whole screen.
  void clear_window();
  void move_cursor(int row, int col);
  // Sets the attribute of len cells without changing their characters.
  void paint_field(int row, int col, int len, std::uint8_t attr);
  // Writes text cut or padded with blanks to len cells; the cursor does not move.
  void put_field_text(int row, int col, int len, std::string_view text);

  // Output at the cursor of the current window. '\n' starts the next line; text reaching the
  // right edge continues on the next line; the window scrolls at its bottom.
  void write(std::string_view text);
  void write_char(std::uint8_t ch);
  void write_int(long value);

  // Waits for one keystroke and gives it as the terminal gave it: a character code, or 0 and the
  // scan code of a key without one; a mouse keystroke is 0 and pc::kMouse, with its report.
  PcKey read_keystroke();
  // As read_keystroke, for the answer to a question on the screen: the screen is drawn before a
  // key is taken, even one typed ahead.
  PcKey read_answer();
  // Waits for an answer to a "press Enter" prompt: any key, or a click of either button (its
  // press and its release). A turn of the wheel is not an answer and is passed over.
  void wait_for_key();
  // Reads a line ended by Enter or a click of either button, echoed at the cursor; Backspace
  // takes back the last character. Esc and Ctrl-C end it too, and give what was typed so far.
  // Pasted text is taken as typed, its line break as Enter; everywhere else a paste is passed
  // over with the bell.
  std::string read_line();

  void sound_bell() { terminal_.bell(); }

  // --- Looking at the console (tests, the soak run, the terminal) ---

  // The screen as the windows compose it now.
  Screen compose() const;
  // One row of the composed screen, columns [col, col + len), as code page 437 bytes.
  std::string row_text(int row, int col = 0, int len = kTableCols) const;
  // The attribute of one composed cell.
  std::uint8_t attr_at(int row, int col) const;
  // Window numbers from the bottom of the stack to the top.
  std::vector<int> open_windows() const;
  bool window_exists(int no) const;
  // The number of the window that shows at a cell of the screen (frame included), 0 for none.
  int window_at(int row, int col) const;
  // The current window's number, 0 when none is open.
  int current_window() const { return current_; }
  // The current window's cursor, relative to its inside.
  int cursor_row() const;
  int cursor_col() const;
  // The size of the current window's inside, in rows and columns; a ConsoleError when no window
  // is open.
  int inside_height() const;
  int inside_width() const;

 private:
  struct Window {
    int no = 0;
    std::uint8_t screen_attr = 0;
    std::uint8_t frame_attr = 0;
    std::string title;
    int row = 0, col = 0, height = 0, width = 0;
    // The inside rectangle, relative to the screen.
    int in_row = 0, in_col = 0, in_height = 0, in_width = 0;
    std::vector<Cell> cells;  // in_height x in_width, the inside only
    int cur_row = 0, cur_col = 0;
    bool pending_wrap = false;  // the last column was just written; the next character wraps
    int opened_from = 0;        // the window current when this one was opened, 0 for none
  };

  Window& current_window_ref();
  Window* find(int no);
  const Window* find(int no) const;
  void draw_frame(Screen& screen, const Window& w) const;
  void put_char(Window& w, std::uint8_t ch);
  void new_line(Window& w);
  void present(bool question = false);
  PcKey read_key(bool question);
  std::string read_line_keys();

  Terminal& terminal_;
  std::vector<Window> stack_;  // bottom first
  Screen background_{};        // what shows where no window lies
  int current_ = 0;
  bool reading_line_ = false;  // a paste is taken as typed
  std::string pasted_;         // the characters of a paste still to be read as keys
};

}  // namespace tavorn
