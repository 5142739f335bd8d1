// The built program on a pseudo-terminal of its own, for tests that need what a terminal window
// cannot show: the exact wait status, the terminal's settings byte for byte, the escape sequences
// the program sent, and signals at chosen moments.
//
// The program runs as a job of a tiny shell: the session leader on the pseudo-terminal forks the
// program into a process group of its own and makes that group the foreground, as a shell with
// job control does, so that SIGTSTP really stops it. Or, as a tmux pane's own command or
// `ssh host tavorn` runs it, in the session leader's own group, which nothing outside can
// continue: the kernel discards a stop there. The leader keeps the terminal's settings from
// before the start and after the end, and the program's wait status, and hands them over through
// a pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavorn {

// How the program is started beyond its terminal and environment.
struct PtyStart {
  bool orphaned = false;          // in the session leader's group, not as a job
  bool hang_ups_ignored = false;  // SIGHUP ignored from the start, as under nohup
  std::vector<std::string> args;  // the program's arguments
  long file_size_limit = 0;       // bytes: a limit on the files it writes (ulimit -f), 0 for none
};

class PtyProgram {
 public:
  // Starts `binary` in `dir` on a terminal of rows x cols, with `env` as its whole environment;
  // unless `env` names one, the program keeps its table in a directory of its own inside `dir`,
  // never in a home, so that no two programs share one.
  PtyProgram(const std::string& binary, const std::string& dir, const std::vector<std::string>& env,
             int rows = 25, int cols = 80, PtyStart start = {}) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // Everything the children need is made before the fork.
    std::vector<std::string> env_copy = env;
    bool has_state = false;
    for (const std::string& e : env) has_state = has_state || e.rfind("XDG_STATE_HOME=", 0) == 0;
    static int serial = 0;
    if (!has_state)
      env_copy.push_back("XDG_STATE_HOME=" + dir + "/state-" + std::to_string(++serial));
    std::vector<char*> envp;
    for (std::string& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = binary;
    std::vector<std::string> args_copy = start.args;
    std::vector<char*> argv{path.data()};
    for (std::string& a : args_copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    leader_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (leader_ < 0) return;
    if (leader_ == 0) {
      ::close(report[0]);
      lead(report[1], start, dir.c_str(), path.c_str(), argv.data(), envp.data());
    }
    ::close(report[1]);
    report_ = report[0];
    if (!read_all(&program_, sizeof program_) || !read_all(&before_, sizeof before_)) program_ = -1;
  }

  ~PtyProgram() {
    if (program_ > 0) ::kill(program_, SIGKILL);
    if (leader_ > 0) {
      int status = 0;
      for (int i = 0; i < 200 && ::waitpid(leader_, &status, WNOHANG) == 0; ++i) {
        drain(std::chrono::milliseconds(10));
      }
      ::kill(leader_, SIGKILL);
      ::waitpid(leader_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (report_ >= 0) ::close(report_);
  }

  bool started() const { return program_ > 0; }
  pid_t pid() const { return program_; }

  // Everything the program wrote so far.
  const std::string& output() const { return output_; }

  // Reads the program's output until `done` holds for it or the deadline passes.
  template <class Done>
  bool wait_for(Done done, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done(output_)) {
      if (std::chrono::steady_clock::now() >= until) return false;
      drain(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Waits for `text` to appear in the output after position `from`.
  bool wait_for_text(const std::string& text, std::size_t from = 0) {
    return wait_for(
        [&](const std::string& out) { return out.find(text, from) != std::string::npos; });
  }
  // Past the shuffle's "press Enter" to the main menu, once `status` shows (from its first letter:
  // the writer moves over blanks rather than sending them), then quiet for `quiet`. False when
  // either screen does not come.
  bool to_main_menu(const std::string& status = "F1=Help",
                    std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
    if (!wait_for_text("shuffling")) return false;
    settle(std::chrono::milliseconds(100));
    type("\r");
    if (!wait_for_text(status.substr(status.find_first_not_of(' ')))) return false;
    settle(quiet);
    return true;
  }
  // Types `bytes` and waits for the program's answer: output, until none has come for `quiet`.
  // False when no answer comes within `deadline`.
  bool answer_to(const std::string& bytes,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                 std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const std::size_t mark = output_.size();
    type(bytes);
    if (!wait_for([&](const std::string& out) { return out.size() > mark; }, deadline))
      return false;
    settle(quiet);
    return true;
  }
  // Reads output until none has come for `quiet`.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
    for (int i = 0; i < 100; ++i) {
      const std::size_t had = output_.size();
      drain(quiet);
      if (output_.size() == had) return;
    }
  }

  void type(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // A new size; the kernel sends SIGWINCH to the foreground job.
  void resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  bool signal(int sig) { return ::kill(program_, sig) == 0; }

  // The program's state letter from /proc (R, S, T for stopped, ...), '?' when it is gone.
  char state() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
  }
  bool wait_for_state(char want, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (state() != want) {
      if (std::chrono::steady_clock::now() >= until) return false;
      drain(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The terminal's settings as they are now.
  std::optional<termios> settings() const {
    termios now{};
    if (::tcgetattr(master_, &now) != 0) return std::nullopt;
    return now;
  }
  const termios& settings_before() const { return before_; }
  // Sets the terminal's settings, as a shell does when it takes the terminal back from a job.
  bool set_settings(const termios& settings) {
    return ::tcsetattr(master_, TCSANOW, &settings) == 0;
  }

  // Waits for the program to end: its wait status, nothing when it does not end in time. The
  // terminal's settings after the end are then in settings_after().
  std::optional<int> finish(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      pollfd fd{report_, POLLIN, 0};
      if (::poll(&fd, 1, 0) > 0) break;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      drain(std::chrono::milliseconds(20));
    }
    int status = 0;
    if (!read_all(&status, sizeof status) || !read_all(&after_, sizeof after_)) return std::nullopt;
    program_ = -1;
    settle(std::chrono::milliseconds(50));
    return status;
  }
  const termios& settings_after() const { return after_; }

  // The same without reading the terminal meanwhile: what it holds stays unread, as on a stalled
  // link or a frozen terminal.
  std::optional<int> finish_unread(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (pollfd fd{report_, POLLIN, 0}; ::poll(&fd, 1, 20) <= 0;) {
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    }
    int status = 0;
    if (!read_all(&status, sizeof status) || !read_all(&after_, sizeof after_)) return std::nullopt;
    program_ = -1;
    return status;
  }

  // Fills the terminal with whole redraws (Ctrl-L) while nobody reads it, until the program is
  // blocked writing to it. False when that does not happen.
  bool stall() {
    for (int i = 0; i < 4000; ++i) {
      type("\x0c");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (blocked_in() == kWriteCall) return true;
    }
    return false;
  }
  // The number of the system call the program is blocked in; -1 when it is running, gone, or
  // /proc does not tell.
  long blocked_in() const {
    std::ifstream in("/proc/" + std::to_string(program_) + "/syscall");
    long number = -1;
    return in >> number ? number : -1;
  }
  static constexpr long kWriteCall = SYS_write;

  // Closes the terminal's other end, as a terminal window closed or a dropped link does.
  void hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  // The session leader: starts the program as a foreground job and reports on it.
  [[noreturn]] static void lead(int report, PtyStart start, const char* dir, const char* path,
                                char** argv, char** envp) {
    termios before{};
    ::tcgetattr(STDIN_FILENO, &before);
    if (start.hang_ups_ignored) ::signal(SIGHUP, SIG_IGN);
    pid_t program = ::fork();
    if (program == 0) {
      if (!start.orphaned) {
        ::signal(SIGTTOU, SIG_IGN);
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
      }
      if (::chdir(dir) != 0) ::_exit(126);
      if (start.file_size_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(start.file_size_limit),
                           static_cast<rlim_t>(start.file_size_limit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
      }
      ::execve(path, argv, envp);
      ::_exit(127);
    }
    if (!start.orphaned) ::setpgid(program, program);
    ::write(report, &program, sizeof program);
    ::write(report, &before, sizeof before);
    int status = 0;
    for (;;) {
      if (::waitpid(program, &status, WUNTRACED) < 0) break;
      if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    }
    termios after{};
    ::tcgetattr(STDIN_FILENO, &after);
    ::write(report, &status, sizeof status);
    ::write(report, &after, sizeof after);
    ::_exit(0);
  }

  bool read_all(void* into, std::size_t size) {
    auto* p = static_cast<char*>(into);
    while (size > 0) {
      ssize_t n = ::read(report_, p, size);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void drain(std::chrono::milliseconds wait) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[65536];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
    } else {
      std::this_thread::sleep_for(wait);  // the terminal is closed: only the clock goes on
    }
  }

  int master_ = -1;
  int report_ = -1;
  pid_t leader_ = -1;
  pid_t program_ = -1;
  termios before_{};
  termios after_{};
  std::string output_;
};

}  // namespace tavorn
