#include "terminal/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "terminal/cp437.h"

namespace tavorn {
namespace {

// The VT100 character of each glyph of the line-drawing set, as acsc names them.
char vt100_char(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::none:
      return 0;
    case LineGlyph::hline:
      return 'q';
    case LineGlyph::vline:
      return 'x';
    case LineGlyph::ulcorner:
      return 'l';
    case LineGlyph::urcorner:
      return 'k';
    case LineGlyph::llcorner:
      return 'm';
    case LineGlyph::lrcorner:
      return 'j';
    case LineGlyph::ltee:
      return 't';
    case LineGlyph::rtee:
      return 'u';
    case LineGlyph::ttee:
      return 'w';
    case LineGlyph::btee:
      return 'v';
    case LineGlyph::plus:
      return 'n';
  }
  return 0;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

// The most runs of changed cells whose shortest order a frame searches for: the search weighs
// every subset of them (2^10 x 10 x 10 steps).
constexpr int kMostSearched = 10;

// The most runs a frame puts in order by the nearest each time (n x n steps weighed).
constexpr int kMostSorted = 200;

// More than any way to a cell costs.
constexpr int kFar = 1 << 20;

}  // namespace

ScreenWriter::ScreenWriter(const TerminalCaps& caps, bool utf8, ColourMode colours)
    : caps_(caps),
      planner_(caps),
      marks_highlight_(colours == ColourMode::none && caps.rev.empty() && caps.bold.empty()),
      styles_(caps) {
  for (int attr = 0; attr < 256; ++attr) {
    style_of_[static_cast<std::size_t>(attr)] =
        cell_style(static_cast<std::uint8_t>(attr), colours);
  }
  set_glyphs(utf8 ? Glyphs::unicode : Glyphs::line_drawing);
}

void ScreenWriter::set_glyphs(Glyphs glyphs) {
  glyphs_ = glyphs;
  forget();
  // In UTF-8 only a set that is switched to, and switched to by the terminal itself, draws
  // single bytes; a byte above ASCII there would be half of a character.
  const bool in_utf8 = glyphs == Glyphs::one_cell;
  line_set_ =
      glyphs == Glyphs::line_drawing || (in_utf8 && !caps_.smacs.empty() && !caps_.acs_not_in_utf8);
  acs_map_.fill(0);
  if (!line_set_) return;
  const std::string& acsc = caps_.acsc;
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto from = static_cast<unsigned char>(acsc[i]);
    const auto to = static_cast<unsigned char>(acsc[i + 1]);
    if (in_utf8 && (to < 0x20 || to > 0x7E)) continue;
    if (from < acs_map_.size()) acs_map_[from] = static_cast<char>(to);
  }
}

const Screen& ScreenWriter::with_marks(const Screen& screen) {
  for (int r = 0; r < kTableRows; ++r) {
    std::copy_n(screen[r].begin(), kTableCols, marked_[r].begin());
    auto reversed = [&](int c) { return style_of_[screen[r][c].attr].reverse; };
    for (int c = 0; c < kTableCols; ++c) {
      if (!reversed(c)) continue;
      if (c > 0 && !reversed(c - 1)) marked_[r][c - 1].ch = '>';
      if (c + 1 < kTableCols && !reversed(c + 1)) marked_[r][c + 1].ch = '<';
    }
  }
  return marked_;
}

std::string ScreenWriter::frame(const Screen& given, int cursor_row, int cursor_col, int rows,
                                int cols) {
  const Screen& screen = marks_highlight_ ? with_marks(given) : given;
  cursor_row_ = std::clamp(cursor_row, 0, kTableRows - 1);
  cursor_col_ = std::clamp(cursor_col, 0, kTableCols - 1);
  has_frame_ = true;
  const bool fits = table_place(rows, cols).has_value();
  const bool whole = !fits || !drawn_ || rows != rows_ || cols != cols_;
  if (whole) {
    for (int r = 0; r < kTableRows; ++r) {
      std::copy_n(screen[r].begin(), kTableCols, table_[r].begin());
    }
    if (!fits && notice_ && rows == rows_ && cols == cols_) return {};
    return draw(rows, cols);
  }
  find_runs(screen);
  if (runs_.empty()) {
    std::string out;
    move_to(out, top_ + cursor_row_, left_ + cursor_col_, true);
    show_cursor(out, true);
    return out;
  }
  // Orders of the runs are tried, each with and without the cursor's place saved first for the
  // way back, and the shortest kept; the first tried wins a tie. On a terminal not known to go
  // back to a place more than once, each is tried with the saved place spent by a way back there
  // before the last move and, where a place can be saved, with it saved again there: which costs
  // less depends on how often the frame goes back.
  const bool can_save = !caps_.sc.empty() && !caps_.rc.empty() && cursor_.has_value();
  const State before = state();
  Tried best{std::string(), before, false};
  rearm_ = false;
  try_orders(screen, can_save, before, best);
  if (!restores_many_ && (can_save || saved_)) {
    rearm_ = true;
    try_orders(screen, can_save, before, best);
    rearm_ = false;
  }
  set_state(best.after);
  return std::move(best.out);
}

void ScreenWriter::find_runs(const Screen& screen) {
  // The changed cells as runs of one colour along a row, top to bottom and left to right; most
  // keys change a row or two, and a row that is as drawn is passed over whole.
  runs_.clear();
  for (int r = 0; r < kTableRows; ++r) {
    if (std::memcmp(screen[r].data(), table_[r].data(), kTableCols * sizeof(Cell)) == 0) continue;
    for (int c = 0; c < kTableCols; ++c) {
      if (screen[r][c] == table_[r][c]) continue;
      const CellStyle colour = style_of_[screen[r][c].attr];
      int end = c + 1;
      while (end < kTableCols && !(screen[r][end] == table_[r][end]) &&
             style_of_[screen[r][end].attr] == colour) {
        ++end;
      }
      runs_.push_back(Run{r, c, end, colour, 0, 0, std::nullopt});
      c = end - 1;
    }
  }
}

void ScreenWriter::consider(const Screen& screen, bool save, const State& before, Tried& best) {
  set_state(before);
  std::string tried;
  send_runs(screen, save, tried);
  if (!best.any || tried.size() < best.out.size()) {
    best.out = std::move(tried);
    best.after = state();
    best.any = true;
  }
}

void ScreenWriter::try_orders(const Screen& screen, bool can_save, const State& before,
                              Tried& best) {
  const int n = static_cast<int>(runs_.size());
  auto consider_both = [&] {
    consider(screen, false, before, best);
    if (can_save) consider(screen, true, before, best);
  };
  // Row by row, top to bottom.
  order_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
  consider_both();
  if (n > kMostSorted) {
    order_by_colour();
    consider_both();
  }
  // And the order a search finds by what each step from one run to the next costs: among few
  // runs the cheapest of all, among more the nearest run each time.
  // Each is weighed from the terminal as the frame finds it.
  if (n < 2 || n > kMostSorted) return;
  set_state(before);
  weigh_cells(screen);
  if (n <= kMostSearched) {
    for (const bool save : {false, true}) {
      if (save && !can_save) continue;
      set_state(before);
      search_order(save);
      consider(screen, save, before, best);
    }
  } else {
    set_state(before);
    colour_order();
    consider_both();
  }
}

void ScreenWriter::order_by_colour() {
  // Each colour set once, with more moves; a frame whose rows alternate colours (a window's
  // frame and text) is shorter so.
  std::vector<CellStyle> colours;
  if (style_) colours.push_back(*style_);
  for (const Run& run : runs_) {
    if (std::find(colours.begin(), colours.end(), run.colour) == colours.end())
      colours.push_back(run.colour);
  }
  order_.clear();
  for (const CellStyle& colour : colours) {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (runs_[i].colour == colour) order_.push_back(static_cast<int>(i));
    }
  }
}

void ScreenWriter::send_runs(const Screen& screen, bool save, std::string& out) {
  if (save) {
    out += caps_.sc;
    saved_ = Saved{*cursor_, style_, acs_};
  }
  for (const int i : order_) {
    const Run& run = runs_[static_cast<std::size_t>(i)];
    for (int c = run.col; c < run.end; ++c) {
      const Cell& cell = screen[run.row][c];
      if (cell == table_[run.row][c]) continue;
      table_[run.row][c] = cell;
      put_cell(out, run.row, c, cell);
    }
  }
  move_to(out, top_ + cursor_row_, left_ + cursor_col_, true);
  show_cursor(out, true);
}

// The search's price of cells sent again: their colours and glyph bytes as weigh_cells found
// them, from the pen's colour.
struct ScreenWriter::CellsAsWeighed final : CellsAgain {
  CellsAsWeighed(const ScreenWriter& writer, int colour) : w(writer), pen_colour(colour) {}
  std::optional<Cost> price(int row, int from, int to) const override {
    if (from < w.left_) return std::nullopt;
    // The cells go out in their own colours: what a resend costs and the colour it leaves.
    Cost cost{0, pen_colour};
    for (int c = from; c < to; ++c) {
      const auto at = static_cast<std::size_t>((row - w.top_) * kTableCols + c - w.left_);
      cost.bytes += w.colour_change(cost.colour, w.cell_colour_[at]) + w.glyph_bytes_[at];
      cost.colour = w.cell_colour_[at];
    }
    return cost;
  }
  const ScreenWriter& w;
  int pen_colour;
};

// The price of cells sent again as move_to sends them.
struct ScreenWriter::CellsAsSent final : CellsAgain {
  explicit CellsAsSent(const ScreenWriter& writer) : w(writer) {}
  std::optional<Cost> price(int row, int from, int to) const override {
    const std::optional<int> bytes = w.resend_cost(row, from, to);
    if (!bytes) return std::nullopt;
    return Cost{*bytes, -1};
  }
  const ScreenWriter& w;
};

std::optional<MovePlanner::Back> ScreenWriter::way_back(const std::optional<CellStyle>& style,
                                                        const std::optional<bool>& acs,
                                                        bool last) const {
  if (!saved_ || saved_->style != style || saved_->acs != acs) return std::nullopt;
  return MovePlanner::Back{saved_->cursor, again_after(last)};
}

int ScreenWriter::move_cost(const Pen& pen, int row, int col, int& colour, bool last) const {
  const std::optional<MovePlanner::Back> back = way_back(pen.style, pen.acs, last);
  const MovePlan plan = planner_.plan(pen.cursor, Cursor{row, col}, back ? &*back : nullptr,
                                      CellsAsWeighed(*this, pen_colour(pen)));
  if (plan.resend_from >= 0) colour = plan.resent_colour;
  return plan.bytes;
}

int ScreenWriter::colour_index(const CellStyle& colour) {
  for (std::size_t i = 0; i < colours_seen_.size(); ++i) {
    if (colours_seen_[i] == colour) return static_cast<int>(i);
  }
  colours_seen_.push_back(colour);
  return static_cast<int>(colours_seen_.size()) - 1;
}

int ScreenWriter::pen_colour(const Pen& pen) const {
  if (!pen.style) return -1;
  for (std::size_t i = 0; i < colours_seen_.size(); ++i) {
    if (colours_seen_[i] == *pen.style) return static_cast<int>(i);
  }
  return -1;
}

int ScreenWriter::colour_change(int from, int to) const {
  if (from == to && from >= 0) return 0;
  const std::size_t k = colours_seen_.size();
  const std::size_t at =
      (from < 0 ? k : static_cast<std::size_t>(from)) * k + static_cast<std::size_t>(to);
  return changes_[at];
}

void ScreenWriter::weigh_cells(const Screen& screen) {
  // The colours of the frame, what changing between them costs, and each cell's glyph alone.
  colours_seen_.clear();
  if (style_) colour_index(*style_);
  std::string scratch;
  // Only the cells of the rows a way can end on are ever sent again: the changed rows and the
  // cursor's.
  std::array<bool, kTableRows> reached{};
  for (const Run& run : runs_) reached[static_cast<std::size_t>(run.row)] = true;
  reached[static_cast<std::size_t>(cursor_row_)] = true;
  for (int r = 0; r < kTableRows; ++r) {
    if (!reached[static_cast<std::size_t>(r)]) continue;
    for (int c = 0; c < kTableCols; ++c) {
      const auto at = static_cast<std::size_t>(r * kTableCols + c);
      cell_colour_[at] = static_cast<std::uint16_t>(colour_index(style_of_[table_[r][c].attr]));
      scratch.clear();
      std::optional<CellStyle> style = colours_seen_[static_cast<std::size_t>(cell_colour_[at])];
      std::optional<bool> acs = acs_;
      glyph(scratch, table_[r][c].ch, style, acs, *style);
      glyph_bytes_[at] = static_cast<std::uint16_t>(scratch.size());
    }
  }
  for (Run& run : runs_) {
    run.colour_index = colour_index(run.colour);
    scratch.clear();
    std::optional<CellStyle> style = run.colour;
    std::optional<bool> acs = acs_;
    for (int c = run.col; c < run.end; ++c) {
      glyph(scratch, screen[run.row][c].ch, style, acs, run.colour);
    }
    run.text = static_cast<int>(scratch.size());
    run.acs = acs;
  }
  const std::size_t k = colours_seen_.size();
  changes_.assign((k + 1) * k, 0);
  for (std::size_t from = 0; from <= k; ++from) {
    for (std::size_t to = 0; to < k; ++to) {
      scratch.clear();
      std::optional<CellStyle> was;
      if (from < k) was = colours_seen_[from];
      styles_.change(scratch, was, colours_seen_[to]);
      changes_[from * k + to] = static_cast<int>(scratch.size());
    }
  }
}

int ScreenWriter::step_cost(const Pen& pen, const Run& run) const {
  int colour = -1;
  const int move = move_cost(pen, top_ + run.row, left_ + run.col, colour);
  if (colour < 0) colour = pen_colour(pen);
  return move + colour_change(colour, run.colour_index) + run.text;
}

ScreenWriter::Pen ScreenWriter::pen_after(const Run& run) const {
  Pen pen{Cursor{top_ + run.row, left_ + run.end}, run.colour, run.acs};
  if (left_ + run.end >= cols_) pen.cursor.reset();
  return pen;
}

int ScreenWriter::finish_cost(const Pen& pen) const {
  int colour = -1;
  return move_cost(pen, top_ + cursor_row_, left_ + cursor_col_, colour, true);
}

void ScreenWriter::weigh_steps(bool save) {
  // What each step costs: from where the frame starts to a run and through it, from the end of
  // one run to another and through it, and from the end of a run to the cursor's place.
  const auto n = runs_.size();
  const Pen start{cursor_, style_, acs_};
  const std::optional<Saved> saved_before = saved_;
  if (save) saved_ = Saved{*cursor_, style_, acs_};
  ends_.resize(n);
  legs_.from_start.resize(n);
  legs_.to_end.resize(n);
  legs_.steps.resize(n * n);
  for (std::size_t j = 0; j < n; ++j) {
    legs_.from_start[j] = step_cost(start, runs_[j]);
    ends_[j] = pen_after(runs_[j]);
    legs_.to_end[j] = finish_cost(ends_[j]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i != j) legs_.steps[i * n + j] = step_cost(ends_[i], runs_[j]);
    }
  }
  saved_ = saved_before;
}

void ScreenWriter::search_order(bool save) {
  weigh_steps(save);
  cheapest_order(legs_, order_, best_);
}

void ScreenWriter::colour_order() {
  // Colour by colour, the colour the terminal has first; within a colour, its runs in reading
  // order or each time the nearest run next (which goes down a window's sides), whichever
  // costs less.
  const auto n = runs_.size();
  Pen pen{cursor_, style_, acs_};
  taken_.assign(n, false);
  order_.clear();
  std::vector<int>& reading = reading_;
  std::vector<int>& nearest = nearest_;
  for (std::size_t colour = 0; colour < colours_seen_.size(); ++colour) {
    reading.clear();
    for (std::size_t j = 0; j < n; ++j) {
      if (runs_[j].colour_index == static_cast<int>(colour)) reading.push_back(static_cast<int>(j));
    }
    if (reading.empty()) continue;
    int reading_cost = 0;
    Pen at = pen;
    for (const int j : reading) {
      reading_cost += step_cost(at, runs_[static_cast<std::size_t>(j)]);
      at = pen_after(runs_[static_cast<std::size_t>(j)]);
    }
    const Pen after_reading = at;
    nearest.clear();
    int nearest_cost = 0;
    at = pen;
    for (std::size_t k = 0; k < reading.size(); ++k) {
      std::size_t next = n;
      int cheapest = kFar;
      for (const int j : reading) {
        const auto uj = static_cast<std::size_t>(j);
        if (taken_[uj]) continue;
        // No run costs less than its glyphs and, away from the cursor, a byte to reach it.
        const Run& run = runs_[uj];
        const bool here =
            at.cursor && at.cursor->row == top_ + run.row && at.cursor->col == left_ + run.col;
        if (run.text + (here ? 0 : 1) >= cheapest) continue;
        const int cost = step_cost(at, run);
        if (cost < cheapest) {
          cheapest = cost;
          next = uj;
        }
      }
      taken_[next] = true;
      nearest.push_back(static_cast<int>(next));
      nearest_cost += cheapest;
      at = pen_after(runs_[next]);
    }
    if (nearest_cost < reading_cost) {
      order_.insert(order_.end(), nearest.begin(), nearest.end());
      pen = at;
    } else {
      order_.insert(order_.end(), reading.begin(), reading.end());
      pen = after_reading;
    }
  }
}

ScreenWriter::State ScreenWriter::state() const {
  return State{table_, style_, acs_, cursor_, cursor_visible_, saved_};
}

void ScreenWriter::set_state(const State& s) {
  table_ = s.table;
  style_ = s.style;
  acs_ = s.acs;
  cursor_ = s.cursor;
  cursor_visible_ = s.cursor_visible;
  saved_ = s.saved;
}

std::string ScreenWriter::redraw(int rows, int cols) {
  forget();
  if (!has_frame_ && table_place(rows, cols)) return {};
  return draw(rows, cols);
}

std::string ScreenWriter::draw(int rows, int cols) {
  std::string out;
  // Moves on a terminal of another size are for other places: the old ones are dropped.
  const bool resized = rows != rows_ || cols != cols_;
  rows_ = rows;
  cols_ = cols;
  drawn_ = false;
  // A terminal of another size may have moved the place it saved: a whole frame trusts none.
  saved_.reset();
  if (!table_place(rows, cols)) {
    if (resized) planner_.resized(TablePlace{top_, left_});
    draw_notice(out, rows, cols);
    return out;
  }
  notice_ = false;
  const TablePlace place = *table_place(rows, cols);
  top_ = place.top;
  left_ = place.left;
  if (resized) planner_.resized(place);
  start_whole(out);
  for (int r = 0; r < kTableRows; ++r) {
    for (int c = 0; c < kTableCols; ++c) {
      if (!matches_cleared(table_[r][c])) put_cell(out, r, c, table_[r][c]);
    }
  }
  drawn_ = true;
  move_to(out, top_ + cursor_row_, left_ + cursor_col_);
  show_cursor(out, true);
  return out;
}

void ScreenWriter::draw_notice(std::string& out, int rows, int cols) {
  start_whole(out);
  notice_ = true;
  const char* lines[] = {"Window too small.", "Please make it", "at least 40 x 16."};
  const int first = std::max(0, (rows - 3) / 2);
  for (int i = 0; i < 3 && first + i < rows; ++i) {
    const int row = first + i;
    const int len = static_cast<int>(std::strlen(lines[i]));
    const int col = std::max(0, (cols - len) / 2);
    // The last cell of the screen scrolls it on a terminal that wraps at once.
    const int room = cols - col - (row == rows - 1 && caps_.auto_margins && !caps_.newline_glitch);
    const int n = std::min(len, room);
    if (n <= 0) continue;
    move_to(out, row, col);
    for (int k = 0; k < n; ++k) {
      glyph(out, static_cast<std::uint8_t>(lines[i][k]), style_, acs_, CellStyle{});
    }
    cursor_ = Cursor{row, col + n};
    if (col + n >= cols) cursor_.reset();
  }
  show_cursor(out, false);
}

void ScreenWriter::start_whole(std::string& out) {
  styles_.reset(out);
  style_ = CellStyle{};
  if (styles_.reset_leaves_line_drawing()) acs_ = false;
  out += caps_.clear;
  cursor_ = Cursor{0, 0};
}

bool ScreenWriter::matches_cleared(const Cell& cell) const {
  return blank(cell.ch) && style_of_[cell.attr] == CellStyle{};
}

void ScreenWriter::put_cell(std::string& out, int row, int col, const Cell& cell) {
  const int r = top_ + row;
  const int c = left_ + col;
  // The last cell of the screen scrolls it on a terminal that wraps at once: left as it is.
  if (r == rows_ - 1 && c == cols_ - 1 && caps_.auto_margins && !caps_.newline_glitch) return;
  move_to(out, r, c);
  glyph(out, cell.ch, style_, acs_, style_of_[cell.attr]);
  cursor_ = Cursor{r, c + 1};
  // At the last column the terminal waits to wrap, or has wrapped: either way, not known.
  if (c + 1 >= cols_) cursor_.reset();
}

void ScreenWriter::move_to(std::string& out, int row, int col, bool last) {
  // Back to where the frame saved the cursor, while rc brings back what is set now, and on from
  // there where that is shorter. One restore for each save, unless the terminal is known to go
  // back more often: some (zutty) go back only the first time after a save, so there the way
  // back spends the place, or, before the last move, saves it again where the frame is tried so.
  const std::optional<MovePlanner::Back> back = way_back(style_, acs_, last);
  const Cursor to{row, col};
  const MovePlan plan = planner_.plan(cursor_, to, back ? &*back : nullptr, CellsAsSent(*this));
  planner_.write(plan, to, out);
  if (plan.back && !plan.again && !restores_many_) saved_.reset();
  if (plan.resend_from >= 0) {
    // The cells in between go out again, and with them the attributes they need.
    for (int c = plan.resend_from; c < col; ++c) {
      const Cell& cell = table_[row - top_][c - left_];
      glyph(out, cell.ch, style_, acs_, style_of_[cell.attr]);
    }
  }
  cursor_ = to;
}

std::optional<int> ScreenWriter::resend_cost(int row, int from_col, int to_col) const {
  // Only the table's cells as drawn, never those of the notice.
  if (notice_ || row < top_ || row >= top_ + kTableRows || to_col <= from_col || from_col < left_) {
    return std::nullopt;
  }
  std::optional<CellStyle> style = style_;
  std::optional<bool> acs = acs_;
  std::string& out = resent_;
  out.clear();
  for (int c = from_col; c < to_col; ++c) {
    const Cell& cell = table_[row - top_][c - left_];
    glyph(out, cell.ch, style, acs, style_of_[cell.attr]);
  }
  return static_cast<int>(out.size());
}

void ScreenWriter::glyph(std::string& out, std::uint8_t ch, std::optional<CellStyle>& style,
                         std::optional<bool>& acs, const CellStyle& want) const {
  if (styles_.change(out, style, want) && styles_.reset_leaves_line_drawing()) acs = false;
  style = want;
  if (glyphs_ == Glyphs::unicode) {
    append_utf8(out, cp437_to_unicode(ch));
    return;
  }
  const AsciiGlyph g = cp437_to_ascii(ch);
  const char line = g.line == LineGlyph::none || !line_set_
                        ? 0
                        : acs_map_[static_cast<unsigned char>(vt100_char(g.line))];
  if (line != 0) {
    if (!caps_.smacs.empty() && acs != true) {
      out += caps_.smacs;
      acs = true;
    }
    out += line;
    return;
  }
  if (!caps_.rmacs.empty() && line_set_ && acs != false) {
    out += caps_.rmacs;
    acs = false;
  }
  out += g.ascii;
}

void ScreenWriter::show_cursor(std::string& out, bool visible) {
  if (cursor_visible_ == visible) return;
  out += visible ? caps_.cnorm : caps_.civis;
  cursor_visible_ = visible;
}

}  // namespace tavorn
