// Ctrl-L in the real program, in a tmux pane: whatever another program wrote over the table (a
// `wall` message, a noisy ssh), in every state of the table and under the notice of a terminal too
// small, Ctrl-L gives back exactly the screen that was there, attributes and cursor included, and
// is no key to the table: no bell, nothing acted on.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/built_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

// A state of the table and the tmux keys that reach it from the first main menu.
struct State {
  const char* name;
  std::vector<const char*> keys;
  const char* shows;  // a text the pane shows in that state
  bool too_small = false;
};

// A terminal type and a locale to run the table in.
struct Type {
  const char* term;
  const char* locale;
};

struct RedrawCase {
  State state;
  Type type;
};

void PrintTo(const RedrawCase& c, std::ostream* out) {
  *out << c.state.name << " under " << c.type.term;
}

// The pane once the table has answered Ctrl-L: it has written again since `mark` (bytes of the
// recording `file`) and the pane shows `expected`.
std::string redrawn(const TmuxPane& pane, const std::string& file, std::size_t mark,
                    const std::string& expected) {
  return pane.settled(
      [&](const std::string& now) { return pane.file(file).size() > mark && now == expected; });
}

// Writes `bytes` to the pane's terminal as another program would: they reach the screen, not the
// table's input.
bool write_to_pane(const TmuxPane& pane, const std::string& bytes) {
  const int fd = ::open(pane.format("#{pane_tty}").c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) return false;
  const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return whole;
}

class CtrlL : public ::testing::TestWithParam<RedrawCase> {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(CtrlL, GivesBackTheExactScreenAfterGarbageWasWrittenOverIt) {
  const RedrawCase& c = GetParam();
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25,
                std::string("TERM=") + c.type.term + " LC_ALL=" + c.type.locale +
                    " XDG_STATE_HOME=" + shell_quoted(dir.path().string()) + " " +
                    shell_quoted(kBinary) + " --seed=3");
  ASSERT_TRUE(pane.wait_for_text("shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  for (const char* key : c.state.keys) pane.keys(key);
  if (c.state.too_small) pane.resize(30, 10);
  ASSERT_TRUE(pane.wait_for_text(c.state.shows)) << pane.screen();
  const std::string before = pane.settled(
      [&](const std::string&) { return pane.screen().find(c.state.shows) != std::string::npos; });
  pane.record_output("after-garbage");

  // Text, colours left on, a cleared line, a cursor moved away: what a wall message or a noisy
  // program leaves.
  ASSERT_TRUE(write_to_pane(pane,
                            "\x1b[3;5H\x1b[1;31;44mBroadcast message from root\r\n"
                            "\x1b[2Kthe system is going down\x1b[7m !!! \x1b[12;1H\x1b[K"
                            "garbage garbage garbage"));
  const std::string spoilt = pane.settled([&](const std::string&) {
    return pane.screen().find("garbage garbage garbage") != std::string::npos;
  });
  ASSERT_NE(spoilt, before);

  std::size_t mark = pane.file("after-garbage").size();
  pane.keys("C-l");
  EXPECT_EQ(redrawn(pane, "after-garbage", mark, before), before);
  EXPECT_EQ(pane.file("after-garbage").find('\a'), std::string::npos) << "a bell rang";
  ASSERT_EQ(pane.format("#{pane_dead}"), "0");
  // Nothing was acted on: the same key again changes nothing.
  mark = pane.file("after-garbage").size();
  pane.keys("C-l");
  EXPECT_EQ(redrawn(pane, "after-garbage", mark, before), before);
}

const State kStates[] = {
    {"main_menu", {}, "F1=Help"},
    {"bet_action_menu", {"Enter"}, "Bet Action"},
    {"help", {"F1"}, "Faro Help File"},
    {"bet_list",
     {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"},
     "Player Bets"},
    {"quit_question", {"Escape"}, "Do you want to quit?"},
    {"too_small", {}, "at least 40 x 16", true},
};

const Type kTypes[] = {{"xterm-256color", "C.UTF-8"}, {"screen", "C.UTF-8"}, {"linux", "C"}};

std::vector<RedrawCase> all_cases() {
  std::vector<RedrawCase> cases;
  for (const State& s : kStates)
    for (const Type& t : kTypes) cases.push_back({s, t});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(States, CtrlL, ::testing::ValuesIn(all_cases()), [](const auto& info) {
  std::string name = std::string(info.param.state.name) + "_" + info.param.type.term;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
}  // namespace tavorn
