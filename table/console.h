// The console: numbered, overlapping, framed windows over a 25 x 80 cell screen, the keyboard,
// the bell and text files. Every other part of the table draws and reads through it.
//
// Each window keeps its own cells (frame and inside), its cursor and the window that was current
// when it was opened. The visible screen is composed by painting the windows from the bottom of
// the stack to the top; select_window raises a window to the top and close_window drops it, so
// the windows beneath show again as they now are. The screen is composed and handed to the
// terminal once before every wait for a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/terminal.h"

namespace tavorn {

// A fatal console error: a window off the screen, a number outside 1-127, a window that does not
// exist. The table never causes one; the entry point reports it and ends the program.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a text shown by the table may take in memory, the text and the viewer's index of its rows
// together: a hundred times the largest help text, and small beside any machine's memory.
inline constexpr std::size_t kTextBudget = std::size_t{64} << 20;

// The largest text, in bytes, that fits in `budget` together with the viewer's index of its rows.
std::size_t largest_text(std::size_t budget);

// Why a text file could not be loaded: there is no such file; it is no regular file (a directory,
// a FIFO, a device); it is larger than the table holds; or it exists and reading it failed (no
// permission, a symbolic link loop, an I/O error).
enum class TextFileProblem { missing, not_a_file, too_large, unreadable };

// Where the table's texts are looked for when they are not in the current directory, in order:
// the data directory the program was installed with, the program's own directory (a build tree)
// and the share/tavorn directory beside it (a copy installed under another prefix). Each
// directory once, in the form the console opens it.
std::vector<std::string> default_text_directories();

// A text file held open for the viewer, read in pieces as it is shown: what it holds is never
// in memory all at once, whatever its size.
class TextFile {
 public:
  explicit TextFile(int fd) : fd_(fd) {}
  TextFile(TextFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TextFile& operator=(TextFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~TextFile();
  // Reads up to `len` bytes from `offset` into `into`; gives how many were read, fewer than
  // `len` only at the end of the file (or where it can no longer be read).
  std::size_t read(std::size_t offset, char* into, std::size_t len) const;
  // The size the file system gives the file now, 0 when it cannot tell: only a hint of where it
  // ends (a file may grow, a file under /proc says 0).
  std::size_t size() const;

 private:
  int fd_ = -1;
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

  // Waits for one keystroke and gives its character code; a key without one gives 0, and the
  // next call gives the key's scan code. A mouse keystroke gives 0 and then pc::kMouse, and
  // last_mouse() tells which button and where.
  int read_key_char();
  // As read_key_char, for the answer to a question on the screen: the screen is drawn before a
  // key is taken, even one typed ahead.
  int read_answer_char();
  // The mouse keystroke read last, kept until the next one arrives.
  MouseEvent last_mouse() const { return last_mouse_; }
  // Waits for an answer to a "press Enter" prompt and takes all of it: any key, or a click of
  // either button (its press and its release); a key without a character leaves no scan code
  // behind to be read as a keystroke of its own. A turn of the wheel is not an answer and is
  // passed over.
  void wait_for_key();
  // Reads a line ended by Enter or a click of either button, echoed at the cursor; Backspace
  // takes back the last character. Esc and Ctrl-C end it too, and give what was typed so far.
  // Pasted text is taken as typed, its line break as Enter; everywhere else a paste is passed
  // over with the bell.
  std::string read_line();

  // The whole content of a text file, or nothing when it cannot be read or is larger than
  // largest_text() of the text budget. A bare name is looked for in the current directory first,
  // then in the directories the table's texts live in.
  // When it gives nothing, `problem` (if given) tells why.
  std::optional<std::string> load_text_file(std::string_view name,
                                            TextFileProblem* problem = nullptr);
  // A text file opened for view_text, looked for as load_text_file looks; of any size. Nothing
  // when it cannot be read, and then `problem` (if given) tells why.
  std::optional<TextFile> open_text_file(std::string_view name, TextFileProblem* problem = nullptr);
  // The size of the largest text load_text_file gives, in bytes.
  std::size_t text_limit() const { return largest_text(text_budget_); }
  // Shows text in the current window, scrolled with Up and Down (and PgUp, PgDn, Home, End) and
  // three rows a turn of the wheel; returns when Esc, Ctrl-C or `q` is pressed or the right
  // button clicked.
  void view_text(std::string_view text);
  // The same for a file opened with open_text_file, read as far as the rows shown need: the first
  // page after the first piece of the file, the rest as it is scrolled to (End reads the last page
  // back from the end, and the rows above it as they are scrolled to).
  // The screens are those view_text gives for the file's whole text.
  void view_text(const TextFile& file);
  // Where a view showing `page` of its `rows` rows from row `top` stands after the scan code
  // `scan` just read: Up and Down move a row, PgUp and PgDn a page, the mouse wheel three rows,
  // never past either end. Nothing for a key that does not scroll.
  std::optional<std::size_t> scroll_step(int scan, std::size_t top, std::size_t page,
                                         std::size_t rows) const;
  // Where a bare name is looked for after the current directory, in order; by default
  // default_text_directories(). A test sets its own (an empty list: the current directory only).
  void set_text_directories(std::vector<std::string> dirs) { text_dirs_ = std::move(dirs); }
  // The memory a text file may take (kTextBudget unless a test sets a smaller one).
  void set_text_budget(std::size_t bytes) { text_budget_ = bytes; }
  // The size of the pieces a TextFile is read in (64 KiB unless a test sets a smaller one).
  void set_text_piece(std::size_t bytes) { text_piece_ = bytes; }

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
  int read_char(bool question);
  std::string read_line_keys();

  Terminal& terminal_;
  std::vector<Window> stack_;  // bottom first
  Screen background_{};        // what shows where no window lies
  int current_ = 0;
  std::optional<int> pending_scan_;
  bool reading_line_ = false;  // a paste is taken as typed
  std::string pasted_;         // the characters of a paste still to be read as keys
  MouseEvent last_mouse_{};
  std::optional<std::vector<std::string>> text_dirs_;  // unset: the default directories
  std::size_t text_budget_ = kTextBudget;
  std::size_t text_piece_ = std::size_t{64} << 10;
};

}  // namespace tavorn
