// The real terminal over the link that carries it, end to end on a pseudo-terminal: frames close
// behind each other wait for the terminal's answer to where its cursor is (a terminal that
// answers at once, late, in pieces or never), and a storm of resizes is drawn whole once the
// size holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

const std::string kQuestion = "\x1b[6n";
const std::string kClear = "\x1b[H\x1b[2J";

std::size_t count(const std::string& out, const std::string& what, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t at = out.find(what, from); at != std::string::npos;
       at = out.find(what, at + what.size()))
    ++n;
  return n;
}

// Whether the output from `mark` on shows a turn dealt.
bool dealt(const std::string& out, std::size_t mark) {
  return out.find("Winner", mark) != std::string::npos ||
         out.find("plit:", mark) != std::string::npos;
}

// How a model terminal answers the question where its cursor is.
struct Answering {
  const char* name;
  std::chrono::milliseconds gap;                   // between the Downs
  std::optional<std::chrono::milliseconds> delay;  // from the question to the answer; none: never
  std::chrono::milliseconds split;                 // from the answer's first piece to its second
  std::size_t least, most;                         // questions asked from the first Down on
  const char* type = "xterm-256color";             // the terminal's type
  const char* down = "\x1b[B";                     // and its Down key
};

const Answering kAnswerings[] = {
    // Asked once; with no answer the frames go on after a short wait, and nothing is asked
    // again.
    {.name = "never", .gap = 10ms, .delay = {}, .split = 0ms, .least = 1, .most = 1},
    // An answer that comes back at once shows a link that keeps up: asked again only now and
    // then.
    {.name = "at_once", .gap = 10ms, .delay = 0ms, .split = 0ms, .least = 1, .most = 3},
    // A link slow to carry the frames: each frame that follows another closely asks again, and
    // the answer's pieces come further apart than the rest of a key's.
    {.name = "late_in_pieces", .gap = 10ms, .delay = 30ms, .split = 40ms, .least = 2, .most = 25},
    // Answers that come only after the frames stopped waiting for them are still no keys, and
    // each lets the next frame close behind another ask again.
    {.name = "after_the_limit", .gap = 10ms, .delay = 400ms, .split = 0ms, .least = 1, .most = 25},
    // A frame alone asks nothing: what each move sends is only the move.
    {.name = "keys_far_apart", .gap = 150ms, .delay = 0ms, .split = 0ms, .least = 0, .most = 0},
    // A VT52 cannot be asked: its frames never wait.
    {.name = "vt52",
     .gap = 10ms,
     .delay = {},
     .split = 0ms,
     .least = 0,
     .most = 0,
     .type = "vt52",
     .down = "\033B"},
};

class Pacing : public ::testing::TestWithParam<Answering> {};

// Down is typed 25 times from Player 1 (twelve steps short of two whole turns of the thirteen
// items: Deal), then Enter: a turn is dealt only when every Down was taken as one and nothing
// else became a key. The terminal answers each question the table asks after `delay`, its
// answer cut in two `split` apart (an answer for a row in the middle of the table), or never.
TEST_P(Pacing, FramesCloseTogetherWaitForTheTerminalsAnswerAndNoAnswerIsAKey) {
  const Answering& c = GetParam();
  {
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment({.type = c.type, .locale = "C"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.to_main_menu()) << program.output();
    const std::size_t mark = program.output().size();
    // The terminal: each question seen is answered `delay` after it was seen, the second piece
    // `split` after the first; a key typed meanwhile comes after the answer, as a terminal sends
    // it.
    std::vector<std::chrono::steady_clock::time_point> seen;
    std::size_t pieces = 0;  // pieces of answers typed
    std::string typed_meanwhile;
    auto answer = [&](const std::string& out) {
      const auto now = std::chrono::steady_clock::now();
      while (seen.size() < count(out, kQuestion, mark)) seen.push_back(now);
      if (!c.delay) return false;
      while (pieces < 2 * seen.size()) {
        const auto due = seen[pieces / 2] + *c.delay + (pieces % 2 ? c.split : 0ms);
        if (now < due) break;
        program.type(pieces % 2 ? "21R" + std::exchange(typed_meanwhile, "") : "\x1b[12;");
        ++pieces;
      }
      return false;
    };
    for (int k = 0; k < 25; ++k) {
      if (pieces % 2) {
        typed_meanwhile += c.down;
      } else {
        program.type(c.down);
      }
      program.wait_for(answer, c.gap);
    }
    // The last screen is drawn however the questions went; then Enter deals.
    program.wait_for(answer, 600ms);
    const std::size_t asked = count(program.output(), kQuestion, mark);
    EXPECT_GE(asked, c.least);
    EXPECT_LE(asked, c.most);
    program.type("\r");
    ASSERT_TRUE(program.wait_for([&](const std::string& out) { return dealt(out, mark); }))
        << program.output().substr(mark);
    program.wait_for(answer, 200ms);
    EXPECT_EQ(program.output().find('\a', mark), std::string::npos) << "a bell";
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, mark));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Pacing, ::testing::ValuesIn(kAnswerings),
                         [](const auto& info) { return std::string(info.param.name); });

// Quitting just after a frame asked where the cursor is: the table takes the answer before it
// lets the terminal go, or the terminal would hand it to the shell, which takes it as typed text
// (the pseudo-terminal, given back its settings, echoes it).
TEST(Pacing, AnAnswerOnItsWayAtTheEndIsTakenBeforeTheTerminalIsGivenBack) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu()) << program.output();
  const std::size_t mark = program.output().size();
  const auto asked = [&](const std::string& out) { return count(out, kQuestion, mark) > 0; };
  for (int k = 0; k < 10 && !asked(program.output()); ++k) {
    program.type("\x1b[B");
    program.wait_for(asked, 10ms);
  }
  ASSERT_TRUE(asked(program.output())) << program.output().substr(mark);
  const auto question = std::chrono::steady_clock::now();
  program.type("\x1b");
  ASSERT_TRUE(program.wait_for_text("quit?", mark)) << program.output().substr(mark);
  program.type("y");
  std::this_thread::sleep_until(question + 100ms);
  program.type("\x1b[12;21R");
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  program.settle(100ms);
  EXPECT_EQ(program.output().find("12;21R", mark), std::string::npos)
      << program.output().substr(mark);
}

// Two hundred resizes as fast as they come, through sizes the table fits and one it does not:
// the table is drawn whole a few times at most, the last time at the last size, centred there;
// a resize to a size too small and back still shows the notice and then the table.
TEST(Resizes, AStormIsDrawnWholeOnceTheSizeHolds) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment({.locale = "C"}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu()) << program.output();
  std::size_t mark = program.output().size();
  const std::pair<int, int> sizes[] = {{30, 100}, {25, 80}, {10, 30}, {40, 120}, {24, 81}};
  for (int i = 0; i < 200; ++i) {
    const auto [rows, cols] = sizes[i % std::size(sizes)];
    program.resize(rows, cols);
    std::this_thread::sleep_for(1ms);
  }
  program.resize(30, 100);
  // The table drawn whole at the last size, its status line too; then anything after it.
  ASSERT_TRUE(program.wait_for([&](const std::string& out) {
    const std::size_t whole = out.rfind(kClear);
    return whole != std::string::npos && whole >= mark &&
           out.find("\x1b[8;31H", whole) != std::string::npos &&
           out.find("F1=Help", whole) != std::string::npos;
  })) << program.output().substr(mark);
  program.settle(300ms);
  const std::string storm = program.output().substr(mark);
  const std::size_t wholes = count(storm, kClear, 0);
  EXPECT_GE(wholes, 1u);
  EXPECT_LE(wholes, 3u) << storm.size() << " B";
  // Centred on 30 x 100: the table's top-left corner at row 8, column 31 (counted from 1).
  const std::string last = storm.substr(storm.rfind(kClear));
  EXPECT_NE(last.find("\x1b[8;31H"), std::string::npos) << last;
  EXPECT_EQ(last.find("at least 40 x 16"), std::string::npos) << last;

  // Too small, held: the notice; back to a size that fits: the table and its status line.
  mark = program.output().size();
  program.resize(10, 30);
  ASSERT_TRUE(program.wait_for_text("at least 40 x 16", mark)) << program.output().substr(mark);
  program.settle(100ms);
  mark = program.output().size();
  program.resize(25, 80);
  ASSERT_TRUE(program.wait_for_text("F1=Help", mark)) << program.output().substr(mark);
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, mark));
}

}  // namespace
}  // namespace tavorn
