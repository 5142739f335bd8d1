/*
 * Keeps a stack of text windows over a background and turns them into one screen of character
 * cells. Opening, selecting and closing change the stack and the current window, while writing and
 * painting change only the cells held in memory. The terminal is handed a freshly composed screen
 * when a key is about to be read from it, so output becomes visible at the next read. Line input
 * is built on the same key reading, with pasted text queued and fed through as if typed.
 */
#include "table/console.h"

#include <algorithm>
#include <string>

namespace tavorn {

namespace {

// Single-line box drawing characters of code page 437.
constexpr std::uint8_t kTopLeft = 0xDA;
constexpr std::uint8_t kTopRight = 0xBF;
constexpr std::uint8_t kBottomLeft = 0xC0;
constexpr std::uint8_t kBottomRight = 0xD9;
constexpr std::uint8_t kHorizontal = 0xC4;
constexpr std::uint8_t kVertical = 0xB3;

}  // namespace

Console::Console(Terminal& terminal) : terminal_(terminal) {}

void Console::open_window(int no, std::uint8_t screen_attr, std::uint8_t frame_attr,
                          std::string_view title, int row, int col, int height, int width) {
  // Number 0 is kept out of the range because it stands for no window, both as the current window
  // and in the result of window_at.
  if (no < 1 || no > 127)
    throw ConsoleError("window number " + std::to_string(no) + " is not 1-127");
  if (find(no)) throw ConsoleError("window " + std::to_string(no) + " is already open");
  // A frame attribute of 0 means no frame. A framed window needs at least 3 rows and 3 columns so
  // that one inside cell remains, which the cursor clamping relies on.
  bool framed = frame_attr != 0;
  int min_size = framed ? 3 : 1;
  if (row < 0 || col < 0 || height < min_size || width < min_size || row + height > kScreenRows ||
      col + width > kScreenCols)
    throw ConsoleError("window " + std::to_string(no) + " at " + std::to_string(row) + "," +
                       std::to_string(col) + " size " + std::to_string(height) + "x" +
                       std::to_string(width) + " leaves the screen");
  Window w;
  w.no = no;
  w.screen_attr = screen_attr;
  w.frame_attr = frame_attr;
  w.title = std::string(title);
  w.row = row;
  w.col = col;
  w.height = height;
  w.width = width;
  // The frame takes one cell on each side: a framed window at 2,10 of size 5x20 gets an inside of
  // 3x18 starting at 3,11.
  int edge = framed ? 1 : 0;
  w.in_row = row + edge;
  w.in_col = col + edge;
  w.in_height = height - 2 * edge;
  w.in_width = width - 2 * edge;
  w.cells.assign(static_cast<std::size_t>(w.in_height * w.in_width), Cell{' ', screen_attr});
  // Must be read before the current window changes below, since closing this window uses it to go
  // back.
  w.opened_from = current_;
  stack_.push_back(std::move(w));
  current_ = no;
}

void Console::select_window(int no) {
  auto it =
      std::find_if(stack_.begin(), stack_.end(), [no](const Window& w) { return w.no == no; });
  if (it == stack_.end()) throw ConsoleError("window " + std::to_string(no) + " does not exist");
  // Moves the chosen window to the end of the stack, which is the top, and keeps the order of the
  // others: selecting 1 in 1,2,3 gives 2,3,1.
  std::rotate(it, std::next(it), stack_.end());
  current_ = no;
}

void Console::close_window() {
  auto it = std::find_if(stack_.begin(), stack_.end(),
                         [this](const Window& w) { return w.no == current_; });
  if (it == stack_.end()) throw ConsoleError("no current window to close");
  // Copied out first, because the erase destroys the window that holds it.
  int back_to = it->opened_from;
  stack_.erase(it);
  // The opener may have been closed meanwhile, or be 0; then the topmost remaining window becomes
  // current, or none. Going back to the opener does not move it in the stack.
  if (find(back_to))
    current_ = back_to;
  else
    current_ = stack_.empty() ? 0 : stack_.back().no;
}

void Console::clear_window() {
  // With no window current this clears the background, where the other output methods throw.
  if (current_ == 0) {
    for (auto& row : background_) row.fill(Cell{});
    return;
  }
  Window& w = current_window_ref();
  std::fill(w.cells.begin(), w.cells.end(), Cell{' ', w.screen_attr});
  w.cur_row = w.cur_col = 0;
  w.pending_wrap = false;
}

void Console::move_cursor(int row, int col) {
  Window& w = current_window_ref();
  w.cur_row = std::clamp(row, 0, w.in_height - 1);
  w.cur_col = std::clamp(col, 0, w.in_width - 1);
  w.pending_wrap = false;
}

// Changes colours only and leaves the characters. Parts of the field outside the window are
// clipped, and the cursor stays put.
void Console::paint_field(int row, int col, int len, std::uint8_t attr) {
  Window& w = current_window_ref();
  if (row < 0 || row >= w.in_height) return;
  for (int c = std::max(col, 0); c < std::min(col + len, w.in_width); ++c)
    w.cells[static_cast<std::size_t>(row * w.in_width + c)].attr = attr;
}

// Changes characters only and keeps each cell's colour. Short text is padded with blanks, so "ab"
// in a field of 5 also wipes three old characters. With a column of -1 the first character is
// dropped, not shifted.
void Console::put_field_text(int row, int col, int len, std::string_view text) {
  Window& w = current_window_ref();
  if (row < 0 || row >= w.in_height) return;
  for (int i = 0; i < len; ++i) {
    int c = col + i;
    if (c < 0) continue;
    if (c >= w.in_width) break;
    Cell& cell = w.cells[static_cast<std::size_t>(row * w.in_width + c)];
    cell.ch = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
}

void Console::write(std::string_view text) {
  Window& w = current_window_ref();
  for (char c : text) {
    if (c == '\n')
      new_line(w);
    else
      put_char(w, static_cast<std::uint8_t>(c));
  }
}

// Unlike write, this stores a newline byte as a character in a cell and does not break the line.
void Console::write_char(std::uint8_t ch) {
  put_char(current_window_ref(), ch);
}

void Console::write_int(long value) {
  write(std::to_string(value));
}

// Filling the last column only notes a wrap, which happens when the next character arrives. In a
// window 10 wide the tenth character leaves the cursor at column 9, and the eleventh goes to
// column 0 of the next row. Without the delay, filling the bottom right cell would scroll the
// window at once.
void Console::put_char(Window& w, std::uint8_t ch) {
  if (w.pending_wrap) new_line(w);
  Cell& cell = w.cells[static_cast<std::size_t>(w.cur_row * w.in_width + w.cur_col)];
  cell = Cell{ch, w.screen_attr};
  if (w.cur_col + 1 < w.in_width)
    ++w.cur_col;
  else
    w.pending_wrap = true;
}

void Console::new_line(Window& w) {
  // Dropping the noted wrap here means a newline after an exactly full row moves down one row, not
  // two.
  w.pending_wrap = false;
  w.cur_col = 0;
  if (w.cur_row + 1 < w.in_height) {
    ++w.cur_row;
    return;
  }
  // Scroll the inside up one row and blank the bottom row.
  auto width = static_cast<std::ptrdiff_t>(w.in_width);
  std::copy(w.cells.begin() + width, w.cells.end(), w.cells.begin());
  std::fill(w.cells.end() - width, w.cells.end(), Cell{' ', w.screen_attr});
}

PcKey Console::read_keystroke() {
  return read_key(false);
}

PcKey Console::read_answer() {
  return read_key(true);
}

PcKey Console::read_key(bool question) {
  // Queued paste characters go out one per call, ahead of the terminal and without redrawing.
  if (!pasted_.empty()) {
    const auto ch = static_cast<std::uint8_t>(pasted_.front());
    pasted_.erase(0, 1);
    return PcKey{ch, 0};
  }
  present(question);
  PcKey k = terminal_.read_key();
  // A paste acts on nothing but a line being typed, where its characters come as typed keys.
  while (k.ch == 0 && k.scan == pc::kPaste) {
    std::string text = terminal_.take_paste();
    if (reading_line_ && !text.empty()) {
      pasted_ = std::move(text);
      // The queue is now filled, so this call returns its first character at once.
      return read_key(question);
    }
    sound_bell();
    present(question);
    k = terminal_.read_key();
  }
  return k;
}

void Console::wait_for_key() {
  ClickTracker clicks;
  for (;;) {
    // Ends on any key, but mouse events end it only when the click tracker reports a click.
    const PcKey key = read_answer();
    if (key.ch != 0 || key.scan != pc::kMouse) return;
    if (clicks.feed(key.mouse)) return;
  }
}

std::string Console::read_line() {
  // The destructor resets the state on every way out, including an exception from the reading.
  struct Reading {
    Console& console;
    explicit Reading(Console& c) : console(c) { console.reading_line_ = true; }
    ~Reading() {
      console.reading_line_ = false;
      console.pasted_.clear();  // what a paste held past the end of the line
    }
  } reading(*this);
  return read_line_keys();
}

std::string Console::read_line_keys() {
  std::string line;
  ClickTracker clicks;
  for (;;) {
    const PcKey key = read_answer();
    if (key.ch == 0) {
      // A key without a character is not part of a line. A left click ends the line as Enter
      // does, a right click as Esc does; the wheel is passed over.
      if (key.scan == pc::kMouse && clicks.feed(key.mouse)) return line;
      continue;
    }
    const int ch = key.ch;
    // All three keys return what was typed so far, so the caller cannot tell Esc from Enter.
    if (ch == pc::kEnter || ch == pc::kEsc || ch == pc::kCtrlC) return line;
    Window& w = current_window_ref();
    if (ch == pc::kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // The cursor stands just after the last typed character, so it steps back before blanking.
      // This holds because typing never reaches the last column: with 20 columns and a start at
      // column 5, the line takes 14 characters, in columns 5 to 18.
      if (w.cur_col > 0) --w.cur_col;
      w.cells[static_cast<std::size_t>(w.cur_row * w.in_width + w.cur_col)] =
          Cell{' ', w.screen_attr};
      continue;
    }
    // Control characters are not text; and the line stops at the window's edge rather than
    // scrolling what the window says away.
    if (ch < 32 || ch == pc::kCtrlBackspace || w.cur_col + 1 >= w.in_width) continue;
    line.push_back(static_cast<char>(ch));
    put_char(w, static_cast<std::uint8_t>(ch));
  }
}

void Console::present(bool question) {
  int row = 0, col = 0;
  // Turns the cursor's place inside the window into a screen position; without a window it is 0,0.
  if (const Window* w = find(current_)) {
    row = w->in_row + w->cur_row;
    col = w->in_col + w->cur_col;
  }
  if (question) {
    terminal_.show_question(compose(), row, col);
  } else {
    terminal_.show(compose(), row, col);
  }
}

void Console::draw_frame(Screen& screen, const Window& w) const {
  if (w.frame_attr == 0) return;
  Cell h{kHorizontal, w.frame_attr}, v{kVertical, w.frame_attr};
  int top = w.row, bottom = w.row + w.height - 1, left = w.col, right = w.col + w.width - 1;
  for (int c = left + 1; c < right; ++c) screen[top][c] = screen[bottom][c] = h;
  for (int r = top + 1; r < bottom; ++r) screen[r][left] = screen[r][right] = v;
  screen[top][left] = Cell{kTopLeft, w.frame_attr};
  screen[top][right] = Cell{kTopRight, w.frame_attr};
  screen[bottom][left] = Cell{kBottomLeft, w.frame_attr};
  screen[bottom][right] = Cell{kBottomRight, w.frame_attr};
  // The title sits centred in the top edge, cut to fit between the corners.
  int room = w.width - 2;
  int len = std::min(static_cast<int>(w.title.size()), room);
  // For a width of 20 and a title of 5 characters, room is 18 and the title starts 7 columns right
  // of the left corner.
  int start = left + 1 + (room - len) / 2;
  for (int i = 0; i < len; ++i)
    screen[top][start + i] = Cell{static_cast<std::uint8_t>(w.title[i]), w.frame_attr};
}

Screen Console::compose() const {
  Screen screen = background_;
  // Drawn from bottom to top, so later windows cover earlier ones, blanks included.
  for (const Window& w : stack_) {
    draw_frame(screen, w);
    for (int r = 0; r < w.in_height; ++r)
      std::copy_n(w.cells.begin() + r * w.in_width, w.in_width,
                  screen[w.in_row + r].begin() + w.in_col);
  }
  return screen;
}

// The text is what is visible after overlaps, clipped at the right edge; the row and starting
// column must lie on the screen.
std::string Console::row_text(int row, int col, int len) const {
  Screen screen = compose();
  std::string out;
  for (int c = col; c < col + len && c < kScreenCols; ++c)
    out.push_back(static_cast<char>(screen[row][c].ch));
  return out;
}

std::uint8_t Console::attr_at(int row, int col) const {
  return compose()[row][col].attr;
}

std::vector<int> Console::open_windows() const {
  std::vector<int> out;
  for (const Window& w : stack_) out.push_back(w.no);
  return out;
}

int Console::window_at(int row, int col) const {
  // Searched from the top down, so the visible window wins where several overlap. The frame counts
  // as part of its window.
  for (auto w = stack_.rbegin(); w != stack_.rend(); ++w) {
    if (row >= w->row && row < w->row + w->height && col >= w->col && col < w->col + w->width)
      return w->no;
  }
  return 0;
}

bool Console::window_exists(int no) const {
  return find(no) != nullptr;
}

int Console::cursor_row() const {
  const Window* w = find(current_);
  return w ? w->cur_row : 0;
}

int Console::cursor_col() const {
  const Window* w = find(current_);
  return w ? w->cur_col : 0;
}

int Console::inside_height() const {
  const Window* w = find(current_);
  if (!w) throw ConsoleError("no current window");
  return w->in_height;
}

int Console::inside_width() const {
  const Window* w = find(current_);
  if (!w) throw ConsoleError("no current window");
  return w->in_width;
}

Console::Window& Console::current_window_ref() {
  Window* w = find(current_);
  if (!w) throw ConsoleError("no current window");
  return *w;
}

// The pointer refers to an element of the stack, so do not keep it across opening, selecting or
// closing a window.
Console::Window* Console::find(int no) {
  for (Window& w : stack_)
    if (w.no == no) return &w;
  return nullptr;
}

const Console::Window* Console::find(int no) const {
  for (const Window& w : stack_)
    if (w.no == no) return &w;
  return nullptr;
}

}  // namespace tavorn
