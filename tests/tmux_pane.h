// The built program in a tmux pane of a tmux server of its own, for tests that need a real
// terminal emulator to read the screen back: what the pane shows, whether it is on the
// alternate screen, whether the cursor is shown, the pane's title.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

inline bool tmux_installed() {
  int status = 0;
  shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

class TmuxPane {
 public:
  // Runs `commands` with sh in `dir`, in a UTF-8 xterm-256color pane of width x height; when
  // they end, the script writes their exit status to the file `status` and prints "-- ended --".
  TmuxPane(const std::filesystem::path& dir, int width, int height, const std::string& commands)
      : dir_(dir) {
    static int serial = 0;
    name_ = "tavorn-fault-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    std::ofstream script(dir_ / "run.sh");
    script << "cd " << shell_quoted(dir_.string()) << "\n"
           << "export TERM=xterm-256color LC_ALL=C.UTF-8\n"
           << commands << "\n"
           << "echo $? > status\n"
           << "echo '-- ended --'\n"
           << "exec sleep 600\n";
    script.close();
    tmux_ = "env -u TMUX tmux -L " + name_ + " -f /dev/null";
    shell(tmux_ + " new-session -d -s t -x " + std::to_string(width) + " -y " +
          std::to_string(height) + " " +
          shell_quoted("sh " + shell_quoted((dir_ / "run.sh").string())) +
          " </dev/null >/dev/null 2>&1");
  }
  ~TmuxPane() { shell(tmux_ + " kill-server >/dev/null 2>&1"); }

  std::string screen() const { return shell(tmux_ + " capture-pane -p -t t 2>/dev/null"); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::stringstream s(screen());
    for (std::string line; std::getline(s, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // A tmux format of the pane, such as #{alternate_on}.
  std::string format(const std::string& f) const {
    std::string out = shell(tmux_ + " display-message -p -t t " + shell_quoted(f));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  void keys(const std::string& names) const {
    shell(tmux_ + " send-keys -t t " + names + " >/dev/null 2>&1");
  }
  void resize(int width, int height) const {
    shell(tmux_ + " resize-window -t t -x " + std::to_string(width) + " -y " +
          std::to_string(height) + " >/dev/null 2>&1");
  }

  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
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
  int exit_status() const {
    std::ifstream in(dir_ / "status");
    int status = -1;
    in >> status;
    return status;
  }

 private:
  std::filesystem::path dir_;
  std::string name_;
  std::string tmux_;
};

}  // namespace tavorn
