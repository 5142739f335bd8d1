// The built program in a tmux pane of a tmux server of its own (a unique -L socket, killed at the
// end), for tests that need a real terminal emulator to read the screen back: what the pane
// shows, with or without attributes, where the cursor stands, whether it is on the alternate
// screen, the pane's title. Every wait polls the pane up to a deadline.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavorn {

inline std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command and gives its standard output; its exit status goes to `status`.
inline std::string shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a text, trailing blanks dropped.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A scratch directory of its own, removed with all it holds at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tavorn-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A terminal type's name (or any text) as a test's name: what is not a letter or digit becomes _.
inline std::string test_name_of(std::string name) {
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

inline bool tmux_installed() {
  int status = 0;
  shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

// How a pane is set up beyond its size and its commands.
struct PaneSettings {
  std::string tmux_config;  // tmux commands read when the server starts, such as set options
  bool quiet_end = false;   // print nothing after the commands: the screen stays as they left it
};

class TmuxPane {
 public:
  // Runs `commands` with sh in `dir`, in a UTF-8 xterm-256color pane of width x height, between
  // two snapshots of the terminal's settings (the files `before` and `after`); when they end,
  // the script writes their exit status to the file `status` and, unless settings.quiet_end,
  // prints "-- ended --".
  TmuxPane(const std::filesystem::path& dir, int width, int height, const std::string& commands,
           const PaneSettings& settings = {})
      : dir_(dir) {
    static int serial = 0;
    name_ = "tavorn-pane-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    std::ofstream script(dir_ / "run.sh");
    script << "cd " << shell_quoted(dir_.string()) << "\n"
           << "export TERM=xterm-256color LC_ALL=C.UTF-8\n"
           // Each pane keeps any table in a directory of its own, never in a home.
           << "export XDG_STATE_HOME=" << shell_quoted((dir_ / ("state-" + name_)).string()) << "\n"
           << "unset NO_COLOR\n"
           << "stty -g > before\n"
           << commands << "\n"
           << "echo $? > status\n"
           << "stty -g > after\n"
           << (settings.quiet_end ? "" : "echo '-- ended --'\n") << "exec sleep 600\n";
    script.close();
    std::string config = "/dev/null";
    if (!settings.tmux_config.empty()) {
      std::ofstream(dir_ / "tmux.conf") << settings.tmux_config << "\n";
      config = shell_quoted((dir_ / "tmux.conf").string());
    }
    tmux_ = "env -u TMUX tmux -L " + name_ + " -f " + config;
    shell(tmux_ + " new-session -d -s t -x " + std::to_string(width) + " -y " +
          std::to_string(height) + " " +
          shell_quoted("sh " + shell_quoted((dir_ / "run.sh").string())) +
          " </dev/null >/dev/null 2>&1");
  }
  ~TmuxPane() {
    // The server leaves its socket behind when it is killed.
    const std::string socket = format("#{socket_path}");
    shell(tmux_ + " kill-server >/dev/null 2>&1");
    std::error_code ignored;
    if (!socket.empty()) std::filesystem::remove(socket, ignored);
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::string screen() const { return shell(tmux_ + " capture-pane -p -t t 2>/dev/null"); }
  // The screen with its attributes as escape sequences.
  std::string screen_with_attributes() const {
    return shell(tmux_ + " capture-pane -p -e -t t 2>/dev/null");
  }
  // The same with the blanks at the ends of the lines kept, since they carry a background too.
  std::string screen_with_all_cells() const {
    return shell(tmux_ + " capture-pane -p -e -N -t t 2>/dev/null");
  }
  std::vector<std::string> lines() const { return split_lines(screen()); }
  // The terminal cursor as {row, column}.
  std::pair<int, int> cursor() const {
    std::pair<int, int> rc{-1, -1};
    std::istringstream(format("#{cursor_y} #{cursor_x}")) >> rc.first >> rc.second;
    return rc;
  }
  // A tmux format of the pane, such as #{alternate_on}.
  std::string format(const std::string& f) const {
    std::string out = shell(tmux_ + " display-message -p -t t " + shell_quoted(f) + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  // Keys by tmux's names (Enter, Escape, Up, C-c), one argument each.
  void keys(const std::string& names) const {
    shell(tmux_ + " send-keys -t t " + names + " >/dev/null 2>&1");
  }
  // Text typed as it is.
  void type(const std::string& text) const {
    shell(tmux_ + " send-keys -t t -l " + shell_quoted(text) + " >/dev/null 2>&1");
  }
  // Bytes as they are, whatever they hold, as a paste reaches the program: no bracketing, and no
  // key names or line ends translated.
  void paste(const std::string& bytes) const { paste_buffer(bytes, "-r"); }
  // The same as a terminal pastes where the program asked for bracketed paste: between the
  // markers ESC [ 200 ~ and ESC [ 201 ~ (tmux adds them only then).
  void paste_bracketed(const std::string& bytes) const { paste_buffer(bytes, "-r -p"); }
  // From now on every byte the program writes is appended to the file `name` as it is sent,
  // escape sequences and bells included; the bytes written before are not.
  void record_output(const std::string& name) const {
    shell(tmux_ + " pipe-pane -O -t t " +
          shell_quoted("cat >> " + shell_quoted((dir_ / name).string())) + " >/dev/null 2>&1");
  }
  // Whether the program has read all that was typed: the pane's terminal holds no input.
  bool input_read() const {
    const int fd = ::open(format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    int pending = -1;
    const bool asked = ::ioctl(fd, FIONREAD, &pending) == 0;
    ::close(fd);
    return asked && pending == 0;
  }
  void resize(int width, int height) const {
    shell(tmux_ + " resize-window -t t -x " + std::to_string(width) + " -y " +
          std::to_string(height) + " >/dev/null 2>&1");
  }

  // What the pane shows, with its attributes, and where its cursor stands.
  std::string shown() const { return screen_with_attributes() + format("#{cursor_y},#{cursor_x}"); }
  // What the pane shows once the program has read every key typed, `done` holds of it (waited
  // for up to `bound`), and it has held still for a moment.
  std::string settled(
      const std::function<bool(const std::string&)>& done = [](const std::string&) { return true; },
      std::chrono::seconds bound = std::chrono::seconds(60)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    std::string last = shown();
    while ((!input_read() || !done(last)) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      last = shown();
    }
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string now = shown();
      if (now == last && input_read()) break;
      last = std::move(now);
    }
    return last;
  }

  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(30)) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      if (done(lines())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&](const std::vector<std::string>& lines) {
      for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }
  // Waits for the cue sheet to name a turn's winner, or the rank of a split.
  bool wait_for_turn() const {
    return wait_for([](const std::vector<std::string>& lines) {
      for (const std::string& line : lines)
        if (line.find("Winner: ") != std::string::npos || line.find("Split: ") != std::string::npos)
          return true;
      return false;
    });
  }
  // Waits for the script to get past the program; false if it never does.
  bool wait_for_end() const { return wait_for_text("-- ended --"); }
  // The same by the files the script leaves, for a pane that prints nothing at the end.
  bool wait_for_quiet_end() const {
    return wait_for([&](const std::vector<std::string>&) { return !file("after").empty(); });
  }

  std::string file(const std::string& name) const { return read_file(dir_ / name); }
  int exit_status() const {
    std::ifstream in(dir_ / "status");
    int status = -1;
    in >> status;
    return status;
  }
  bool terminal_settings_restored() const {
    return !file("before").empty() && file("before") == file("after");
  }

 private:
  // Loads `bytes` into a buffer of tmux's and pastes it into the pane with paste-buffer's
  // `options`; the buffer goes once pasted.
  void paste_buffer(const std::string& bytes, const std::string& options) const {
    const std::filesystem::path file = dir_ / "paste.bin";
    {
      std::ofstream out(file, std::ios::binary);
      out << bytes;
    }
    shell(tmux_ + " load-buffer -b paste " + shell_quoted(file.string()) + " \\; paste-buffer -d " +
          options + " -b paste -t t >/dev/null 2>&1");
  }

  std::filesystem::path dir_;
  std::string name_;
  std::string tmux_;
};

}  // namespace tavorn
