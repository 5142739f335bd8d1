// The ways the cursor gets from one place on the terminal to another, and their bytes.
//
// One function plans every way it knows (an absolute move; relative moves down or up, then a
// carriage return or not, tabs forward or back, and steps along the row or the cells in between
// sent again; or back to the place the frame saved, and on from there) and gives the cheapest as
// a plan: the bytes it costs and what it is made of. The screen writer weighs a move by the
// plan's bytes and sends a move by writing that same plan, so what it weighs is what it sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "table/terminal.h"
#include "terminal/table_place.h"
#include "terminal/terminal_caps.h"

namespace tavorn {

// The capabilities a move is made of. The first seven take parameters.
enum class MoveCap : std::uint8_t {
  cup,   // to a row and column
  hpa,   // to a column
  vpa,   // to a row
  cub,   // back a number of columns
  cuf,   // forward a number of columns
  cuu,   // up a number of rows
  cud,   // down a number of rows
  cub1,  // back a column
  cuf1,  // forward a column
  up1,   // up a row: cuu1, or the reverse index (ri) where it is shorter
  cud1,  // down a row
  cr,    // to the first column
  ht,    // forward to the next tab stop
  cbt,   // back to the tab stop before
  sc,    // save the cursor's place
  rc,    // back to the place saved
};
inline constexpr std::size_t kMoveCaps = 16;

// A place on the terminal.
struct Position {
  int row = 0, col = 0;
  bool operator==(const Position&) const = default;
};

// What sending cells of a row again costs, as the writer knows them: the bytes of the cells of
// `row` from column `from` up to `to` (terminal columns) and the colour they leave the terminal
// in (the writer's number for it, -1 for none); nothing where those cells cannot be sent again.
class CellsAgain {
 public:
  struct Cost {
    int bytes = 0;
    int colour = -1;
  };
  virtual std::optional<Cost> price(int row, int from, int to) const = 0;

 protected:
  ~CellsAgain() = default;
};

// A way to a place: what it is made of and what it costs.
struct MovePlan {
  // One step along an axis: `cap` sent `times` times with `param`; nothing where times is 0.
  struct Step {
    MoveCap cap = MoveCap::cup;
    int param = 0;
    int times = 0;
  };
  int bytes = 0;          // in all, with the cells sent again
  bool back = false;      // rc first, back to the place saved
  bool again = false;     // and sc after it, saving the place again
  bool absolute = false;  // cup to the place
  Step vertical, tabs, horizontal;
  bool cr = false;         // a carriage return after the vertical step
  int resend_from = -1;    // the cells from this column on sent again, after the moves
  int resent_colour = -1;  // the colour they leave
};

class MovePlanner {
 public:
  explicit MovePlanner(const TerminalCaps& caps);
  MovePlanner(const MovePlanner&) = delete;
  MovePlanner& operator=(const MovePlanner&) = delete;

  // Whether the ways along a row take the terminal's tab stops, every tab_width columns as the
  // terminal starts with them.
  void set_tabs(bool on) { tabs_ = on; }
  // The terminal has another size, with the table at `place`: the moves expanded for the size
  // before, for other places, are dropped.
  void resized(TablePlace place);

  // Where the cursor can go back to with rc, and whether the way back saves the place again.
  struct Back {
    Position to;
    bool again = false;
  };
  // The cheapest way from `from` (nothing: the cursor's place is not known) to `to`, by `back`
  // too where it is given; the cells in between are priced by `cells`. Sending cells again wins
  // a tie: it leaves nothing to go wrong on the way.
  MovePlan plan(const std::optional<Position>& from, Position to, const Back* back,
                const CellsAgain& cells) const;
  // The plan's moves, without the cells it sends again (the writer's to send).
  void write(const MovePlan& plan, Position to, std::string& out) const;

  // The bytes of a capability: a move's, with its parameters, or one without.
  const std::string& bytes(MoveCap cap, int p1 = 0, int p2 = 0) const;
  int size(MoveCap cap, int p1 = 0, int p2 = 0) const;

 private:
  static bool has_parameters(MoveCap cap) { return cap <= MoveCap::cud; }
  // The cheapest step of `delta` along an axis: single steps, a counted step or an absolute
  // one to `to`; its bytes, kFar where the terminal has none.
  MovePlan::Step axis(int delta, MoveCap one, MoveCap counted, MoveCap absolute, int to,
                      int& bytes) const;
  MovePlan::Step vertical(int from_row, int to_row, int& bytes) const;
  MovePlan::Step horizontal(int from_col, int to_col, int& bytes) const;
  // The ways from `from` by moves alone, in place of `best` where one is cheaper.
  void relative(Position from, Position to, const CellsAgain& cells, MovePlan& best) const;
  // A way along a row: a carriage return first or not, tabs forward or back, then steps from
  // where they leave the cursor, or the cells from there sent again.
  struct Across {
    bool cr = false;
    MoveCap tab = MoveCap::ht;
    int tabs = 0;
    int from = 0;         // where the steps or the cells sent again start
    bool resend = false;  // the cells from `from` sent again rather than steps
  };
  // Offers each way to column `col` along a row from from_col and, where the terminal has cr,
  // from the first column after one, with the bytes of its cr and tabs.
  template <class Offer>
  void ways_across(int from_col, int col, Offer offer) const;

  std::array<std::string, kMoveCaps> caps_;
  int tab_width_;
  bool tabs_ = true;
  TablePlace place_;

  // Each move with parameters expanded once for each set of them: the moves are weighed many
  // times a frame.
  struct Expansion {
    MoveCap cap;
    int p1, p2;
    bool operator==(const Expansion&) const = default;
  };
  struct ExpansionHash {
    std::size_t operator()(const Expansion& e) const;
  };
  mutable std::unordered_map<Expansion, std::string, ExpansionHash> expansions_;
  // The sizes of the moves weighed most, kept as numbers: cup to each cell of the table, and the
  // moves of one parameter by it; 0 where not yet known.
  static constexpr int kCountedMoves = 256;
  mutable std::array<std::uint8_t, kTableRows * kTableCols> cup_sizes_{};
  mutable std::array<std::array<std::uint8_t, kCountedMoves>, kMoveCaps> counted_sizes_{};
};

}  // namespace tavorn
