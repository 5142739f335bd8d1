// The bytes that bring a terminal up to date with the table: the pure half of the real terminal.
//
// The writer keeps the table's 40 x 16 cells as last given and what it knows of the terminal:
// whether those cells are what it shows, its attributes, its character set, where its cursor
// stands and whether the cursor is visible. A frame sends only the cells that changed, changes
// only the attributes that differ, and reaches each changed cell by the shortest way there
// (relative moves, a carriage return, an absolute move, or the unchanged cells in between sent
// again). The table stands centred in the terminal; below 40 x 16 a notice takes its place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "table/terminal.h"
#include "terminal/cell_style.h"
#include "terminal/terminal_caps.h"

namespace tavorn {

// How the writer draws code page 437.
enum class Glyphs {
  unicode,       // every glyph in UTF-8
  one_cell,      // UTF-8, but a glyph of ambiguous width (which the terminal draws two cells
                 // wide) as the terminal's line-drawing glyph where it has one in UTF-8, else ASCII
  line_drawing,  // no UTF-8: the terminal's line-drawing set and ASCII look-alikes
  ascii,         // printable ASCII look-alikes alone
};

class ScreenWriter {
 public:
  // `utf8`: code page 437 as UTF-8; otherwise the terminal's line-drawing set and ASCII.
  ScreenWriter(const TerminalCaps& caps, bool utf8, ColourMode colours);
  // Draws from now on with `glyphs`; the next frame is drawn whole.
  void set_glyphs(Glyphs glyphs);
  Glyphs glyphs() const { return glyphs_; }
  // Not copied: its expansions are keyed by where its own capabilities live.
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  // The bytes that show rows 0-15, columns 0-39 of `screen` with the cursor at (cursor_row,
  // cursor_col) of the table, on a terminal of rows x cols.
  std::string frame(const Screen& screen, int cursor_row, int cursor_col, int rows, int cols);
  // The bytes that draw the last frame again whole on a terminal of rows x cols, whatever it
  // shows now (after a resize or a return from a suspension).
  std::string redraw(int rows, int cols);
  // Forgets what the terminal shows and how it is set (another program may have had it
  // meanwhile): the next frame is drawn whole.
  void forget() {
    drawn_ = false;
    notice_ = false;
    acs_.reset();
    cursor_visible_.reset();
  }

  // Whether the writer shows the highlight by characters: on a terminal without colours, reverse
  // video, standout or bold (a VT52), a run of cells in reverse video has > before it and < after
  // it, in the cells beside it (a menu's frame), so that the highlighted item can be seen.
  bool marks_highlight() const { return marks_highlight_; }

  // Whether a terminal of rows x cols is too small for the table.
  static bool too_small(int rows, int cols) { return rows < kTableRows || cols < kTableCols; }
  // Where the table stands on the terminal it was last drawn on.
  int top() const { return top_; }
  int left() const { return left_; }

 private:
  struct Cursor {
    int row, col;
  };
  // What the writer knows of the terminal, kept while the orders of a frame are tried.
  struct State {
    std::array<std::array<Cell, kTableCols>, kTableRows> table;
    std::optional<CellStyle> style;
    std::optional<bool> acs;
    std::optional<Cursor> cursor;
    std::optional<bool> cursor_visible;
  };
  State state() const;
  void set_state(const State& s);
  // The changed cells of `rows` (count of them) a colour at a time, then the cursor.
  void send_by_colour(const Screen& screen, const int* rows, int count, std::string& out);
  // Where a frame saved the cursor (sc), with the attributes and character set that rc brings
  // back with it; rc is a way back there only while those are still set.
  struct Saved {
    Cursor cursor;
    std::optional<CellStyle> style;
    std::optional<bool> acs;
  };
  std::optional<Saved> saved_;

  std::string draw(int rows, int cols);
  const Screen& with_marks(const Screen& screen);
  void draw_notice(std::string& out, int rows, int cols);
  void start_whole(std::string& out);
  bool matches_cleared(const Cell& cell) const;
  void put_cell(std::string& out, int row, int col, const Cell& cell);
  void move_to(std::string& out, int row, int col);
  std::optional<std::string> relative_move(Cursor from, int row, int col) const;
  std::optional<std::string> resend(int row, int from_col, int to_col) const;
  void glyph(std::string& out, std::uint8_t ch, std::optional<CellStyle>& style,
             std::optional<bool>& acs, const CellStyle& want) const;
  void show_cursor(std::string& out, bool visible);
  // A capability with parameters, as expand_capability gives it, expanded once for each set of
  // parameters: the moves are weighed many times a frame.
  const std::string& expand(const std::string& capability, int p1, int p2 = 0) const;

  TerminalCaps caps_;
  Glyphs glyphs_;
  bool line_set_;  // glyphs of the terminal's line-drawing set are drawn with it
  ColourMode colours_;
  bool marks_highlight_;
  Screen marked_{};  // the last frame with the highlight's marks, where the writer marks it
  StyleSetter styles_;
  std::array<char, 128> acs_map_{};  // VT100 line-drawing character -> the terminal's
  struct Expansion {
    const std::string* capability;
    int p1, p2;
    bool operator==(const Expansion&) const = default;
  };
  struct ExpansionHash {
    std::size_t operator()(const Expansion& e) const;
  };
  mutable std::unordered_map<Expansion, std::string, ExpansionHash> expansions_;

  std::array<std::array<Cell, kTableCols>, kTableRows> table_{};  // the last frame's cells
  int cursor_row_ = 0, cursor_col_ = 0;                           // the last frame's cursor
  bool has_frame_ = false;

  // What the terminal shows.
  bool drawn_ = false;  // table_ is on the terminal at (top_, left_)
  bool notice_ = false;
  int rows_ = 0, cols_ = 0, top_ = 0, left_ = 0;
  std::optional<CellStyle> style_;
  std::optional<bool> acs_;
  std::optional<Cursor> cursor_;
  std::optional<bool> cursor_visible_;
};

}  // namespace tavorn
