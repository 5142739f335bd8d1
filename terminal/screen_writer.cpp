#include "terminal/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The shortest of the ways given; a way that is not there is nothing.
void keep_shorter(std::optional<std::string>& best, std::optional<std::string> way) {
  if (way && (!best || way->size() < best->size())) best = std::move(way);
}

// Cells sent again rather than jumped over, at most: more are never shorter than a move.
constexpr int kMostResent = 8;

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
      colours_(colours),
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
      runs_.push_back(Run{r, c, end, colour});
      c = end - 1;
    }
  }
  const int n = static_cast<int>(runs_.size());
  std::string out;
  if (n == 0) {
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
  State best_after = before;
  bool first = true;
  auto consider = [&](bool save) {
    set_state(before);
    std::string tried;
    send_runs(screen, save, tried);
    if (first || tried.size() < out.size()) {
      out = std::move(tried);
      best_after = state();
      first = false;
    }
  };
  auto consider_both = [&] {
    consider(false);
    if (can_save) consider(true);
  };
  auto try_orders = [&] {
    // Row by row, top to bottom.
    order_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
    consider_both();
    if (n > kMostSorted) {
      // Colour by colour, the colour the terminal has first: each colour set once, with more
      // moves; a frame whose rows alternate colours (a window's frame and text) is shorter so.
      std::vector<CellStyle> colours;
      if (style_) colours.push_back(*style_);
      for (const Run& run : runs_) {
        if (std::find(colours.begin(), colours.end(), run.colour) == colours.end())
          colours.push_back(run.colour);
      }
      order_.clear();
      for (const CellStyle& colour : colours) {
        for (int i = 0; i < n; ++i) {
          if (runs_[static_cast<std::size_t>(i)].colour == colour) order_.push_back(i);
        }
      }
      consider_both();
    }
    // And the order a search finds by what each step from one run to the next costs: among few
    // runs the cheapest of all, among more the nearest run each time.
    // Each is weighed from the terminal as the frame finds it.
    if (n >= 2 && n <= kMostSorted) {
      set_state(before);
      weigh_cells(screen);
      if (n <= kMostSearched) {
        for (const bool save : {false, true}) {
          if (save && !can_save) continue;
          set_state(before);
          search_order(save);
          consider(save);
        }
      } else {
        set_state(before);
        colour_order();
        consider_both();
      }
    }
  };
  rearm_ = false;
  try_orders();
  if (!restores_many_ && (can_save || saved_)) {
    rearm_ = true;
    try_orders();
    rearm_ = false;
  }
  set_state(best_after);
  return out;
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

const std::string& ScreenWriter::up_a_row() const {
  // cuu1, or the reverse index where it is shorter (it scrolls only at the top row, which a move
  // up never starts from).
  return !caps_.ri.empty() && (caps_.cuu1.empty() || caps_.ri.size() < caps_.cuu1.size())
             ? caps_.ri
             : caps_.cuu1;
}

int ScreenWriter::vertical_cost(int dr, int row) const {
  return dr > 0 ? axis_cost(dr, caps_.cud1, caps_.cud, caps_.vpa, row)
                : axis_cost(-dr, up_a_row(), caps_.cuu, caps_.vpa, row);
}

int ScreenWriter::horizontal_cost(int from_col, int to_col) const {
  const int dc = to_col - from_col;
  return dc > 0 ? axis_cost(dc, caps_.cuf1, caps_.cuf, caps_.hpa, to_col)
                : axis_cost(-dc, caps_.cub1, caps_.cub, caps_.hpa, to_col);
}

template <class Offer>
void ScreenWriter::ways_across(int from_col, int col, Offer offer) const {
  // Along the row from where the cursor stands, or from the first column after a carriage
  // return: by steps, by the cells in between sent again, and by tabs. Tabs reach the tab stops
  // the terminal starts with, every tab_width columns: forward to the last stop before the
  // column (ht), back to the first stop after it or the last before it (cbt); the rest by steps
  // or by the cells from the stop sent again.
  const int width = tabs_ ? caps_.tab_width : 0;
  auto offer_way = [&](const Across& way) {
    offer(way, (way.cr ? static_cast<int>(caps_.cr.size()) : 0) +
                   (way.tab ? static_cast<int>(way.tab->size()) * way.tabs : 0));
  };
  auto across = [&](int start, bool cr) {
    offer_way(Across{cr, nullptr, 0, start, false});
    if (col > start) offer_way(Across{cr, nullptr, 0, start, true});
    if (width <= 0) return;
    if (!caps_.ht.empty() && col / width > start / width) {
      const int stop = col / width * width;
      const int tabs = col / width - start / width;
      offer_way(Across{cr, &caps_.ht, tabs, stop, false});
      if (col > stop) offer_way(Across{cr, &caps_.ht, tabs, stop, true});
    }
    if (!caps_.cbt.empty() && col < start) {
      // cbt from start lands on the stops below it, the first at (start - 1) / width.
      const int first_back = (start - 1) / width;
      for (const int stop : {(col + width - 1) / width, col / width}) {
        if (stop > first_back) continue;
        offer_way(Across{cr, &caps_.cbt, first_back - stop + 1, stop * width, false});
        if (col > stop * width)
          offer_way(Across{cr, &caps_.cbt, first_back - stop + 1, stop * width, true});
      }
    }
  };
  across(from_col, false);
  if (!caps_.cr.empty()) across(0, true);
}

int ScreenWriter::axis_cost(int delta, const std::string& one, const std::string& counted,
                            const std::string& absolute, int to) const {
  if (delta == 0) return 0;
  int best = kFar;
  if (!one.empty()) best = static_cast<int>(one.size()) * delta;
  if (!counted.empty()) best = std::min(best, expanded_size(counted, delta));
  if (!absolute.empty()) best = std::min(best, expanded_size(absolute, to));
  return best;
}

int ScreenWriter::move_cost(const Pen& pen, int row, int col, int& colour, bool last,
                            bool by_saved) const {
  if (pen.cursor && pen.cursor->row == row && pen.cursor->col == col) return 0;
  int best = expanded_size(caps_.cup, row, col);
  if (by_saved && saved_ && saved_->style == pen.style && saved_->acs == pen.acs) {
    // Back to the place saved (and saved again, but for the last move), and on from there.
    const Pen back{saved_->cursor, pen.style, pen.acs};
    int via = -1;
    const int on = move_cost(back, row, col, via, false, false);
    const int back_cost =
        static_cast<int>(caps_.rc.size() + (again_after(last) ? caps_.sc.size() : 0));
    if (back_cost + on < best) {
      colour = via;
      return back_cost + on;
    }
  }
  if (!pen.cursor) return best;
  const Cursor from = *pen.cursor;
  const int vertical = vertical_cost(row - from.row, row);
  if (vertical >= kFar) return best;
  bool resent = false;
  ways_across(from.col, col, [&](const Across& way, int lead) {
    const int moves = vertical + lead;
    if (way.resend) {
      if (col - way.from > kMostResent || way.from < left_) return;
      // The cells go out in their own colours: what a resend costs and the colour it leaves.
      int cost = moves;
      int now = pen_colour(pen);
      for (int c = way.from; c < col; ++c) {
        const auto at = static_cast<std::size_t>((row - top_) * kTableCols + c - left_);
        cost += colour_change(now, cell_colour_[at]) + glyph_bytes_[at];
        now = cell_colour_[at];
      }
      // As in move_to, sending the cells again wins a tie.
      if (cost < best || (cost == best && !resent)) {
        best = cost;
        colour = now;
        resent = true;
      }
      return;
    }
    const int cost = moves + horizontal_cost(way.from, col);
    if (cost < best) {
      best = cost;
      colour = -1;
      resent = false;
    }
  });
  return best;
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
  Pen pen{Cursor{top_ + run.row, left_ + run.end}, run.colour, acs_};
  if (left_ + run.end >= cols_) pen.cursor.reset();
  return pen;
}

int ScreenWriter::finish_cost(const Pen& pen) const {
  int colour = -1;
  return move_cost(pen, top_ + cursor_row_, left_ + cursor_col_, colour, true);
}

void ScreenWriter::search_order(bool save) {
  // What each step costs: from where the frame starts to a run and through it, from the end of
  // one run to another and through it, and from the end of a run to the cursor's place.
  const auto n = runs_.size();
  const Pen start{cursor_, style_, acs_};
  const std::optional<Saved> saved_before = saved_;
  if (save) saved_ = Saved{*cursor_, style_, acs_};
  ends_.resize(n);
  from_start_.resize(n);
  to_cursor_.resize(n);
  steps_.resize(n * n);
  for (std::size_t j = 0; j < n; ++j) {
    from_start_[j] = step_cost(start, runs_[j]);
    ends_[j] = pen_after(runs_[j]);
    to_cursor_[j] = finish_cost(ends_[j]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i != j) steps_[i * n + j] = step_cost(ends_[i], runs_[j]);
    }
  }
  saved_ = saved_before;
  // Every subset of the runs with the run it ends on: the cheapest way through them.
  constexpr int kNone = std::numeric_limits<int>::max();
  const std::size_t subsets = std::size_t{1} << n;
  best_.assign(subsets * n, kNone);
  for (std::size_t j = 0; j < n; ++j) best_[(std::size_t{1} << j) * n + j] = from_start_[j];
  for (std::size_t set = 1; set < subsets; ++set) {
    for (std::size_t last = 0; last < n; ++last) {
      const int so_far = best_[set * n + last];
      if (so_far == kNone) continue;
      for (std::size_t next = 0; next < n; ++next) {
        if (set & (std::size_t{1} << next)) continue;
        const std::size_t with = set | (std::size_t{1} << next);
        const int cost = so_far + steps_[last * n + next];
        if (cost < best_[with * n + next]) best_[with * n + next] = cost;
      }
    }
  }
  // Back from the cheapest end through the steps that reach each cost.
  const std::size_t all = subsets - 1;
  std::size_t last = 0;
  for (std::size_t j = 1; j < n; ++j) {
    if (best_[all * n + j] + to_cursor_[j] < best_[all * n + last] + to_cursor_[last]) last = j;
  }
  order_.resize(n);
  std::size_t set = all;
  for (std::size_t k = n; k-- > 0;) {
    order_[k] = static_cast<int>(last);
    const std::size_t without = set & ~(std::size_t{1} << last);
    if (without == 0) break;
    for (std::size_t prev = 0; prev < n; ++prev) {
      if (!(without & (std::size_t{1} << prev)) || best_[without * n + prev] == kNone) continue;
      if (best_[without * n + prev] + steps_[prev * n + last] == best_[set * n + last]) {
        last = prev;
        break;
      }
    }
    set = without;
  }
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
  if (rows != rows_ || cols != cols_) {
    expansions_.clear();
    table_move_sizes_.fill(0);
  }
  rows_ = rows;
  cols_ = cols;
  drawn_ = false;
  // A terminal of another size may have moved the place it saved: a whole frame trusts none.
  saved_.reset();
  if (!table_place(rows, cols)) {
    draw_notice(out, rows, cols);
    return out;
  }
  notice_ = false;
  const TablePlace place = *table_place(rows, cols);
  top_ = place.top;
  left_ = place.left;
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
  notice_ = true;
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
  if (cursor_ && cursor_->row == row && cursor_->col == col) return;
  Way best{expand(caps_.cup, row, col), -1, 0};
  best.cost = static_cast<int>(best.moves.size());
  if (cursor_) relative_ways(*cursor_, row, col, best);
  // Back to where the frame saved the cursor, while rc brings back what is set now, and on from
  // there where that is shorter. One restore for each save, unless the terminal is known to go
  // back more often: some (zutty) go back only the first time after a save, so there the way
  // back spends the place, or, before the last move, saves it again where the frame is tried so.
  if (saved_ && saved_->style == style_ && saved_->acs == acs_) {
    const bool again = again_after(last);
    const int rc = static_cast<int>(caps_.rc.size() + (again ? caps_.sc.size() : 0));
    Way on{std::string(), -1, 0};
    if (saved_->cursor.row != row || saved_->cursor.col != col) {
      on = Way{expand(caps_.cup, row, col), -1, 0};
      on.cost = static_cast<int>(on.moves.size());
      relative_ways(saved_->cursor, row, col, on);
    }
    if (rc + on.cost < best.cost) {
      out += caps_.rc;
      if (again) {
        out += caps_.sc;
      } else if (!restores_many_) {
        saved_.reset();
      }
      best = std::move(on);
    }
  }
  out += best.moves;
  if (best.resend_from >= 0) {
    // The cells in between go out again, and with them the attributes they need.
    for (int c = best.resend_from; c < col; ++c) {
      const Cell& cell = table_[row - top_][c - left_];
      glyph(out, cell.ch, style_, acs_, style_of_[cell.attr]);
    }
  }
  cursor_ = Cursor{row, col};
}

void ScreenWriter::relative_ways(Cursor from, int row, int col, Way& best) const {
  // The cheapest way along one axis: single steps, a counted step, or an absolute position.
  auto axis = [this](int delta, const std::string& one, const std::string& counted,
                     const std::string& absolute, int to) -> std::optional<std::string> {
    if (delta == 0) return std::string();
    std::optional<std::string> way;
    if (!one.empty()) way = repeated(one, delta);
    if (!counted.empty()) keep_shorter(way, expand(counted, delta));
    if (!absolute.empty()) keep_shorter(way, expand(absolute, to));
    return way;
  };
  const int dr = row - from.row;
  const std::string& up_one = up_a_row();
  const int vertical = vertical_cost(dr, row);
  if (vertical >= kFar) return;
  std::optional<Across> chosen;
  ways_across(from.col, col, [&](const Across& way, int lead) {
    int cost = vertical + lead;
    if (way.resend) {
      const std::optional<int> again = resend_cost(row, way.from, col);
      if (!again) return;
      cost += *again;
    } else {
      cost += horizontal_cost(way.from, col);
    }
    // Sending the cells again wins a tie: it leaves nothing to go wrong on the way.
    if (cost < best.cost || (cost == best.cost && way.resend && best.resend_from < 0)) {
      best.cost = cost;
      best.resend_from = way.resend ? way.from : -1;
      chosen = way;
    }
  });
  if (!chosen) return;
  // The way chosen, written out.
  std::string moves = *(dr > 0 ? axis(dr, caps_.cud1, caps_.cud, caps_.vpa, row)
                               : axis(-dr, up_one, caps_.cuu, caps_.vpa, row));
  if (chosen->cr) moves += caps_.cr;
  if (chosen->tab) moves += repeated(*chosen->tab, chosen->tabs);
  if (!chosen->resend) {
    const int dc = col - chosen->from;
    moves += *(dc > 0 ? axis(dc, caps_.cuf1, caps_.cuf, caps_.hpa, col)
                      : axis(-dc, caps_.cub1, caps_.cub, caps_.hpa, col));
  }
  best.moves = std::move(moves);
}

std::optional<int> ScreenWriter::resend_cost(int row, int from_col, int to_col) const {
  if (to_col <= from_col || to_col - from_col > kMostResent || from_col < left_) return {};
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

int ScreenWriter::expanded_size(const std::string& capability, int p1, int p2) const {
  // The sizes of the moves weighed most, kept as numbers: the searches weigh them many times.
  std::uint8_t* kept = nullptr;
  if (&capability == &caps_.cup) {
    const int r = p1 - top_, c = p2 - left_;
    if (r >= 0 && r < kTableRows && c >= 0 && c < kTableCols)
      kept = &table_move_sizes_[static_cast<std::size_t>(r * kTableCols + c)];
  } else if (p2 == 0 && p1 >= 0 && p1 < kCountedMoves) {
    const auto at = static_cast<std::size_t>(p1);
    if (&capability == &caps_.hpa)
      kept = &counted_move_sizes_[0][at];
    else if (&capability == &caps_.vpa)
      kept = &counted_move_sizes_[1][at];
    else if (&capability == &caps_.cub)
      kept = &counted_move_sizes_[2][at];
    else if (&capability == &caps_.cuf)
      kept = &counted_move_sizes_[3][at];
    else if (&capability == &caps_.cuu)
      kept = &counted_move_sizes_[4][at];
    else if (&capability == &caps_.cud)
      kept = &counted_move_sizes_[5][at];
  }
  if (kept != nullptr && *kept > 0) return *kept;
  const int size = static_cast<int>(expand(capability, p1, p2).size());
  // A move of more bytes than a number of these holds is weighed afresh each time.
  if (kept != nullptr && size < 256) *kept = static_cast<std::uint8_t>(size);
  return size;
}

const std::string& ScreenWriter::expand(const std::string& capability, int p1, int p2) const {
  // The capabilities are the writer's own copies: where one lives names it.
  const Expansion key{&capability, p1, p2};
  auto it = expansions_.find(key);
  if (it == expansions_.end()) {
    it = expansions_.emplace(key, expand_capability(capability, p1, p2)).first;
  }
  return it->second;
}

std::size_t ScreenWriter::ExpansionHash::operator()(const Expansion& e) const {
  const std::size_t h = std::hash<const void*>()(e.capability);
  return h ^ (static_cast<std::size_t>(e.p1) * 0x9E3779B97F4A7C15u) ^
         (static_cast<std::size_t>(e.p2) << 32);
}

void ScreenWriter::show_cursor(std::string& out, bool visible) {
  if (cursor_visible_ == visible) return;
  out += visible ? caps_.cnorm : caps_.civis;
  cursor_visible_ = visible;
}

}  // namespace tavorn
