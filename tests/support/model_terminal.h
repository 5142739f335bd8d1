// A model of an xterm-like terminal, for reading back what the table sends: it keeps a glyph and
// the attributes of every cell, the cursor and the place saved, and answers the question where
// the cursor stands from its own state. It can be set up as the terminals that draw the table
// wrongly are: glyphs of East Asian ambiguous width two cells wide (a terminal set for CJK text),
// the line-drawing set two cells wide too (xterm -cjk_width, VTE with ambiguous width "wide"),
// and a saved place given back only once after each save (zutty).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/cell_style.h"

namespace tavorn {

class ModelTerminal {
 public:
  // A glyph of the line-drawing set is kept as its letter in the private-use area.
  static constexpr char32_t kLineDrawing = 0xE000;
  // The second cell of a glyph drawn two cells wide.
  static constexpr char32_t kWideRest = 0xFFFF;

  struct Options {
    bool ambiguous_wide = false;     // glyphs of ambiguous width take two cells
    bool line_drawing_wide = false;  // and so do those of the line-drawing set
    bool restores_once = false;      // rc goes back only the first time after an sc
  };
  struct Look {
    char32_t glyph = U' ';
    CellStyle style;
    bool operator==(const Look&) const = default;
  };

  ModelTerminal(int rows, int cols) : ModelTerminal(rows, cols, Options{}) {}
  ModelTerminal(int rows, int cols, Options options) : options_(options) { resize(rows, cols); }

  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    cells_.assign(static_cast<std::size_t>(rows * cols), Look{});
    row_ = col_ = 0;
  }

  // Takes bytes as the terminal would; an escape it does not know is a test failure.
  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i);
      } else if (b == '\r') {
        col_ = 0, ++i;
      } else if (b == '\n') {
        row_ = std::min(row_ + 1, rows_ - 1), ++i;
      } else if (b == '\b') {
        col_ = std::max(col_ - 1, 0), ++i;
      } else if (b == '\t') {  // to the next tab stop, every eight columns, or the last column
        col_ = std::min((col_ / 8 + 1) * 8, cols_ - 1), ++i;
      } else if (b == 0x0e || b == 0x0f) {  // to the second character set and back
        shifted_ = b == 0x0e;
        ++i;
      } else if (b < 0x20) {  // the bell, padding
        ++i;
      } else {
        i = put(bytes, i);
      }
    }
  }

  const Look& at(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * cols_ + col)];
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int row() const { return row_; }
  int col() const { return col_; }
  // The answers to the questions where the cursor stands, since the last take.
  std::string take_answers() { return std::exchange(answers_, std::string()); }
  // The letters drawn in the line-drawing set.
  const std::set<char>& line_letters() const { return line_letters_; }
  // Whether a move ever took the cursor off the screen (the terminal kept it at the edge).
  bool strayed() const { return strayed_; }

 private:
  // Of the glyphs the table draws, all but ASCII and the two faces are of ambiguous width.
  static bool ambiguous(char32_t c) { return c >= 0xA1 && c != 0x263A && c != 0x263B; }

  std::size_t escape(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size()) {
      ADD_FAILURE() << "an escape cut short";
      return s.size();
    }
    const char what = s[i + 1];
    if ((what == '(' || what == ')') && i + 2 < s.size()) {
      // The first or the second character set: the line-drawing set (0) or ASCII (B).
      (what == '(' ? g0_line_drawing_ : g1_line_drawing_) = s[i + 2] == '0';
      return i + 3;
    }
    if (what == '7') {  // the cursor saved, with the attributes and the character sets
      saved_ = Saved{row_, col_, style_, g0_line_drawing_, g1_line_drawing_, shifted_};
      has_saved_ = true;
      return i + 2;
    }
    if (what == '8') {
      if (has_saved_) {
        row_ = saved_.row, col_ = saved_.col, style_ = saved_.style;
        g0_line_drawing_ = saved_.g0, g1_line_drawing_ = saved_.g1, shifted_ = saved_.shifted;
      }
      if (options_.restores_once) has_saved_ = false;
      return i + 2;
    }
    if (what == 'M') {  // reverse index: up a row, or the screen scrolled down at the top
      EXPECT_GT(row_, 0) << "a reverse index at the top scrolls the screen";
      row_ = std::max(row_ - 1, 0);
      return i + 2;
    }
    if (what == '=' || what == '>') return i + 2;  // the keypad's modes
    if (what != '[') {
      ADD_FAILURE() << "an escape this terminal does not know: ESC " << what;
      return i + 2;
    }
    std::size_t j = i + 2;
    const bool private_mode = j < s.size() && s[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params{0};
    for (; j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'); ++j) {
      if (s[j] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (s[j] - '0');
      }
    }
    if (j >= s.size()) {
      ADD_FAILURE() << "an escape cut short";
      return s.size();
    }
    const char final = s[j];
    const int n = std::max(params[0], 1);
    // Modes set and reset, and xterm's window operations: nothing on the cells.
    if (private_mode || final == 't' || final == 'h' || final == 'l') return j + 1;
    switch (final) {
      case 'H':
        move(n - 1, std::max(params.size() > 1 ? params[1] : 1, 1) - 1);
        break;
      case 'A':
        move(row_ - n, col_);
        break;
      case 'B':
        move(row_ + n, col_);
        break;
      case 'C':
        move(row_, col_ + n);
        break;
      case 'D':
        move(row_, col_ - n);
        break;
      case 'G':
        move(row_, n - 1);
        break;
      case 'd':
        move(n - 1, col_);
        break;
      case 'J':
        std::fill(cells_.begin(), cells_.end(), Look{});
        break;
      case 'Z':  // back to the tab stop before, n times
        for (int k = 0; k < n; ++k) col_ = std::max((col_ - 1) / 8 * 8, 0);
        break;
      case 'm':
        sgr(params);
        break;
      case 'n':  // where the cursor stands, counted from 1
        if (params[0] == 6) {
          answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
        }
        break;
      default:
        ADD_FAILURE() << "an escape this terminal does not know: " << final;
    }
    return j + 1;
  }

  void move(int row, int col) {
    strayed_ = strayed_ || row < 0 || row >= rows_ || col < 0 || col >= cols_;
    row_ = std::clamp(row, 0, rows_ - 1);
    col_ = std::clamp(col, 0, cols_ - 1);
  }

  void sgr(const std::vector<int>& params) {
    for (int p : params) {
      if (p == 0) style_ = CellStyle{};
      if (p == 1) style_.bold = true;
      if (p == 7) style_.reverse = true;
      if (p == 22) style_.bold = false;
      if (p == 27) style_.reverse = false;
      if (p >= 30 && p <= 37) style_.fg = p - 30;
      if (p >= 40 && p <= 47) style_.bg = p - 40;
      if (p >= 90 && p <= 97) style_.fg = p - 90 + 8;
    }
  }

  // Writes a look at a cell; a glyph two cells wide that it cuts in half goes whole.
  void set(int col, const Look& look) {
    Look& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col)];
    if (cell.glyph == kWideRest && col > 0)
      cells_[static_cast<std::size_t>(row_ * cols_ + col - 1)] = Look{};
    if (cell.glyph != kWideRest && col + 1 < cols_) {
      Look& next = cells_[static_cast<std::size_t>(row_ * cols_ + col + 1)];
      if (next.glyph == kWideRest) next = Look{};
    }
    cell = look;
  }

  std::size_t put(const std::string& s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    bool wide = options_.ambiguous_wide && ambiguous(c);
    const bool line_drawing = shifted_ ? g1_line_drawing_ : g0_line_drawing_;
    if (line_drawing && c >= 0x60 && c < 0x7F) {
      line_letters_.insert(static_cast<char>(c));
      wide = options_.line_drawing_wide;
      c += kLineDrawing;
    }
    set(col_, Look{c, style_});
    if (wide && col_ + 1 < cols_) {
      set(col_ + 1, Look{kWideRest, style_});
      ++col_;
    }
    // The last column holds the cursor until the next glyph, which the writer never sends.
    col_ = std::min(col_ + 1, cols_ - 1);
    return i + static_cast<std::size_t>(extra) + 1;
  }

  Options options_;
  int rows_ = 0, cols_ = 0, row_ = 0, col_ = 0;
  bool g0_line_drawing_ = false, g1_line_drawing_ = false, shifted_ = false;
  CellStyle style_;
  struct Saved {
    int row = 0, col = 0;
    CellStyle style;
    bool g0 = false, g1 = false, shifted = false;
  } saved_;
  bool has_saved_ = false;
  std::vector<Look> cells_;
  std::string answers_;
  std::set<char> line_letters_;
  bool strayed_ = false;
};

}  // namespace tavorn
