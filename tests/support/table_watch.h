// Watching a running table from outside: a terminal that checks the whole state of the table
// before it hands out each keystroke, so every state the user could see is checked, and the
// checks themselves. Used by the soak run and the fuzzers; needs no test framework.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/console.h"
#include "table/facts.h"
#include "table/table.h"
#include "table/terminal.h"

namespace tavorn {

inline constexpr std::string_view kMainMenuPrompt = " F1=Help  Arrows/Enter=Pick  Esc=Exit";
inline constexpr int kMainMenuWindow = 100;

// What the terminal was last shown: the composed screen and the cursor on it.
struct Frame {
  Screen screen{};
  int cursor_row = 0;
  int cursor_col = 0;
};

// True when the main menu is what waits for the key: its prompt is on the status line and the
// cursor sits on one of its thirteen items, in the menu column.
inline bool main_menu_waiting(const Frame& frame) {
  const auto& status = frame.screen[kTableRows - 1];
  for (int c = 0; c < kTableCols; ++c) {
    const char want = c < static_cast<int>(kMainMenuPrompt.size()) ? kMainMenuPrompt[c] : ' ';
    if (status[c].ch != static_cast<std::uint8_t>(want)) return false;
  }
  return frame.cursor_col == 1 && frame.cursor_row >= 1 && frame.cursor_row <= 13;
}

inline std::string window_list(const std::vector<int>& windows) {
  std::string s;
  for (int w : windows) s += (s.empty() ? "" : " ") + std::to_string(w);
  return "[" + s + "]";
}

// Everything that must hold whenever the table waits for a key, with `frame` the last one the
// terminal was shown. Gives "" when all of it holds, else what broke.
inline std::string check_table(const Table& table, const Frame& frame) {
  if (std::string broken = check_state(table.facts); !broken.empty()) return broken;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = r < kTableRows ? kTableCols : 0; c < kScreenCols; ++c)
      if (frame.screen[r][c].ch != ' ')
        return "a character outside the table at row " + std::to_string(r) + ", column " +
               std::to_string(c);
  if (main_menu_waiting(frame)) {
    std::vector<int> open = table.console.open_windows();
    std::vector<int> sorted = open;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::vector<int>{10, 11, 13, 14, kMainMenuWindow} ||
        open.back() != kMainMenuWindow)
      return "the main menu waits with windows " + window_list(open) + " open";
    std::vector<MenuWindow> menus = table.facts.menu_window.to_vector();
    if (menus != std::vector<MenuWindow>{{kMainMenuWindow}}) {
      std::vector<int> numbers;
      for (const MenuWindow& m : menus) numbers.push_back(m.window);
      return "the main menu waits with menu windows " + window_list(numbers) + " recorded";
    }
    // Each bet action kept since the Deal, taken back, would give a whole table.
    if (std::string broken = check_take_back(table.facts); !broken.empty()) return broken;
  }
  return "";
}

// Thrown out of read_key when a check fails; the table does not catch it.
struct WatchFailed {
  std::string what;
};

// A terminal that takes its keystrokes from a function (nothing: the input has ended) and checks
// the watched table before handing out each of them.
class WatchingTerminal : public Terminal {
 public:
  using KeySource = std::function<std::optional<PcKey>()>;

  explicit WatchingTerminal(KeySource source) : source_(std::move(source)) {}

  // The table to check from now on; nullptr stops the checks.
  void watch(const Table* table) { table_ = table; }

  void show(const Screen& screen, int cursor_row, int cursor_col) override {
    last_frame_.screen = screen;
    last_frame_.cursor_row = cursor_row;
    last_frame_.cursor_col = cursor_col;
    shown_ = true;
  }
  PcKey read_key() override {
    if (table_ != nullptr && shown_) {
      if (std::string broken = check_table(*table_, last_frame_); !broken.empty())
        throw WatchFailed{std::move(broken)};
      if (main_menu_waiting(last_frame_)) ++main_menu_waits_;
    }
    std::optional<PcKey> key = source_();
    if (!key) throw InputEnded{};
    ++keys_;
    return *key;
  }
  void bell() override { ++bells_; }

  const Frame& last_frame() const { return last_frame_; }
  std::size_t keys() const { return keys_; }
  std::size_t bells() const { return bells_; }
  std::size_t main_menu_waits() const { return main_menu_waits_; }

 private:
  KeySource source_;
  const Table* table_ = nullptr;
  Frame last_frame_{};
  bool shown_ = false;
  std::size_t keys_ = 0;
  std::size_t bells_ = 0;
  std::size_t main_menu_waits_ = 0;
};

}  // namespace tavorn
