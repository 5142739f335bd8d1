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

namespace tavorn {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = TAVORN_BINARY;
constexpr auto kDeadline = std::chrono::seconds(10);

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; gives its standard output, and its exit status in `status`.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int raw = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

bool have_tmux() {
  int status = 0;
  run("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A tmux pane running a shell script in a scratch directory of its own. The script runs the
// given commands between two snapshots of the terminal's settings (files `before` and `after`)
// and writes the exit status of the last one to `status`, then prints "-- ended --" and waits.
class Pane {
 public:
  Pane(int width, int height, const std::string& commands) {
    static int serial = 0;
    const std::string name =
        "tavorn-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
    std::ofstream script(dir_ / "run.sh");
    script << "cd " << quoted(dir_.string()) << "\n"
           << "export TERM=xterm-256color LC_ALL=C.UTF-8\n"
           << "unset NO_COLOR\n"
           << "stty -g > before\n"
           << commands << "\n"
           << "echo $? > status\n"
           << "stty -g > after\n"
           << "echo '-- ended --'\n"
           << "exec sleep 600\n";
    script.close();
    tmux_ = "env -u TMUX tmux -L " + name + " -f /dev/null";
    run(tmux_ + " new-session -d -s e2e -x " + std::to_string(width) + " -y " +
        std::to_string(height) + " " + quoted("sh " + quoted((dir_ / "run.sh").string())) +
        " </dev/null >/dev/null 2>&1");
  }
  ~Pane() {
    // The server leaves its socket behind when it is killed.
    const std::string socket = run(tmux_ + " display-message -p '#{socket_path}' 2>/dev/null");
    run(tmux_ + " kill-server >/dev/null 2>&1");
    std::error_code ignored;
    if (!socket.empty()) fs::remove(socket.substr(0, socket.find('\n')), ignored);
    fs::remove_all(dir_, ignored);
  }

  std::vector<std::string> lines() const {
    return split_lines(run(tmux_ + " capture-pane -p -t e2e 2>/dev/null"));
  }
  std::string screen() const { return run(tmux_ + " capture-pane -p -t e2e 2>/dev/null"); }
  // The screen with its attributes as escape sequences.
  std::string screen_with_attributes() const {
    return run(tmux_ + " capture-pane -p -e -t e2e 2>/dev/null");
  }
  // The terminal cursor as {row, column}.
  std::pair<int, int> cursor() const {
    const std::string at = run(tmux_ + " display-message -p -t e2e '#{cursor_y} #{cursor_x}'");
    std::pair<int, int> rc{-1, -1};
    std::istringstream(at) >> rc.first >> rc.second;
    return rc;
  }

  // Keys by tmux's names (Enter, Escape, Up, C-c), one argument each.
  void keys(const std::string& names) const {
    run(tmux_ + " send-keys -t e2e " + names + " >/dev/null 2>&1");
  }
  void type(const std::string& text) const { run(tmux_ + " send-keys -t e2e -l " + quoted(text)); }
  void resize(int width, int height) const {
    run(tmux_ + " resize-window -t e2e -x " + std::to_string(width) + " -y " +
        std::to_string(height));
  }

  // Polls the pane until `done` holds for its lines, up to the deadline.
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done) const {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < until) {
      if (done(lines())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&](const std::vector<std::string>& lines) {
      for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  // Waits for the script to get past the program; false if it never does.
  bool wait_for_end() const { return wait_for_text("-- ended --"); }

  std::string file(const std::string& name) const { return read_file(dir_ / name); }
  int exit_status() const { return std::atoi(file("status").c_str()); }
  bool terminal_settings_restored() const {
    return !file("before").empty() && file("before") == file("after");
  }

 private:
  fs::path dir_;
  std::string tmux_;
};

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
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
  const std::string program = quoted(kBinary);
};

TEST_F(EndToEnd, TableIsCentredKeysWorkAndQuittingRestoresTheTerminal) {
  Pane pane(80, 25, program);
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

  // Ctrl-C is a key like any other; the table goes on. Up moves from Player 1 to Deal, and Enter
  // deals a turn.
  pane.keys("C-c");
  pane.keys("Up");
  pane.keys("Enter");
  // The cue sheet then names the winner, or the rank of a split.
  ASSERT_TRUE(pane.wait_for([](const std::vector<std::string>& l) {
    for (const std::string& line : l) {
      if (line.find("Winner: ") != std::string::npos) return true;
      if (line.find("Split: ") != std::string::npos) return true;
    }
    return false;
  })) << pane.screen();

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
  Pane pane(30, 10, program);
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
    Pane pane(80, 25, "sh -c 'echo $$ > pid; exec \"$0\"' " + program);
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
  Pane pane(80, 25, "LC_ALL=C NO_COLOR=1 " + program);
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
  run("command -v bash >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "bash is not installed";
  // An interactive shell, for job control.
  Pane pane(80, 25, "PS1='$ ' bash --norc --noprofile -i");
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
    Pane pane(80, 25, std::string(setting) + " " + program + " 2> error");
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

TEST(EndToEndWithoutTerminal, InputNotATerminalIsRefusedWithOneLine) {
  const fs::path out = fs::temp_directory_path() / ("tavorn-e2e-out-" + std::to_string(::getpid()));
  const fs::path err = fs::temp_directory_path() / ("tavorn-e2e-err-" + std::to_string(::getpid()));
  int status = 0;
  run(quoted(kBinary) + " < /dev/null > " + quoted(out.string()) + " 2> " + quoted(err.string()),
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
