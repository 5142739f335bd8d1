// The bytes that bring a terminal up to date with the table: the pure half of the real terminal.
//
// The writer keeps the table's 40 x 16 cells as last given and what it knows of the terminal:
// whether those cells are what it shows, its attributes, its character set, where its cursor
// stands and whether the cursor is visible. A frame sends only the cells that changed, changes
// only the attributes that differ, takes the runs of changed cells in the order that costs least
// as it weighs them, and reaches each run by the shortest way there (relative moves, tabs, a
// carriage return, an absolute move, the unchanged cells in between sent again, or back to the
// place the frame saved). The table stands where table_place() puts it; below 40 x 16 a notice
// takes its place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "table/terminal.h"
#include "terminal/cell_style.h"
#include "terminal/cheapest_order.h"
#include "terminal/move_planner.h"
#include "terminal/table_place.h"
#include "terminal/terminal_caps.h"

namespace tavorn {

// How the writer draws code page 437.
enum class Glyphs {
  unicode,       // every glyph in UTF-8
  one_cell,      // for a terminal that draws glyphs of ambiguous width two cells wide: the
                 // lines, corners, tees and cross from its line-drawing set where it keeps the
                 // set in UTF-8, every other glyph as its ASCII look-alike
  line_drawing,  // no UTF-8: the same from the terminal's line-drawing set and ASCII
  ascii,         // printable ASCII look-alikes alone
};

class ScreenWriter {
 public:
  // `utf8`: code page 437 as UTF-8; otherwise the terminal's line-drawing set and ASCII.
  ScreenWriter(const TerminalCaps& caps, bool utf8, ColourMode colours);
  // Draws from now on with `glyphs`; the next frame is drawn whole.
  void set_glyphs(Glyphs glyphs);
  Glyphs glyphs() const { return glyphs_; }
  // Whether the writer moves by the terminal's tab stops, taken to be every tab_width columns
  // as the terminal starts with them (on by default where the terminal has ht and it); after a
  // change the next frame is drawn whole.
  void set_tabs(bool on) {
    if (tabs_ != on) forget();
    tabs_ = on;
    planner_.set_tabs(on);
  }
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
    saved_.reset();
  }

  // Whether the terminal goes back to the place saved by sc at every rc after it, as xterm does,
  // rather than only at the first (off by default: a terminal is not taken to).
  void set_restores_many(bool many) { restores_many_ = many; }

  // Whether the writer shows the highlight by characters: on a terminal without colours, reverse
  // video, standout or bold (a VT52), a run of cells in reverse video has > before it and < after
  // it, in the cells beside it (a menu's frame), so that the highlighted item can be seen.
  bool marks_highlight() const { return marks_highlight_; }

 private:
  using Cursor = Position;
  struct Saved {
    Cursor cursor;
    std::optional<CellStyle> style;
    std::optional<bool> acs;
  };
  // What the writer knows of the terminal, kept while the orders of a frame are tried.
  struct State {
    std::array<std::array<Cell, kTableCols>, kTableRows> table;
    std::optional<CellStyle> style;
    std::optional<bool> acs;
    std::optional<Cursor> cursor;
    std::optional<bool> cursor_visible;
    std::optional<Saved> saved;
  };
  State state() const;
  void set_state(const State& s);
  // Where the cursor stands and what is set: what a step of a frame starts from.
  struct Pen {
    std::optional<Cursor> cursor;
    std::optional<CellStyle> style;
    std::optional<bool> acs;
  };
  // Changed cells side by side on a row, of one colour: columns [col, end).
  struct Run {
    int row, col, end;
    CellStyle colour;
    int colour_index = 0;     // its colour among the frame's
    int text = 0;             // the bytes of its glyphs, its colour set
    std::optional<bool> acs;  // the character set its glyphs leave the terminal in
  };
  // Puts in runs_ the cells of `screen` that differ from what the terminal shows.
  void find_runs(const Screen& screen);
  // The shortest of the orders tried (each from the terminal as `before` holds it), and the
  // terminal as it leaves it in `after`.
  struct Tried {
    std::string out;
    State after;
    bool any = false;
  };
  void consider(const Screen& screen, bool save, const State& before, Tried& best);
  void try_orders(const Screen& screen, bool can_save, const State& before, Tried& best);
  // Puts in order_ the runs colour by colour, the colour the terminal has first.
  void order_by_colour();
  // The runs in order_, then the cursor put where it goes; with `save`, its place saved first.
  void send_runs(const Screen& screen, bool save, std::string& out);
  // What the orders of the runs are weighed by: the colours of the frame by number, the bytes
  // that change from one to another, and each cell's colour and glyph bytes as shown.
  void weigh_cells(const Screen& screen);
  int colour_index(const CellStyle& colour);
  int pen_colour(const Pen& pen) const;
  int colour_change(int from, int to) const;  // from -1: from nothing known
  // The bytes of the cheapest way from the pen to a cell, as move_to sends it (`last`: the
  // frame's last move, where a way back to the saved place spends it); `colour` is set to the
  // colour that sending cells again on the way leaves, -1 for none.
  int move_cost(const Pen& pen, int row, int col, int& colour, bool last = false) const;
  // The way back to the place saved, where rc brings back `style` and `acs`.
  std::optional<MovePlanner::Back> way_back(const std::optional<CellStyle>& style,
                                            const std::optional<bool>& acs, bool last) const;
  // The cells sent again on a way, as the search weighs them (from the colours and glyph bytes
  // of weigh_cells) and as move_to sends them.
  struct CellsAsWeighed;
  struct CellsAsSent;
  // The bytes that reach a run from the pen and send it, and where the run leaves the pen.
  int step_cost(const Pen& pen, const Run& run) const;
  Pen pen_after(const Run& run) const;
  // The bytes that put the cursor in its place at the end of a frame (back to the place saved,
  // where the frame saved it).
  int finish_cost(const Pen& pen) const;
  // Puts in order_ the order of the runs that sends least, by what each step costs (with
  // `save`, the frame saves the cursor first).
  void search_order(bool save);
  // The costs search_order goes by: from the frame's start to each run, from each run's end to
  // each other run, and from each run's end to the cursor's place.
  void weigh_steps(bool save);
  // Puts in order_ the runs colour by colour, each colour's in reading order or each time the
  // cheapest to reach next.
  void colour_order();
  std::vector<int> reading_, nearest_;
  std::vector<Run> runs_;
  std::vector<int> order_;
  // The weights, and the search's table of the cheapest ways, kept between frames.
  std::vector<CellStyle> colours_seen_;
  std::vector<int> changes_;
  // Each cell's colour (an index into colours_seen_) and the bytes of its glyph, small numbers.
  std::array<std::uint16_t, kTableRows * kTableCols> cell_colour_{}, glyph_bytes_{};
  std::vector<Pen> ends_;
  LegCosts legs_;
  std::vector<int> best_;
  std::vector<bool> taken_;
  // Where the terminal holds the cursor saved (sc), with the attributes and character set that
  // rc brings back with it; rc is a way back there only while those are still set. Unless the
  // terminal is known to go back to it as often as asked, one rc spends it: some terminals
  // (zutty) go back only the first time after a save, so each way back has a save of its own.
  // A place saved and not yet spent stays for a later frame until the terminal is drawn whole
  // or forgotten.
  std::optional<Saved> saved_;
  bool restores_many_ = false;
  // Whether a way back to the saved place before a frame's last move saves it again (rc sc), so
  // that the frame can go back once more; else it spends it.
  bool rearm_ = false;
  bool again_after(bool last) const { return !restores_many_ && rearm_ && !last; }

  std::string draw(int rows, int cols);
  const Screen& with_marks(const Screen& screen);
  void draw_notice(std::string& out, int rows, int cols);
  void start_whole(std::string& out);
  bool matches_cleared(const Cell& cell) const;
  void put_cell(std::string& out, int row, int col, const Cell& cell);
  // `last`: the frame's last move, after which the place saved is not gone back to again.
  void move_to(std::string& out, int row, int col, bool last = false);
  // The bytes that send the cells of row from from_col up to to_col again, as the terminal shows
  // them; nothing where they are not the table's cells as drawn.
  std::optional<int> resend_cost(int row, int from_col, int to_col) const;
  mutable std::string resent_;
  void glyph(std::string& out, std::uint8_t ch, std::optional<CellStyle>& style,
             std::optional<bool>& acs, const CellStyle& want) const;
  void show_cursor(std::string& out, bool visible);
  TerminalCaps caps_;
  MovePlanner planner_;
  Glyphs glyphs_;
  bool tabs_ = true;
  bool line_set_;  // glyphs of the terminal's line-drawing set are drawn with it
  bool marks_highlight_;
  Screen marked_{};  // the last frame with the highlight's marks, where the writer marks it
  StyleSetter styles_;
  std::array<char, 128> acs_map_{};        // VT100 line-drawing character -> the terminal's
  std::array<CellStyle, 256> style_of_{};  // each attribute byte's look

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
