// The program this build made, as the tests that start it see it: where it is, the environment it
// is started in, and the way out of it a player takes (Esc at the main menu, then y), which must
// end it with exit status 0. Each test keeps the table in a directory of its own.
#pragma once

#include <sys/wait.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {

// The program the tests start: the one this build made.
inline const std::string kBinary = TAVORN_BINARY;

// The whole environment a table is started in on a pseudo-terminal.
struct TableEnvironment {
  std::string type = "xterm-256color";  // TERM
  std::string locale = "C.UTF-8";       // LC_ALL
  std::string terminfo{};               // TERMINFO, a directory read before the system's; or none
  std::filesystem::path state{};        // XDG_STATE_HOME; none: the pseudo-terminal's own
};

inline std::vector<std::string> environment(const TableEnvironment& e = {}) {
  std::vector<std::string> env = {"TERM=" + e.type, "LC_ALL=" + e.locale, "PATH=/usr/bin:/bin"};
  if (!e.terminfo.empty()) env.push_back("TERMINFO=" + e.terminfo);
  if (!e.state.empty()) env.push_back("XDG_STATE_HOME=" + e.state.string());
  return env;
}

// Quits from the main menu with Esc and y, the question seen in the output from `from` on: the
// table ends with exit status 0.
inline void quit_from_main_menu(PtyProgram& program, std::size_t from = 0) {
  program.type("\x1b");
  ASSERT_TRUE(program.wait_for_text("quit?", from)) << program.output().substr(from);
  program.type("y");
  const std::optional<int> status = program.finish();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// The same in a tmux pane: Esc, the question, y, and the script past the program with its exit
// status 0.
inline void quit_from_main_menu(const TmuxPane& pane) {
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text(" Do you want to quit? (y,n):")) << pane.screen();
  pane.keys("y");
  ASSERT_TRUE(pane.wait_for_end()) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
}

}  // namespace tavorn
