/*
 * Checks that the planner's estimate of a cursor move agrees with the bytes it then writes, and
 * that it picks the expected way in a set of known cases. Both tests read a terminal description,
 * build a planner from it, tell it where the table stands, then pass each plan to write() and look
 * at the output. A stub stands in for the screen's cells, so that sending cells again is either
 * cheap or ruled out. The descriptions come from the terminfo database of the machine that runs
 * the tests.
 */
#include "terminal/move_planner.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

// Cells sent again at a byte each, anywhere; or never.
struct ByteACell final : CellsAgain {
  explicit ByteACell(bool allowed) : allowed(allowed) {}
  std::optional<Cost> price(int, int from, int to) const override {
    // No price rules out sending cells again, so a plan must get there by cursor moves alone.
    if (!allowed) return std::nullopt;
    // The column `to` is not counted: from 22 to 23 is one cell, one byte.
    return Cost{to - from, -1};
  }
  bool allowed;
};

// What a plan weighs is what it sends: its moves as written, and the cells it sends again.
TEST(MovePlanner, APlanWeighsWhatItWrites) {
  // A type with no readable description ends the whole test there, and the types after it are not
  // tried.
  for (const char* type : {"xterm-256color", "vt100", "vt52", "linux", "screen", "ansi"}) {
    const std::optional<TerminalCaps> caps = read_terminfo(type);
    ASSERT_TRUE(caps) << type;
    MovePlanner planner(*caps);
    planner.resized(TablePlace{4, 20});
    for (const bool resend : {false, true}) {
      const ByteACell cells(resend);
      // Each place is also paired with itself, so staying put is weighed too.
      const Position places[] = {{4, 20}, {4, 27}, {9, 21}, {19, 59}, {12, 8}, {0, 0}, {24, 79}};
      for (const Position from : places) {
        for (const Position to : places) {
          for (const bool by_saved : {false, true}) {
            const MovePlanner::Back back{{10, 30}, by_saved};
            const MovePlan plan = planner.plan(from, to, by_saved ? &back : nullptr, cells);
            std::string out;
            planner.write(plan, to, out);
            // write() leaves the resent cells out of its output, so their bytes are added here,
            // one for each column from resend_from up to the target.
            const int resent = plan.resend_from >= 0 ? to.col - plan.resend_from : 0;
            EXPECT_EQ(plan.bytes, static_cast<int>(out.size()) + resent)
                << type << " from " << from.row << "," << from.col << " to " << to.row << ","
                << to.col << (by_saved ? " by the saved place" : "");
          }
        }
      }
    }
  }
}

TEST(MovePlanner, TakesTheCheapestWay) {
  const std::optional<TerminalCaps> caps = read_terminfo("xterm-256color");
  ASSERT_TRUE(caps);
  MovePlanner planner(*caps);
  planner.resized(TablePlace{4, 20});
  const ByteACell never(false), cheap(true);
  const MovePlanner::Back saved{{10, 30}, false};
  struct Case {
    const char* what;
    std::optional<Position> from;
    Position to;
    const MovePlanner::Back* back;
    const CellsAgain* cells;
    std::string bytes;
    int resend_from;
  };
  // Places count from 0 and the escape from 1, so {5, 22} is sent as 6;23. The way by the saved
  // place takes 5 bytes, against 8 for the direct address 11;32.
  const Case cases[] = {
      {.what = "unknown place",
       .from = std::nullopt,
       .to = {5, 22},
       .back = nullptr,
       .cells = &never,
       .bytes = "\x1b[6;23H",
       .resend_from = -1},
      {.what = "already there",
       .from = Position{5, 22},
       .to = {5, 22},
       .back = nullptr,
       .cells = &never,
       .bytes = "",
       .resend_from = -1},
      {.what = "a counted step",
       .from = Position{5, 22},
       .to = {5, 26},
       .back = nullptr,
       .cells = &never,
       .bytes = "\x1b[4C",
       .resend_from = -1},
      {.what = "single steps",
       .from = Position{5, 22},
       .to = {5, 20},
       .back = nullptr,
       .cells = &never,
       .bytes = "\b\b",
       .resend_from = -1},
      {.what = "down and back to the start",
       .from = Position{5, 22},
       .to = {6, 0},
       .back = nullptr,
       .cells = &never,
       .bytes = "\n\r",
       .resend_from = -1},
      {.what = "a tab",
       .from = Position{5, 22},
       .to = {5, 24},
       .back = nullptr,
       .cells = &never,
       .bytes = "\t",
       .resend_from = -1},
      {.what = "a cell sent again",
       .from = Position{5, 22},
       .to = {5, 23},
       .back = nullptr,
       .cells = &cheap,
       .bytes = "",
       .resend_from = 22},
      {.what = "back to the saved place",
       .from = Position{20, 70},
       .to = {10, 31},
       .back = &saved,
       .cells = &never,
       .bytes = "\x1b"
                "8\x1b[C",
       .resend_from = -1},
  };
  for (const Case& c : cases) {
    const MovePlan plan = planner.plan(c.from, c.to, c.back, *c.cells);
    std::string out;
    planner.write(plan, c.to, out);
    // The exact bytes are compared, so another way of equal length fails too.
    EXPECT_EQ(out, c.bytes) << c.what;
    EXPECT_EQ(plan.resend_from, c.resend_from) << c.what;
  }
}

}  // namespace
}  // namespace tavorn
