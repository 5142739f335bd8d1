// The real terminal end to end: the terminal types the program draws for, played, quit and
// ended by SIGTERM on a pseudo-terminal of their own, each left as found (its settings, the main
// screen, the mouse off, the cursor shown) with a cleared screen; the types it must refuse;
// mouse reporting; the notice of a terminal too small. Terminal types made up for a test are
// compiled with tic into a scratch directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "terminal/real_terminal.h"
#include "terminal/terminal_caps.h"
#include "tests/support/built_program.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kMouseOn = "\x1b[?1000h";
const std::string kMouseOff = "\x1b[?1000l";

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// True when the last `on` in `out` is followed by an `off`, or there is no `on` at all.
bool undone(const std::string& out, const std::string& on, const std::string& off) {
  const std::size_t last_on = out.rfind(on);
  if (on.empty() || last_on == std::string::npos) return true;
  const std::size_t last_off = out.rfind(off);
  return last_off != std::string::npos && last_off > last_on;
}

// What a terminal the table has let go of shows and is: its settings as before, off the table's
// screen, mouse reports off, pasted text no longer bracketed (and never asked for where the type
// has no such mode), the cursor shown, and the screen cleared after the last thing drawn
// (`last_text`).
void expect_left_as_found(const PtyProgram& program, const TerminalCaps& caps,
                          const std::string& type, const std::string& last_text) {
  const std::string& out = program.output();
  if (const auto paste = paste_modes(caps, type)) {
    EXPECT_NE(out.find(paste->first), std::string::npos);
    EXPECT_TRUE(undone(out, paste->first, paste->second));
  } else {
    EXPECT_EQ(out.find("\x1b[?2004h"), std::string::npos);
  }
  EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
  if (!caps.smcup.empty()) {
    EXPECT_NE(out.find(caps.smcup), std::string::npos);
    EXPECT_TRUE(undone(out, caps.smcup, caps.rmcup));
  }
  // Reporting is turned on and off by the entry's own XM where it has one.
  const std::string mouse_on = caps.xm.empty() ? kMouseOn : expand_capability(caps.xm, 1);
  const std::string mouse_off = caps.xm.empty() ? kMouseOff : expand_capability(caps.xm, 0);
  EXPECT_TRUE(undone(out, mouse_on, mouse_off));
  EXPECT_TRUE(undone(out, caps.civis, caps.cnorm));
  const std::size_t cleared = out.rfind(caps.sgr0 + caps.clear);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_GT(cleared, out.rfind(last_text));
}

class TerminalTypes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    caps = read_terminfo(GetParam());
    ASSERT_TRUE(caps) << "no terminfo description of " << GetParam();
  }
  std::optional<TerminalCaps> caps;
};

TEST_P(TerminalTypes, PlayedAndQuitTheTerminalIsLeftAsFound) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.type = GetParam(), .locale = locale}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
    program.settle(100ms);
    // Enter leaves the welcome; Down and Up move the highlight; Esc asks to quit. Each key once
    // the table has answered the one before.
    const std::size_t welcome = program.output().size();
    program.type("\r");
    ASSERT_TRUE(program.wait_for_text("F1=Help", welcome)) << program.output();
    for (const char* key : {"\x1b[B", "\x1b[A"}) {
      const std::size_t mark = program.output().size();
      program.type(key);
      ASSERT_TRUE(program.wait_for([&](const std::string& out) { return out.size() > mark; }))
          << program.output();
      program.settle(100ms);
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program));
    expect_left_as_found(program, *caps, GetParam(), "quit?");
  }
}

TEST_P(TerminalTypes, EndedBySigtermTheTerminalIsLeftAsFound) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment({.type = GetParam()}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
  program.settle(100ms);
  ASSERT_TRUE(program.signal(SIGTERM));
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << *status;
  expect_left_as_found(program, *caps, GetParam(), "shuffling");
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypes,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux",
                                           "vt100", "vt52", "ansi", "xterm-mono", "cons25", "sun",
                                           "Eterm", "cygwin", "pcansi", "xterm-r5", "wsvt25"),
                         [](const auto& info) { return test_name_of(info.param); });

// Terminal types of a test's own, compiled into a scratch directory.
class MadeUpTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    shell("command -v tic >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "tic is not installed";
  }
  // Compiles a terminfo source; false when tic refuses it.
  bool compile(const std::string& source) {
    const fs::path file = dir.path() / "types.src";
    std::ofstream(file) << source;
    int status = 0;
    shell("tic -x -o " + shell_quoted((dir.path() / "db").string()) + " " +
              shell_quoted(file.string()) + " >/dev/null 2>&1",
          &status);
    return status == 0;
  }
  std::string terminfo() const { return (dir.path() / "db").string(); }
  ScratchDir dir;
};

TEST_F(MadeUpTypes, ATypeThatCannotDrawTheTableIsRefusedBeforeAnythingIsSent) {
  ASSERT_TRUE(
      compile("noclear|cursor addressing but no way to clear, clear@, use=xterm-256color,\n"
              "nocup|no cursor addressing, cup@, use=xterm-256color,\n"
              "printer|a printing terminal, hc, use=xterm-256color,\n"
              "generic|a generic type, gn, use=xterm-256color,\n"
              // Cursor addressing the terminfo library cannot expand with numbers.
              "stringcup|prints a string, cup=\\E[%i%p1%s;%p2%dH, use=xterm-256color,\n"
              "quotecup|ends in a quote, cup=\\E[%i%p1%d;%p2%dH%', use=xterm-256color,\n"));
  const std::pair<const char*, const char*> cases[] = {
      {"noclear", "the terminal type 'noclear' cannot draw the table"},
      {"nocup", "the terminal type 'nocup' cannot draw the table"},
      {"printer", "the terminal type 'printer' cannot draw the table"},
      {"generic", "the terminal type 'generic' cannot draw the table"},
      {"stringcup", "the terminal type 'stringcup' cannot draw the table"},
      {"quotecup", "the terminal type 'quotecup' cannot draw the table"}};
  for (auto [type, message] : cases) {
    SCOPED_TRACE(type);
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.type = type, .terminfo = terminfo()}));
    const std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    // The one line on standard error (the same terminal) is all that reached it.
    EXPECT_EQ(program.output(), "tavorn: " + std::string(message) + "\r\n");
    EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
  }
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(MadeUpTypes, LongRestoreStringsAreSentWhole) {
  // Leaving the table's screen and showing the cursor come last in strings of 400 bytes and more.
  const std::string rmcup = repeated("\x1b[m", 130) + "\x1b[?1049l";
  const std::string cnorm = repeated("\x1b[?12l", 70) + "\x1b[?25h";
  ASSERT_TRUE(compile("longrestore|long strings to restore with, rmcup=" + repeated("\\E[m", 130) +
                      "\\E[?1049l, cnorm=" + repeated("\\E[?12l", 70) +
                      "\\E[?25h, use=xterm-256color,\n"));
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "quit");
    // Without a kept table, nothing comes after the terminal is given back.
    PtyProgram program(kBinary, dir.path().string(),
                       environment({.type = "longrestore", .terminfo = terminfo()}), 25, 80,
                       PtyStart{.args = {"--no-save"}});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
    program.settle(100ms);
    if (by_signal) {
      ASSERT_TRUE(program.signal(SIGTERM));
    } else {
      const std::size_t welcome = program.output().size();
      program.type("\r");
      ASSERT_TRUE(program.wait_for_text("F1=Help", welcome)) << program.output();
      program.type("\x1b");
      ASSERT_TRUE(program.wait_for_text("quit?", welcome)) << program.output();
      program.type("y");
    }
    const std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    const std::string& out = program.output();
    ASSERT_GE(out.size(), rmcup.size());
    EXPECT_EQ(out.substr(out.size() - rmcup.size()), rmcup);
    EXPECT_NE(out.rfind(cnorm), std::string::npos);
    EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
  }
}

// Leaves the welcome, asks to quit and says yes; false when the pane never gets there.
::testing::AssertionResult play_and_quit(const TmuxPane& pane) {
  const std::pair<const char*, const char*> steps[] = {
      {"Done shuffling", "Enter"}, {"F1=Help", "Escape"}, {"Do you want to quit?", "y"}};
  for (auto [text, key] : steps) {
    if (!pane.wait_for_text(text))
      return ::testing::AssertionFailure() << text << "\n" << pane.screen();
    pane.keys(key);
  }
  if (!pane.wait_for_end()) return ::testing::AssertionFailure() << pane.screen();
  return ::testing::AssertionSuccess();
}

// What the user finds after the end, on terminals without a screen of their own for the table
// (linux, vt100) and with one.
class CleanScreen : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Only the line the script writes after the program, at the top of an empty screen.
bool empty_but_the_end_line(const std::vector<std::string>& lines) {
  if (lines.empty() || lines[0] != "-- ended --") return false;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) return false;
  return true;
}

TEST_P(CleanScreen, QuittingLeavesAnEmptyScreenWithTheCursorAtTheTop) {
  ScratchDir dir;
  // A table that is not kept prints no tally after the quit.
  TmuxPane pane(dir.path(), 80, 25,
                std::string("TERM=") + GetParam() + " " + shell_quoted(kBinary) + " --no-save");
  ASSERT_TRUE(play_and_quit(pane));
  EXPECT_EQ(pane.exit_status(), 0);
  EXPECT_TRUE(empty_but_the_end_line(pane.lines())) << pane.screen();
}

TEST_P(CleanScreen, AnEndingSignalLeavesAnEmptyScreenWithTheCursorAtTheTop) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25,
                std::string("TERM=") + GetParam() + " sh -c 'echo $$ > pid; exec \"$0\"' " +
                    shell_quoted(kBinary));
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  const int pid = std::atoi(pane.file("pid").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  ASSERT_TRUE(pane.wait_for_end()) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 128 + SIGHUP);
  EXPECT_TRUE(empty_but_the_end_line(pane.lines())) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(InTmux, CleanScreen, ::testing::Values("linux", "vt100", "xterm-256color"),
                         [](const auto& info) { return test_name_of(info.param); });

TEST(RawSettings, KeysComeAsTheyAreTypedAndCtrlZStillSuspends) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
  const std::optional<termios> playing = program.settings();
  ASSERT_TRUE(playing);
  EXPECT_FALSE(playing->c_lflag & (ICANON | ECHO | IEXTEN));
  EXPECT_FALSE(playing->c_iflag & (IXON | ICRNL));  // Ctrl-S, Ctrl-Q and Enter as typed
  EXPECT_FALSE(playing->c_oflag & OPOST);           // a line feed only moves down
  EXPECT_TRUE(playing->c_lflag & ISIG);
  EXPECT_EQ(playing->c_cc[VINTR], _POSIX_VDISABLE);  // Ctrl-C and Ctrl-\ are keys
  EXPECT_EQ(playing->c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(playing->c_cc[VSUSP], program.settings_before().c_cc[VSUSP]);
}

// A terminal type and a locale to run it in.
struct TypeAndLocale {
  const char* type;
  const char* locale;
};

class FramesInTmux : public ::testing::TestWithParam<TypeAndLocale> {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(FramesInTmux, WhatTheChangedCellsBuildUpIsWhatAWholeRedrawShows) {
  ScratchDir dir;
  TmuxPane pane(dir.path(), 80, 25,
                std::string("TERM=") + GetParam().type + " LC_ALL=" + GetParam().locale + " " +
                    shell_quoted(kBinary) + " --seed=7");
  ASSERT_TRUE(pane.wait_for_text("shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
  // A long walk through the table's menus and views: every key but the one that quits.
  const char* kKeys[] = {"Up",  "Down", "Down",  "Enter", "Escape", "Left",     "Right", "Home",
                         "End", "n",    "Enter", "Down",  "PageUp", "PageDown", "F1",    "Escape"};
  unsigned seed = 12345;
  for (int batch = 0; batch < 8; ++batch) {
    std::string keys;
    for (int k = 0; k < 25; ++k) {
      seed = seed * 1103515245u + 12345u;
      keys += std::string(" ") + kKeys[(seed >> 16) % std::size(kKeys)];
    }
    pane.keys(keys);
    std::this_thread::sleep_for(50ms);
  }
  const std::string built_up = pane.settled();
  ASSERT_EQ(pane.format("#{pane_dead}"), "0");
  ASSERT_EQ(pane.screen().find("-- ended --"), std::string::npos) << pane.screen();
  // A resize and back: the terminal is drawn whole from what the writer holds.
  pane.resize(100, 30);
  pane.settled([&](const std::string& now) { return now != built_up; });
  pane.resize(80, 25);
  EXPECT_EQ(pane.settled([&](const std::string& now) { return now == built_up; }), built_up);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FramesInTmux,
    ::testing::Values(TypeAndLocale{"xterm-256color", "C.UTF-8"},
                      TypeAndLocale{"screen", "C.UTF-8"}, TypeAndLocale{"linux", "C"},
                      TypeAndLocale{"xterm-mono", "C.UTF-8"}, TypeAndLocale{"vt100", "C"}),
    [](const auto& info) {
      return test_name_of(std::string(info.param.type) + "_" + info.param.locale);
    });

// Keys typed ahead are all taken, in the order typed, however few of their frames are drawn: a
// walk typed at once ends on the very screen that the same walk typed key by key, each screen
// drawn before the next key, ends on. The walk stays off Esc, whose meaning depends on what
// follows it within the escape delay.
TEST(TypedAhead, KeysTypedAtOnceEndWhereTheyEndTypedOneByOne) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  const char* kKeys[] = {"Up",  "Down", "Down",   "Enter",    "Left", "Right",
                         "End", "n",    "PageUp", "PageDown", "Home", "Enter"};
  std::vector<std::string> walk;
  unsigned seed = 4242;
  for (int k = 0; k < 60; ++k) {
    seed = seed * 1103515245u + 12345u;
    walk.push_back(kKeys[(seed >> 16) % std::size(kKeys)]);
  }
  auto run = [&](bool at_once) {
    ScratchDir dir;
    TmuxPane pane(dir.path(), 80, 25,
                  "XDG_STATE_HOME=" + shell_quoted(dir.path().string()) + " " +
                      shell_quoted(kBinary) + " --seed=11");
    EXPECT_TRUE(pane.wait_for_text("shuffling")) << pane.screen();
    pane.keys("Enter");
    EXPECT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
    if (at_once) {
      std::string all;
      for (const std::string& key : walk) all += " " + key;
      pane.keys(all);
    } else {
      for (const std::string& key : walk) {
        pane.keys(key);
        while (!pane.input_read()) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(30ms);
      }
    }
    return pane.settled();
  };
  const std::string one_by_one = run(false);
  const std::string at_once = run(true);
  EXPECT_NE(one_by_one.find("FARO TABLE"), std::string::npos) << one_by_one;
  EXPECT_EQ(at_once, one_by_one);
}

// A prompt is on the screen before a key typed ahead answers it: F1 with no help file to be
// found, and Enter typed with it, show the message before Enter takes it away. A copy of the
// program away from its texts finds none.
TEST(TypedAhead, APromptIsDrawnBeforeAKeyTypedAheadAnswersIt) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "bin");
  const fs::path copy = dir.path() / "bin" / "tavorn";
  fs::copy_file(kBinary, copy);
  PtyProgram program(copy.string(), dir.path().string(), environment({.state = dir.path()}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("shuffling")) << program.output();
  program.settle(100ms);
  program.type("\r");
  ASSERT_TRUE(program.wait_for_text("Arrows/Enter=Pick")) << program.output();
  program.settle(100ms);
  const std::size_t before = program.output().size();
  // Down and Up first, so that frames are being kept back when F1 comes.
  program.type("\x1b[B\x1b[A\x1bOP\r");
  ASSERT_TRUE(program.wait_for_text("Arrows/Enter=Pick", before)) << program.output();
  EXPECT_NE(program.output().find("TAVORN.HLP not found, press Enter", before), std::string::npos)
      << program.output().substr(before);
}

class MouseInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
  // Whether the pane's program has button reporting on, in its SGR form.
  static bool reporting(const TmuxPane& pane) {
    return pane.format("#{mouse_standard_flag}#{mouse_sgr_flag}") == "11";
  }
  static bool reporting_off(const TmuxPane& pane) {
    return pane.format("#{mouse_standard_flag}#{mouse_sgr_flag}") == "00";
  }
  ScratchDir dir;
};

TEST_F(MouseInTmux, ReportingIsOnWhileTheTableRunsAndOffAfterIt) {
  TmuxPane pane(dir.path(), 80, 25, shell_quoted(kBinary));
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  EXPECT_TRUE(reporting(pane));
  ASSERT_TRUE(play_and_quit(pane));
  EXPECT_TRUE(reporting_off(pane));
}

TEST_F(MouseInTmux, NoMouseLeavesReportingOff) {
  TmuxPane pane(dir.path(), 80, 25, shell_quoted(kBinary) + " --no-mouse");
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  EXPECT_TRUE(reporting_off(pane));
}

TEST_F(MouseInTmux, ASuspensionTurnsReportingOffAndTheReturnOnAgain) {
  int status = 0;
  shell("command -v bash >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "bash is not installed";
  TmuxPane pane(dir.path(), 80, 25, "PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(pane.wait_for_text("$")) << pane.screen();
  pane.type(shell_quoted(kBinary));
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  EXPECT_TRUE(reporting(pane));
  pane.keys("C-z");
  ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.screen();
  EXPECT_TRUE(reporting_off(pane));
  pane.type("fg");
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  EXPECT_TRUE(reporting(pane));
}

TEST(TooSmall, KeysRingTheBellAndAreNotActedOnUntilTheTableFitsAgain) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu()) << program.output();

  std::size_t mark = program.output().size();
  program.resize(10, 30);
  ASSERT_TRUE(program.wait_for_text("at least 40 x 16", mark)) << program.output();
  program.settle(100ms);
  // Esc would ask whether to quit, Enter would act on Player 1: here each only rings the bell.
  mark = program.output().size();
  program.type("\x1b");
  program.settle(200ms);
  program.type("\r");
  program.settle(200ms);
  const std::string while_small = program.output().substr(mark);
  EXPECT_EQ(std::count(while_small.begin(), while_small.end(), '\a'), 2) << while_small;
  EXPECT_EQ(while_small.find("quit?"), std::string::npos);

  mark = program.output().size();
  program.resize(25, 80);
  ASSERT_TRUE(program.wait_for_text("F1=Help", mark)) << program.output().substr(mark);
  program.settle(100ms);
  EXPECT_EQ(program.output().find("Bet Action", mark), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, mark));
}

}  // namespace
}  // namespace tavorn
