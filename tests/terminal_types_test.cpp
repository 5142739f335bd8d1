// What differs from one terminal type to the next, end to end on a pseudo-terminal: each type's
// own strings for its keys, typed as the terminal would send them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal_caps.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

const std::string kBinary = TAVORN_BINARY;

std::vector<std::string> environment(const std::string& type, const std::string& locale,
                                     const ScratchDir& dir) {
  return {"TERM=" + type, "LC_ALL=" + locale, "PATH=/usr/bin:/bin",
          "XDG_STATE_HOME=" + (dir.path() / "state").string()};
}

// The string terminfo gives a key on a terminal type.
std::string key_string(const TerminalCaps& caps, std::uint8_t scan) {
  for (const KeySequence& key : caps.keys) {
    if (key.key == PcKey{0, scan}) return key.bytes;
  }
  return {};
}

class OwnKeys : public ::testing::TestWithParam<const char*> {};

// F1 opens the help, Up and Right deal, Down and Left bet for Player 1, each as the terminal type
// sends it; on sun, cons25 and vt52 those are strings no other terminal sends for them.
TEST_P(OwnKeys, FunctionKeyAndArrowsAsTheTerminalSendsThem) {
  const std::optional<TerminalCaps> caps = read_terminfo(GetParam());
  ASSERT_TRUE(caps) << "no terminfo description of " << GetParam();
  const std::string f1 = key_string(*caps, pc::kF1), up = key_string(*caps, pc::kUp),
                    down = key_string(*caps, pc::kDown), left = key_string(*caps, pc::kLeft),
                    right = key_string(*caps, pc::kRight);
  for (const std::string* key : {&f1, &up, &down, &left, &right}) ASSERT_FALSE(key->empty());

  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment(GetParam(), "C.UTF-8", dir));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
  program.settle(100ms);
  program.type("\r");
  ASSERT_TRUE(program.wait_for_text("F1=Help")) << program.output();
  program.settle(100ms);

  struct Step {
    std::string keys;
    const char* shows;
  };
  const Step steps[] = {
      {up + right, "Winner|plit:"},  // Up from Player 1 to Deal, Right picks it
      {down + left, "Bet Action"},   // Down to Player 1, Left picks it
      {"\x1b", "F1=Help"},           // Esc leaves the Bet Action menu
      {f1, "Faro Help File"},        // F1 in the main menu
      {"\x1b", "F1=Help"},           // Esc leaves the help
      {"\x1b", "quit?"},             // Esc in the main menu
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shows);
    const std::size_t mark = program.output().size();
    program.type(step.keys);
    // A deal may be a split, whose S may stand already from "Soda:": wait for either.
    const std::string shows = step.shows;
    const std::string first = shows.substr(0, shows.find('|'));
    const std::string second =
        shows.find('|') == std::string::npos ? first : shows.substr(shows.find('|') + 1);
    ASSERT_TRUE(program.wait_for([&](const std::string& out) {
      return out.find(first, mark) != std::string::npos ||
             out.find(second, mark) != std::string::npos;
    })) << program.output().substr(mark);
    program.settle(100ms);
  }
  program.type("y");
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

INSTANTIATE_TEST_SUITE_P(Types, OwnKeys,
                         ::testing::Values("sun", "cons25", "vt52", "linux", "screen",
                                           "xterm-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A click on Deal deals, unless the table was told to leave the mouse alone: then a report that
// comes anyway (another program left reporting on) does nothing at all, not even ring the bell.
TEST(NoMouse, ReportsThatComeAnywayActOnNothing) {
  struct Case {
    std::vector<std::string> args;
    bool deals;
  };
  const Case cases[] = {{{}, true}, {{"--no-mouse"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deals ? "mouse" : "--no-mouse");
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment("xterm-256color", "C.UTF-8", dir),
                       25, 80, PtyStart{.args = c.args});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
    program.settle(100ms);
    program.type("\r");
    ASSERT_TRUE(program.wait_for_text("F1=Help")) << program.output();
    program.settle(100ms);
    // Deal is the first item of the menu, one row below the top of the table at row 4, column 20,
    // one column in; both report forms, press and release.
    const std::size_t mark = program.output().size();
    program.type("\x1b[<0;22;6M\x1b[<0;22;6m");
    program.settle(300ms);
    program.type("\x1b[M 6&\x1b[M#6&");
    program.settle(300ms);
    const std::string after = program.output().substr(mark);
    EXPECT_EQ(
        (after.find("Winner") != std::string::npos || after.find("plit:") != std::string::npos),
        c.deals)
        << after;
    EXPECT_EQ(after.find('\a'), std::string::npos) << after;
    program.type("\x1b");
    ASSERT_TRUE(program.wait_for_text("quit?", mark)) << program.output().substr(mark);
    program.type("y");
    const std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

}  // namespace
}  // namespace tavorn
