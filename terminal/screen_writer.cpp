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
    case LineGlyph::block:
      return '0';
    case LineGlyph::board:
      return 'h';
    case LineGlyph::ckboard:
      return 'a';
    case LineGlyph::diamond:
      return '`';
    case LineGlyph::bullet:
      return '~';
    case LineGlyph::degree:
      return 'f';
    case LineGlyph::plminus:
      return 'g';
    case LineGlyph::lequal:
      return 'y';
    case LineGlyph::gequal:
      return 'z';
    case LineGlyph::pi:
      return '{';
    case LineGlyph::sterling:
      return '}';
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

// The most changed rows whose every order a frame tries (5! = 120 orders).
constexpr int kMostOrdered = 5;

}  // namespace

ScreenWriter::ScreenWriter(const TerminalCaps& caps, bool utf8, ColourMode colours)
    : caps_(caps),
      colours_(colours),
      marks_highlight_(colours == ColourMode::none && caps.rev.empty() && caps.bold.empty()),
      styles_(caps) {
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
    auto reversed = [&](int c) { return cell_style(screen[r][c].attr, colours_).reverse; };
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
  const bool whole = too_small(rows, cols) || !drawn_ || rows != rows_ || cols != cols_;
  if (whole) {
    for (int r = 0; r < kTableRows; ++r) {
      std::copy_n(screen[r].begin(), kTableCols, table_[r].begin());
    }
    if (too_small(rows, cols) && notice_ && rows == rows_ && cols == cols_) return {};
    return draw(rows, cols);
  }
  // Most keys change a row or two: a row that is as drawn is passed over whole.
  std::array<int, kTableRows> changed{};
  int count = 0;
  for (int r = 0; r < kTableRows; ++r) {
    if (std::memcmp(screen[r].data(), table_[r].data(), kTableCols * sizeof(Cell)) != 0)
      changed[static_cast<std::size_t>(count++)] = r;
  }
  // The changed rows in the order given, each left to right, and the cursor put where it goes;
  // with `save`, the cursor's place saved first, for a way back to it.
  auto send = [&](std::string& out, bool save) {
    if (save) {
      out += caps_.sc;
      saved_ = Saved{*cursor_, style_, acs_};
    }
    for (int i = 0; i < count; ++i) {
      const int r = changed[static_cast<std::size_t>(i)];
      for (int c = 0; c < kTableCols; ++c) {
        const Cell& cell = screen[r][c];
        if (cell == table_[r][c]) continue;
        table_[r][c] = cell;
        put_cell(out, r, c, cell);
      }
    }
    move_to(out, top_ + cursor_row_, left_ + cursor_col_);
    show_cursor(out, true);
    saved_.reset();
  };
  std::string out;
  const bool can_save = !caps_.sc.empty() && !caps_.rc.empty() && cursor_.has_value();
  if (count > kMostOrdered) {
    // Many rows changed (a window closed over the table, a Deal over a table in play): row by
    // row, or colour by colour, the colours the terminal has first, and each with the cursor
    // saved first for the way back, whichever is shortest. Colour by colour sets each colour
    // once and moves more; a frame whose rows alternate colours (a window's frame and text) is
    // shorter so.
    const State before = state();
    State best_after = before;
    bool first = true;
    for (const bool by_colour : {false, true}) {
      for (const bool save : {false, true}) {
        if (save && !can_save) continue;
        set_state(before);
        std::string tried;
        if (by_colour) {
          if (save) {
            tried += caps_.sc;
            saved_ = Saved{*cursor_, style_, acs_};
          }
          send_by_colour(screen, changed.data(), count, tried);
          saved_.reset();
        } else {
          send(tried, save);
        }
        if (first || tried.size() < out.size()) {
          out = std::move(tried);
          best_after = state();
          first = false;
        }
      }
    }
    set_state(best_after);
    return out;
  }
  if (count < 2) {
    send(out, false);
    return out;
  }
  // Few rows changed: every order of them is tried, and the shortest kept. Which row goes first
  // decides whether the terminal's colours serve it as they are, and where the cursor is left
  // for the next; top to bottom wins a tie.
  const State before = state();
  State best_after = before;
  bool first = true;
  do {
    for (const bool save : {false, true}) {
      if (save && !can_save) continue;
      set_state(before);
      std::string tried;
      send(tried, save);
      if (first || tried.size() < out.size()) {
        out = std::move(tried);
        best_after = state();
        first = false;
      }
    }
  } while (std::next_permutation(changed.begin(), changed.begin() + count));
  set_state(best_after);
  return out;
}

void ScreenWriter::send_by_colour(const Screen& screen, const int* rows, int count,
                                  std::string& out) {
  std::vector<CellStyle> colours;
  if (style_) colours.push_back(*style_);
  for (int i = 0; i < count; ++i) {
    const int r = rows[i];
    for (int c = 0; c < kTableCols; ++c) {
      if (screen[r][c] == table_[r][c]) continue;
      const CellStyle want = cell_style(screen[r][c].attr, colours_);
      if (std::find(colours.begin(), colours.end(), want) == colours.end()) colours.push_back(want);
    }
  }
  for (const CellStyle& colour : colours) {
    for (int i = 0; i < count; ++i) {
      const int r = rows[i];
      for (int c = 0; c < kTableCols; ++c) {
        const Cell& cell = screen[r][c];
        if (cell == table_[r][c] || !(cell_style(cell.attr, colours_) == colour)) continue;
        table_[r][c] = cell;
        put_cell(out, r, c, cell);
      }
    }
  }
  move_to(out, top_ + cursor_row_, left_ + cursor_col_);
  show_cursor(out, true);
}

ScreenWriter::State ScreenWriter::state() const {
  return State{table_, style_, acs_, cursor_, cursor_visible_};
}

void ScreenWriter::set_state(const State& s) {
  table_ = s.table;
  style_ = s.style;
  acs_ = s.acs;
  cursor_ = s.cursor;
  cursor_visible_ = s.cursor_visible;
}

std::string ScreenWriter::redraw(int rows, int cols) {
  forget();
  if (!has_frame_ && !too_small(rows, cols)) return {};
  return draw(rows, cols);
}

std::string ScreenWriter::draw(int rows, int cols) {
  std::string out;
  // Moves on a terminal of another size are for other places: the old ones are dropped.
  if (rows != rows_ || cols != cols_) expansions_.clear();
  rows_ = rows;
  cols_ = cols;
  drawn_ = false;
  if (too_small(rows, cols)) {
    draw_notice(out, rows, cols);
    return out;
  }
  notice_ = false;
  top_ = (rows - kTableRows) / 2;
  left_ = (cols - kTableCols) / 2;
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
  return blank(cell.ch) && cell_style(cell.attr, colours_) == CellStyle{};
}

void ScreenWriter::put_cell(std::string& out, int row, int col, const Cell& cell) {
  const int r = top_ + row;
  const int c = left_ + col;
  // The last cell of the screen scrolls it on a terminal that wraps at once: left as it is.
  if (r == rows_ - 1 && c == cols_ - 1 && caps_.auto_margins && !caps_.newline_glitch) return;
  move_to(out, r, c);
  glyph(out, cell.ch, style_, acs_, cell_style(cell.attr, colours_));
  cursor_ = Cursor{r, c + 1};
  // At the last column the terminal waits to wrap, or has wrapped: either way, not known.
  if (c + 1 >= cols_) cursor_.reset();
}

void ScreenWriter::move_to(std::string& out, int row, int col) {
  if (cursor_ && cursor_->row == row && cursor_->col == col) return;
  std::optional<std::string> best = expand(caps_.cup, row, col);
  std::optional<std::string> again;
  if (cursor_) {
    keep_shorter(best, relative_move(*cursor_, row, col));
    if (cursor_->row == row) again = resend(row, cursor_->col, col);
  }
  // Back to where the frame saved the cursor, while rc brings back what is set now.
  if (saved_ && saved_->cursor.row == row && saved_->cursor.col == col && saved_->style == style_ &&
      saved_->acs == acs_ && caps_.rc.size() < best->size() &&
      (!again || caps_.rc.size() < again->size())) {
    out += caps_.rc;
    cursor_ = Cursor{row, col};
    return;
  }
  if (again && again->size() <= best->size()) {
    // The cells in between go out again, and with them the attributes they need.
    for (int c = cursor_->col; c < col; ++c) {
      const Cell& cell = table_[row - top_][c - left_];
      glyph(out, cell.ch, style_, acs_, cell_style(cell.attr, colours_));
    }
  } else {
    out += *best;
  }
  cursor_ = Cursor{row, col};
}

std::optional<std::string> ScreenWriter::relative_move(Cursor from, int row, int col) const {
  // The cheapest way along one axis: single steps, a counted step, or an absolute position.
  auto axis = [this](int delta, const std::string& one, const std::string& counted,
                     const std::string& absolute, int to) -> std::optional<std::string> {
    if (delta == 0) return std::string();
    std::optional<std::string> best;
    if (!one.empty()) best = repeated(one, delta);
    if (!counted.empty()) keep_shorter(best, expand(counted, delta));
    if (!absolute.empty()) keep_shorter(best, expand(absolute, to));
    return best;
  };
  const int dr = row - from.row;
  // Up a row: cuu1, or the reverse index where it is shorter (it scrolls only at the top row,
  // which a move up never starts from).
  const std::string& up_one =
      !caps_.ri.empty() && (caps_.cuu1.empty() || caps_.ri.size() < caps_.cuu1.size()) ? caps_.ri
                                                                                     : caps_.cuu1;
  std::optional<std::string> vertical = dr > 0 ? axis(dr, caps_.cud1, caps_.cud, caps_.vpa, row)
                                               : axis(-dr, up_one, caps_.cuu, caps_.vpa, row);
  if (!vertical) return {};
  auto horizontal = [&](int from_col) {
    const int dc = col - from_col;
    return dc > 0 ? axis(dc, caps_.cuf1, caps_.cuf, caps_.hpa, col)
                  : axis(-dc, caps_.cub1, caps_.cub, caps_.hpa, col);
  };
  std::optional<std::string> across = horizontal(from.col);
  if (!caps_.cr.empty()) {
    if (auto after_return = horizontal(0)) keep_shorter(across, caps_.cr + *after_return);
  }
  if (!across) return {};
  return *vertical + *across;
}

std::optional<std::string> ScreenWriter::resend(int row, int from_col, int to_col) const {
  if (to_col <= from_col || to_col - from_col > kMostResent || from_col < left_) return {};
  std::optional<CellStyle> style = style_;
  std::optional<bool> acs = acs_;
  std::string out;
  for (int c = from_col; c < to_col; ++c) {
    const Cell& cell = table_[row - top_][c - left_];
    glyph(out, cell.ch, style, acs, cell_style(cell.attr, colours_));
  }
  return out;
}

void ScreenWriter::glyph(std::string& out, std::uint8_t ch, std::optional<CellStyle>& style,
                         std::optional<bool>& acs, const CellStyle& want) const {
  if (styles_.change(out, style, want) && styles_.reset_leaves_line_drawing()) acs = false;
  style = want;
  const char32_t unicode = cp437_to_unicode(ch);
  if (glyphs_ == Glyphs::unicode) {
    append_utf8(out, unicode);
    return;
  }
  if (glyphs_ == Glyphs::one_cell && unicode >= 0x80 && !cp437_ambiguous(ch)) {
    // A glyph one cell wide everywhere (the faces, the accented letters), outside the
    // line-drawing set.
    if (!caps_.rmacs.empty() && line_set_ && acs != false) {
      out += caps_.rmacs;
      acs = false;
    }
    append_utf8(out, unicode);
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
