// The real program under faults: ending signals at awkward moments, a stop and a continue, a
// storm of resizes, and hostile help and symbol files. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/pty_program.h"
#include "tests/support/test_support.h"
#include "tests/support/text_files.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A scratch directory, removed at the end.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// xterm's sequences for entering and leaving the alternate screen and hiding and showing the
// cursor.
const std::string kEnterAlternate = "\x1b[?1049h";
const std::string kLeaveAlternate = "\x1b[?1049l";
const std::string kHideCursor = "\x1b[?25l";
const std::string kShowCursor = "\x1b[?25h";

// True when the last `on` in `out` is followed by an `off`, or there is no `on` at all.
bool undone(const std::string& out, const std::string& on, const std::string& off) {
  const std::size_t last_on = out.rfind(on);
  if (last_on == std::string::npos) return true;
  const std::size_t last_off = out.rfind(off);
  return last_off != std::string::npos && last_off > last_on;
}

// Starts the table and brings it to the main menu.
void to_main_menu(PtyProgram& program) {
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu("F1=Help", std::chrono::milliseconds(300))) << program.output();
}

// xterm's bracketed paste on and off.
const std::string kPasteOn = "\x1b[?2004h";
const std::string kPasteOff = "\x1b[?2004l";

// The terminal is the shell's again: its settings as before, the main screen, the cursor shown,
// and pasted text no longer bracketed (it was while the table ran).
void expect_given_back(const PtyProgram& program) {
  EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
  EXPECT_TRUE(undone(program.output(), kEnterAlternate, kLeaveAlternate));
  EXPECT_TRUE(undone(program.output(), kHideCursor, kShowCursor));
  EXPECT_NE(program.output().find(kPasteOn), std::string::npos);
  EXPECT_TRUE(undone(program.output(), kPasteOn, kPasteOff));
}

// Quits from the main menu with Esc and y, seeing the question in the output from `from` on; the
// table must end with 0 and leave the terminal's settings as they were.
void quit_and_give_back(PtyProgram& program, std::size_t from) {
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(program, from));
  EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
}

enum class Moment { main_menu, too_small, stopped, stop_refused, blocked_writer };

TEST(FaultSignals, EndingSignalsGiveTheTerminalBackWhateverTheTableIsDoing) {
  struct Case {
    int sig;
    Moment moment;
    const char* what;
  };
  const Case cases[] = {
      {SIGTERM, Moment::main_menu, "SIGTERM in the main menu"},
      {SIGHUP, Moment::main_menu, "SIGHUP in the main menu"},
      {SIGQUIT, Moment::main_menu, "SIGQUIT in the main menu"},
      {SIGTERM, Moment::too_small, "SIGTERM with the window too small and the cursor hidden"},
      {SIGHUP, Moment::too_small, "SIGHUP with the window too small and the cursor hidden"},
      {SIGTERM, Moment::stopped, "SIGTERM while stopped, then SIGCONT"},
      {SIGQUIT, Moment::stopped, "SIGQUIT while stopped, then SIGCONT"},
      {SIGINT, Moment::main_menu, "SIGINT sent from outside (Ctrl-C itself is a key)"},
      {SIGTERM, Moment::stop_refused, "SIGTERM after Ctrl-Z with no shell to resume the table"},
      {SIGHUP, Moment::stop_refused, "SIGHUP after Ctrl-Z with no shell to resume the table"},
      {SIGTERM, Moment::blocked_writer, "SIGTERM while a write to a terminal that reads nothing"},
      {SIGHUP, Moment::blocked_writer, "SIGHUP while a write to a terminal that reads nothing"},
      {SIGINT, Moment::blocked_writer, "SIGINT while a write to a terminal that reads nothing"},
      {SIGQUIT, Moment::blocked_writer, "SIGQUIT while a write to a terminal that reads nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    PtyStart start;
    start.orphaned = c.moment == Moment::stop_refused;
    PtyProgram program(kBinary, dir.path().string(), environment(), 25, 80, start);
    to_main_menu(program);
    if (c.moment == Moment::too_small) {
      const std::size_t mark = program.output().size();
      program.resize(10, 30);
      ASSERT_TRUE(program.wait_for_text("at least 40 x 16", mark)) << program.output();
      program.settle();
      ASSERT_NE(program.output().rfind(kHideCursor), std::string::npos);
      ASSERT_FALSE(undone(program.output(), kHideCursor, kShowCursor));
    }
    if (c.moment == Moment::stopped) {
      ASSERT_TRUE(program.signal(SIGTSTP));
      ASSERT_TRUE(program.wait_for_state('T'));
    }
    if (c.moment == Moment::stop_refused) {
      const std::size_t mark = program.output().size();
      program.type("\x1a");
      ASSERT_TRUE(program.wait_for_text("\a", mark)) << program.output().substr(mark);
      program.settle();
      EXPECT_NE(program.state(), 'T');
    }
    if (c.moment == Moment::blocked_writer) {
      if (program.blocked_in() < 0) GTEST_SKIP() << "no /proc/PID/syscall here";
      ASSERT_TRUE(program.stall()) << "the program never blocked in a write";
    }
    ASSERT_TRUE(program.signal(c.sig));
    if (c.moment == Moment::stopped) {
      ASSERT_TRUE(program.signal(SIGCONT));
    }

    // A terminal that reads nothing is not read until the program has ended.
    const std::optional<int> status =
        c.moment == Moment::blocked_writer ? program.finish_unread() : program.finish();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 128 + c.sig);
    }
    if (c.moment == Moment::blocked_writer) {
      EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
    } else {
      expect_given_back(program);
    }
  }
}

TEST(FaultSignals, ACrashGivesTheTerminalBackBeforeItGoesOn) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment());
    to_main_menu(program);
    ASSERT_TRUE(program.signal(sig));
    const std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "the program did not end";
    // The crash goes on: the program dies of it (a sanitizer's own handler, when there is one,
    // ends it with a failure status instead), but the terminal is the shell's again first.
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    if (WIFSIGNALED(*status)) {
      EXPECT_EQ(WTERMSIG(*status), sig);
    }
    expect_given_back(program);
  }
}

TEST(FaultSignals, StoppedTheTerminalIsGivenBackAndContinuedTheTableIsDrawnAgain) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  to_main_menu(program);
  const std::optional<termios> playing = program.settings();
  ASSERT_TRUE(playing);
  ASSERT_FALSE(same_settings(*playing, program.settings_before()));

  const std::size_t at_stop = program.output().size();
  ASSERT_TRUE(program.signal(SIGTSTP));
  ASSERT_TRUE(program.wait_for_state('T'));
  program.settle(100ms);
  // While stopped, the terminal is the shell's again: its settings, the normal screen.
  const std::optional<termios> stopped = program.settings();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(same_settings(*stopped, program.settings_before()));
  EXPECT_NE(program.output().find(kLeaveAlternate, at_stop), std::string::npos);

  const std::size_t at_continue = program.output().size();
  ASSERT_TRUE(program.signal(SIGCONT));
  ASSERT_TRUE(program.wait_for([&](const std::string& out) {
    return out.find(kEnterAlternate, at_continue) != std::string::npos &&
           out.find("FARO TABLE", at_continue) != std::string::npos &&
           out.find("Cue Sheet", at_continue) != std::string::npos &&
           out.find("F1=Help", at_continue) != std::string::npos;
  })) << program.output().substr(at_continue);
  program.settle();
  const std::optional<termios> again = program.settings();
  ASSERT_TRUE(again);
  EXPECT_TRUE(same_settings(*again, *playing));

  // And it still plays: Esc, then y, quits cleanly.
  quit_and_give_back(program, at_continue);
  EXPECT_TRUE(undone(program.output(), kEnterAlternate, kLeaveAlternate));
}

// A stop the table cannot catch (SIGSTOP) leaves the terminal raw, and the shell puts its own
// settings back while the job is stopped: the return takes the terminal again all the same.
TEST(FaultSignals, AfterAStopItCouldNotCatchTheReturnTakesTheTerminalAgain) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  to_main_menu(program);
  const std::optional<termios> playing = program.settings();
  ASSERT_TRUE(playing);

  ASSERT_TRUE(program.signal(SIGSTOP));
  ASSERT_TRUE(program.wait_for_state('T'));
  ASSERT_TRUE(program.set_settings(program.settings_before()));

  const std::size_t at_continue = program.output().size();
  ASSERT_TRUE(program.signal(SIGCONT));
  ASSERT_TRUE(program.wait_for_text("F1=Help", at_continue))
      << program.output().substr(at_continue);
  program.settle();
  const std::optional<termios> again = program.settings();
  ASSERT_TRUE(again);
  EXPECT_TRUE(same_settings(*again, *playing));

  // A key acts at once, with no Enter after it.
  quit_and_give_back(program, at_continue);
}

TEST(FaultSignals, ASecondSignalWaitsWhileTheFirstGivesTheTerminalBackOverAStalledLink) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  to_main_menu(program);
  if (program.blocked_in() < 0) GTEST_SKIP() << "no /proc/PID/syscall here";
  ASSERT_TRUE(program.stall()) << "the program never blocked in a write";
  // The first signal's restore waits for room that never comes; the second comes meanwhile.
  ASSERT_TRUE(program.signal(SIGHUP));
  for (int i = 0; i < 1000 && program.blocked_in() == PtyProgram::kWriteCall; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(program.signal(SIGTERM));
  const std::optional<int> status = program.finish_unread();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGHUP) << *status;
  EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
}

// The same for the signals that end the program by themselves.
TEST(FaultSignals, OtherEndingSignalsEndTheProgramWhileItWritesToATerminalThatReadsNothing) {
  for (int sig : {SIGPIPE, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    ScratchDir dir;
    PtyProgram program(kBinary, dir.path().string(), environment());
    to_main_menu(program);
    if (program.blocked_in() < 0) GTEST_SKIP() << "no /proc/PID/syscall here";
    ASSERT_TRUE(program.stall()) << "the program never blocked in a write";
    ASSERT_TRUE(program.signal(sig));
    const std::optional<int> status = program.finish_unread();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_TRUE(same_settings(program.settings_before(), program.settings_after()));
  }
}

// A terminal that goes away while the table writes to it (the window closed, the link dropped),
// with hang-ups ignored as under nohup: the failed write ends the table as a hang-up would.
TEST(FaultSignals, AWriteToATerminalThatWentAwayEndsTheTableAsAHangUp) {
  ScratchDir dir;
  PtyStart start;
  start.hang_ups_ignored = true;
  // Both starts keep the table in the same place.
  const std::vector<std::string> kept_in_dir = environment({.state = dir.path() / "state"});
  {
    PtyProgram program(kBinary, dir.path().string(), kept_in_dir, 25, 80, start);
    to_main_menu(program);
    if (program.blocked_in() < 0) GTEST_SKIP() << "no /proc/PID/syscall here";
    ASSERT_TRUE(program.stall()) << "the program never blocked in a write";
    program.hang_up();
    const std::optional<int> status = program.finish_unread();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGHUP) << *status;
  }
  // The table is kept: the next start resumes it.
  PtyProgram again(kBinary, dir.path().string(), kept_in_dir);
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(again.wait_for_text("resumed")) << again.output();
}

class OtherEndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(OtherEndingSignals, GiveTheTerminalBackFirstAndStillEndTheProgram) {
  const int sig = GetParam();
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment());
  to_main_menu(program);
  ASSERT_TRUE(program.signal(sig));
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  // It ends by the same signal, as it would have without the table.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
  expect_given_back(program);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherEndingSignals,
                         ::testing::Values(SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
                                           SIGPROF, SIGSYS, SIGTRAP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

class FaultInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir;
};

// Where the 40 x 16 table stands in a pane of width x height.
struct Place {
  int top, left;
};
Place table_place(int width, int height) {
  return {(height - 16) / 2, (width - 40) / 2};
}

// Characters in a UTF-8 line.
std::size_t width_of(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// The pane shows exactly `table` (16 rows as drawn at column 0, none wider than the table) at
// `at`, and nothing else.
bool shows_only(const std::vector<std::string>& lines, const std::vector<std::string>& table,
                Place at) {
  for (const std::string& row : table)
    if (width_of(row) > 40) return false;
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const int t = r - at.top;
    std::string want;
    if (t >= 0 && t < 16) {
      want =
          std::string(static_cast<std::size_t>(at.left), ' ') + table[static_cast<std::size_t>(t)];
      while (!want.empty() && want.back() == ' ') want.pop_back();
    }
    if (lines[static_cast<std::size_t>(r)] != want) return false;
  }
  return true;
}

// Rows top .. top + 15 of the pane, cut to start at column `left`: the table as drawn at column 0.
// Columns are counted in characters, as the pane shows them in UTF-8.
std::vector<std::string> table_rows(const std::vector<std::string>& lines, Place at) {
  std::vector<std::string> rows;
  for (int r = at.top; r < at.top + 16; ++r) {
    std::string line = r < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(r)] : "";
    const std::string blanks(static_cast<std::size_t>(at.left), ' ');
    // Anything but blanks left of the table stays in the row, so that it cannot match.
    rows.push_back(line.rfind(blanks, 0) == 0 ? line.substr(blanks.size()) : "\x01" + line);
  }
  return rows;
}

TEST_F(FaultInTmux, AStormOfResizesLeavesTheTableAsItWas) {
  TmuxPane pane(dir.path(), 80, 25, shell_quoted(kBinary));
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  pane.keys("Down");  // Player 2, so that the highlight is not where a fresh table has it
  // The cursor stands on the highlighted item: Player 2's row, one column into the menu.
  const Place place = table_place(80, 25);
  ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>&) {
    return pane.cursor() == std::make_pair(place.top + 3, place.left + 1);
  })) << pane.screen();
  const std::vector<std::string> before = pane.lines();
  const std::vector<std::string> table = table_rows(before, table_place(80, 25));
  ASSERT_TRUE(shows_only(before, table, table_place(80, 25))) << pane.screen();

  const std::pair<int, int> sizes[] = {
      {30, 10}, {120, 40}, {39, 16},  {40, 15}, {40, 16}, {200, 60}, {20, 5},  {81, 26},
      {10, 3},  {100, 30}, {41, 17},  {39, 15}, {60, 20}, {40, 16},  {12, 40}, {90, 12},
      {45, 18}, {1, 1},    {150, 50}, {38, 30}, {79, 24}, {40, 16},  {33, 33}, {100, 30}};
  for (int round = 0; round < 2; ++round)
    for (auto [w, h] : sizes) {
      pane.resize(w, h);
      if (round == 1) std::this_thread::sleep_for(20ms);
    }
  // The last size of the storm: the same table, centred anew, and nothing else.
  ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>& lines) {
    return shows_only(lines, table, table_place(100, 30));
  })) << pane.screen();

  pane.resize(80, 25);
  ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>& lines) { return lines == before; }))
      << pane.screen();
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");

  // The keyboard still works: Up to Player 1, Esc, y.
  pane.keys("Up");
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane));
}

// Started as the pane's own command, the table leads its process group with no shell to continue
// it, and the kernel would discard a stop: Ctrl-Z keeps the table and rings the bell once, and
// the keys after it still act on the table, not on a cooked terminal.
TEST_F(FaultInTmux, CtrlZWithNoShellToResumeTheTableKeepsTheTable) {
  TmuxPane pane(dir.path(), 80, 25, shell_quoted(kBinary));
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  // The main menu drawn whole: the cursor on Player 1, its highlighted item.
  const Place place = table_place(80, 25);
  ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>&) {
    return pane.cursor() == std::make_pair(place.top + 2, place.left + 1);
  })) << pane.screen();
  const std::vector<std::string> before = pane.lines();
  pane.record_output("output");
  pane.keys("C-z");
  ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>&) {
    return pane.file("output").find('\a') != std::string::npos;
  })) << pane.screen();
  // The bell goes out in the same write as whatever the key changed: the screen as it is now is
  // the table's whole answer.
  EXPECT_EQ(pane.lines(), before) << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  const std::string output = pane.file("output");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\a'), 1) << output;

  // Up to Deal and Enter deal a turn, as they would have before.
  pane.keys("Up Enter");
  ASSERT_TRUE(pane.wait_for_turn()) << pane.screen();
  EXPECT_EQ(pane.screen().find("^["), std::string::npos) << pane.screen();
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane));
  EXPECT_TRUE(pane.terminal_settings_restored());
}

// What a hostile TAVORN.HLP or TAVORN.SMB does to the running table.
enum class Expect { message, viewer };

struct HostileFile {
  const char* what;
  const char* name;  // TAVORN.HLP (opened with F1) or TAVORN.SMB (with Symbols)
  std::function<void(const fs::path&)> make;
  Expect expect;
  const char* first_line;  // for a message: what it says; for a viewer: its first row's start
  const char* locale = "C.UTF-8";
};

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Every byte value, and the escape sequences a terminal would act on if they reached it raw:
// clear the screen, set the title, leave the alternate screen, colour, reset the terminal.
std::string binary_text() {
  std::string s = "BIN\x01\x02";
  s += std::string("\x00", 1);
  s += "\x1b[2J\x1b[H\x1b]2;PWNED\x07\x1b[?1049l\x1b[31mRED\x1b"
       "c\r\n";
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  s += "\n\x1b[5;5HXX\x9b"
       "31m\x07\x08\x7f\n";
  return s;
}

std::string fifty_megabytes() {
  std::string line(99, 'x');
  line += '\n';
  std::string s = "first line of fifty megabytes\n";
  s.reserve(50u << 20);
  while (s.size() < (50u << 20) - 100) s += line;
  s += "the very last line\n";
  return s;
}

// A sparse file of a terabyte, made in no time and taking no room; false where the file system
// cannot hold one.
bool make_terabyte_file(const fs::path& path) {
  write_bytes(path, "");
  std::error_code error;
  fs::resize_file(path, std::uintmax_t{1} << 40, error);
  return !error;
}

TEST(HostileTextFile, AFileTooLargeToHoldIsUnreadableNotTheEndOfTheTable) {
  ScratchDir dir;
  if (!make_terabyte_file(dir.path() / "TAVORN.HLP"))
    GTEST_SKIP() << "no sparse files of a terabyte here";
  TestTable t;
  t.table.text_directories = std::vector<std::string>{};
  EXPECT_EQ(load_text_file(t.table, (dir.path() / "TAVORN.HLP").string()), std::nullopt);
}

TEST_F(FaultInTmux, AHugeHelpFileUnderAMemoryLimitIsShownAndTheGameGoesOn) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
  // 256 MB of line breaks, a row for every byte, and a last line. Under a limit of 1.5 GB of
  // address space the program must not run out of memory, and it reads the file as it shows it:
  // the first page at once, the end after End has read on through all of it (twice: one End
  // reads on 256 MiB at most).
  ScratchDir run_dir;
  write_bytes(run_dir.path() / "TAVORN.HLP",
              std::string(std::size_t{256} << 20, '\n') + "the last line\n");
  TmuxPane pane(run_dir.path(), 80, 25, "ulimit -v 1500000 && " + shell_quoted(kBinary));
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  pane.keys("F1");
  ASSERT_TRUE(pane.wait_for_text("Esc returns to game")) << pane.screen();
  pane.keys("End");
  pane.keys("End");
  ASSERT_TRUE(pane.wait_for_text("the last line")) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
  // The game goes on: a deal, then the quit.
  pane.keys("Up Enter");
  ASSERT_TRUE(pane.wait_for_turn()) << pane.screen();
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane));
}

TEST_F(FaultInTmux, HostileTextFilesGiveAMessageOrAViewAndNeverGarbage) {
  const std::vector<HostileFile> files = {
      {"a directory", "TAVORN.SMB", [](const fs::path& p) { fs::create_directory(p); },
       Expect::message, "not a file"},
      {"a FIFO", "TAVORN.HLP", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       Expect::message, "not a file"},
      // Unreadable even for root: the reading process's own memory, which gives EIO at 0.
      {"an unreadable file", "TAVORN.SMB",
       [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }, Expect::message,
       "unreadable"},
      {"an empty file", "TAVORN.HLP", [](const fs::path& p) { write_bytes(p, ""); }, Expect::viewer,
       ""},
      {"a binary file", "TAVORN.SMB", [](const fs::path& p) { write_bytes(p, binary_text()); },
       Expect::viewer, "BIN"},
      {"a binary file", "TAVORN.HLP", [](const fs::path& p) { write_bytes(p, binary_text()); },
       Expect::viewer, "BIN"},
      {"a binary file, shown in ASCII", "TAVORN.HLP",
       [](const fs::path& p) { write_bytes(p, binary_text()); }, Expect::viewer, "BIN", "C"},
      // Sparse: it takes no room on the disk, but no memory holds it.
      {"a 1 TB file", "TAVORN.HLP", [](const fs::path& p) { make_terabyte_file(p); },
       Expect::viewer, ""},
      {"a 50 MB file", "TAVORN.HLP", [](const fs::path& p) { write_bytes(p, fifty_megabytes()); },
       Expect::viewer, "first line of fifty megabytes"},
  };
  const Place at = table_place(80, 25);
  for (const HostileFile& f : files) {
    SCOPED_TRACE(std::string(f.what) + " as " + f.name);
    ScratchDir run_dir;
    f.make(run_dir.path() / f.name);
    if (std::string(f.what) == "a 1 TB file" && fs::file_size(run_dir.path() / f.name) == 0)
      continue;  // no sparse files of a terabyte here
    TmuxPane pane(run_dir.path(), 80, 25,
                  std::string("LC_ALL=") + f.locale + " " + shell_quoted(kBinary));
    const bool utf8 = std::string(f.locale) != "C";
    ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.wait_for_text("F1=Help")) << pane.screen();
    const std::string title = pane.format("#{pane_title}");
    const bool help = std::string(f.name) == "TAVORN.HLP";
    // F1 for the help; the Symbols item, eight below Player 1, for the symbols.
    pane.keys(help ? "F1" : "Down Down Down Down Down Down Down Down Enter");

    const std::string window_title = help ? " Faro Help File " : " Faro Display Symbols ";
    if (f.expect == Expect::message) {
      ASSERT_TRUE(pane.wait_for_text(std::string(f.name) + " " + f.first_line + ", press Enter"))
          << pane.screen();
      pane.keys("Enter");
    } else {
      ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>& l) {
        return l.size() > static_cast<std::size_t>(at.top + 15) &&
               l[static_cast<std::size_t>(at.top)].find(window_title) != std::string::npos &&
               l[static_cast<std::size_t>(at.top + 15)].find("Esc returns to game") !=
                   std::string::npos;
      })) << pane.screen();
      std::vector<std::string> lines = pane.lines();
      std::vector<std::string> rows = table_rows(lines, at);
      // The first row of text, just inside the frame's left edge (a three-byte glyph).
      // The frame's left edge: a box-drawing glyph, or in ASCII the line-drawing set's x.
      const std::string edge = utf8 ? "\u2502" : "x";
      EXPECT_EQ(rows[1].rfind(edge + f.first_line, 0), 0u) << pane.screen();
      if (!utf8) {
        for (const std::string& line : lines)
          for (unsigned char c : line) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << line;
      }
      // No escape sequence reached the terminal: the table is all there is on the pane, it is
      // still on the alternate screen, and the title is untouched.
      EXPECT_TRUE(shows_only(lines, rows, at)) << pane.screen();
      EXPECT_EQ(pane.format("#{alternate_on}"), "1");
      EXPECT_EQ(pane.format("#{pane_title}"), title);
      if (std::string(f.first_line) == "first line of fifty megabytes") {
        pane.keys("End");
        ASSERT_TRUE(pane.wait_for_text("the very last line")) << pane.screen();
        pane.keys("Home");
        ASSERT_TRUE(pane.wait_for_text("first line of fifty megabytes")) << pane.screen();
      } else {
        pane.keys("End PageUp Down");
      }
      pane.keys("Escape");
    }
    ASSERT_TRUE(pane.wait_for([&](const std::vector<std::string>& l) {
      return l.size() > static_cast<std::size_t>(at.top + 15) &&
             l[static_cast<std::size_t>(at.top + 15)].find("F1=Help") != std::string::npos &&
             l[static_cast<std::size_t>(at.top)].find(" Menu ") != std::string::npos &&
             l[static_cast<std::size_t>(at.top)].find("FARO TABLE") != std::string::npos;
    })) << pane.screen();
    EXPECT_TRUE(shows_only(pane.lines(), table_rows(pane.lines(), at), at)) << pane.screen();
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane));
  }
}

}  // namespace
}  // namespace tavorn
