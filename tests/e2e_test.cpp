// End-to-end runs of the built program in tmux at a fixed size: keys are typed with send-keys
// and the screen is read back with capture-pane. Each test has a tmux server of its own (a
// unique -L socket), killed at its end, and every wait polls the pane up to a deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

// Line `row` of the pane is `text` drawn from column `col` on, blanks before it.
bool line_is(const std::vector<std::string>& lines, int row, int col, const std::string& text) {
  return static_cast<int>(lines.size()) > row &&
         lines[static_cast<std::size_t>(row)] ==
             std::string(static_cast<std::size_t>(col), ' ') + text;
}
bool line_starts(const std::vector<std::string>& lines, int row, int col, const std::string& text) {
  return static_cast<int>(lines.size()) > row &&
         lines[static_cast<std::size_t>(row)].rfind(
             std::string(static_cast<std::size_t>(col), ' ') + text, 0) == 0;
}

// In an 80 x 25 pane the 40 x 16 table stands at row 4, column 20.
constexpr int kTop = 4;
constexpr int kLeft = 20;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
  const std::string program = shell_quoted(kBinary);
};

TEST_F(EndToEnd, TableIsCentredKeysWorkAndQuittingRestoresTheTerminal) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25, program);
  ASSERT_TRUE(pane.wait_for([](const std::vector<std::string>& l) {
    return line_is(l, kTop + 15, kLeft, " Done shuffling -- press Enter");
  })) << pane.screen();
  auto lines = pane.lines();
  EXPECT_TRUE(line_starts(lines, kTop, kLeft, "\u250C")) << pane.screen();
  EXPECT_NE(lines[kTop].find(" Welcome to the Faro Table! "), std::string::npos);

  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for([](const std::vector<std::string>& l) {
    return line_is(l, kTop + 15, kLeft, " F1=Help  Arrows/Enter=Pick  Esc=Exit") &&
           line_starts(l, kTop, kLeft, "\u250C\u2500 Menu \u2500\u2510");
  })) << pane.screen();

  // Ctrl-C is Esc, as everywhere in the table: it asks whether to quit, and n goes on. Up moves
  // from Player 1 to Deal, and Enter deals a turn.
  pane.keys("C-c");
  ASSERT_TRUE(pane.wait_for_text(" Do you want to quit? (y,n):")) << pane.screen();
  pane.keys("n");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  pane.keys("Up");
  pane.keys("Enter");
  // The cue sheet then names the winner, or the rank of a split.
  ASSERT_TRUE(pane.wait_for_turn()) << pane.screen();

  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text(" Do you want to quit? (y,n):")) << pane.screen();
  // The cursor waits just after the question.
  EXPECT_EQ(pane.cursor(), std::make_pair(kTop + 15, kLeft + 29));
  pane.type("y");
  ASSERT_TRUE(pane.wait_for_end()) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
  EXPECT_TRUE(pane.terminal_settings_restored());
  EXPECT_EQ(pane.screen().find("FARO TABLE"), std::string::npos) << pane.screen();
}

TEST_F(EndToEnd, TooSmallWindowShowsANoticeUntilItIsEnlarged) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 30, 10, program);
  ASSERT_TRUE(pane.wait_for_text("at least 40 x 16")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Welcome"), std::string::npos) << pane.screen();

  pane.resize(80, 25);
  ASSERT_TRUE(pane.wait_for([](const std::vector<std::string>& l) {
    return line_starts(l, kTop, kLeft, "\u250C") &&
           l[kTop].find(" Welcome to the Faro Table! ") != std::string::npos;
  })) << pane.screen();
  EXPECT_EQ(pane.screen().find("at least 40 x 16"), std::string::npos) << pane.screen();
}

TEST_F(EndToEnd, EndingSignalsRestoreTheTerminalAndExitWith128PlusTheSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    // The program takes the place of a shell that wrote its process number down.
    ScratchDir dir;
    TmuxPane pane(dir.path(), 80, 25, "sh -c 'echo $$ > pid; exec \"$0\"' " + program);
    ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << sig << "\n" << pane.screen();
    const int pid = std::atoi(pane.file("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(pane.wait_for_end()) << sig << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), 128 + sig);
    EXPECT_TRUE(pane.terminal_settings_restored()) << sig;
    EXPECT_EQ(pane.screen().find("Welcome"), std::string::npos) << sig << "\n" << pane.screen();
  }
}

TEST_F(EndToEnd, WithoutColoursOrUtf8TheHighlightIsReverseVideoAndAllIsAscii) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25, "LC_ALL=C NO_COLOR=1 " + program);
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
  for (unsigned char c : pane.screen()) ASSERT_LT(c, 0x80) << pane.screen();
  const auto lines = split_lines(pane.screen_with_attributes());
  ASSERT_GT(lines.size(), static_cast<std::size_t>(kTop + 2));
  EXPECT_NE(lines[kTop + 2].find("\x1b[7m\x0fPlayer 1"), std::string::npos) << lines[kTop + 2];
  // No colour is set anywhere.
  const std::regex colour(R"(\x1b\[(3[0-7]|4[0-7]|9[0-7]|10[0-7])m)");
  EXPECT_FALSE(std::regex_search(pane.screen_with_attributes(), colour));
}

TEST_F(EndToEnd, SuspendAndResumeRedrawsTheTable) {
  int status = 0;
  shell("command -v bash >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "bash is not installed";
  // An interactive shell, for job control.
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25, "PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(pane.wait_for_text("$")) << pane.screen();
  pane.type(program);
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("C-z");
  ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Done shuffling"), std::string::npos) << pane.screen();
  pane.type("fg");
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for([](const std::vector<std::string>& l) {
    return line_is(l, kTop + 15, kLeft, " Done shuffling -- press Enter") &&
           line_starts(l, kTop, kLeft, "\u250C");
  })) << pane.screen();
  // Ctrl-C is still a key after the return.
  pane.keys("C-c");
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
}

TEST_F(EndToEnd, TerminalsTooWeakOrUnknownAreRefusedWithOneLine) {
  const char* cases[] = {"TERM=dumb", "TERM=no-such-terminal", "TERM="};
  for (const char* setting : cases) {
    ScratchDir dir;
    TmuxPane pane(dir.path(), 80, 25, std::string(setting) + " " + program + " 2> error");
    ASSERT_TRUE(pane.wait_for_end()) << setting << "\n" << pane.screen();
    EXPECT_EQ(pane.exit_status(), 1) << setting;
    const auto error = split_lines(pane.file("error"));
    ASSERT_EQ(error.size(), 1u) << setting << ": " << pane.file("error");
    EXPECT_EQ(error[0].rfind("tavorn: ", 0), 0u) << error[0];
    EXPECT_TRUE(pane.terminal_settings_restored()) << setting;
    // Nothing but the script's own line reached the screen.
    const auto lines = pane.lines();
    EXPECT_TRUE(!lines.empty() && lines[0] == "-- ended --") << setting << "\n" << pane.screen();
  }
}

TEST_F(EndToEnd, AnUnknownTerminalTypeIsReportedWithoutItsControlBytes) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25, "TERM=\"$(printf 'x\\033[2Jy')\" " + program + " 2> error");
  ASSERT_TRUE(pane.wait_for_end()) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 1);
  EXPECT_EQ(pane.file("error"), "tavorn: unknown terminal type 'x\\x1b[2Jy'\n");
}

TEST(EndToEndWithoutTerminal, InputNotATerminalIsRefusedWithOneLine) {
  const fs::path out = fs::temp_directory_path() / ("tavorn-e2e-out-" + std::to_string(::getpid()));
  const fs::path err = fs::temp_directory_path() / ("tavorn-e2e-err-" + std::to_string(::getpid()));
  int status = 0;
  shell(shell_quoted(kBinary) + " < /dev/null > " + shell_quoted(out.string()) + " 2> " +
            shell_quoted(err.string()),
        &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(read_file(out), "");
  const auto error = split_lines(read_file(err));
  ASSERT_EQ(error.size(), 1u) << read_file(err);
  EXPECT_EQ(error[0], "tavorn: standard input and output must be a terminal");
  fs::remove(out);
  fs::remove(err);
}

}  // namespace
}  // namespace tavorn
