// A terminal for tests, the soak run and the benchmarks: it feeds a script of keystrokes, counts
// bells, keeps the last frame it was shown and ends the run (InputEnded) when the script is used
// up. And a random source that gives scripted fractions.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/random_source.h"
#include "table/terminal.h"

namespace tavorn {

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal() = default;

  // A key with a character code.
  ScriptedTerminal& key(std::uint8_t ch) {
    script_.push_back(PcKey{ch, 0});
    return *this;
  }
  // A key without a character: 0, then its scan code.
  ScriptedTerminal& scan(std::uint8_t scan_code) {
    script_.push_back(PcKey{0, scan_code});
    return *this;
  }
  // One key per character of text.
  ScriptedTerminal& text(std::string_view text) {
    for (char c : text) key(static_cast<std::uint8_t>(c));
    return *this;
  }
  // Common keys by name.
  ScriptedTerminal& enter() { return key(pc::kEnter); }
  ScriptedTerminal& esc() { return key(pc::kEsc); }
  ScriptedTerminal& up() { return scan(pc::kUp); }
  ScriptedTerminal& down() { return scan(pc::kDown); }
  ScriptedTerminal& left() { return scan(pc::kLeft); }
  ScriptedTerminal& right() { return scan(pc::kRight); }
  ScriptedTerminal& home() { return scan(pc::kHome); }
  ScriptedTerminal& end() { return scan(pc::kEnd); }
  ScriptedTerminal& pgup() { return scan(pc::kPgUp); }
  ScriptedTerminal& pgdn() { return scan(pc::kPgDn); }
  ScriptedTerminal& f1() { return scan(pc::kF1); }
  // Mouse keystrokes at a cell of the table (row 0-15, column 0-39; outside: beside it).
  ScriptedTerminal& mouse(MouseEvent::Button button, int row, int col, bool release = false) {
    script_.push_back(PcKey{0, pc::kMouse, MouseEvent{button, row, col, release}});
    return *this;
  }
  // A press and a release of a button, at one cell or from one cell to another (a drag).
  ScriptedTerminal& press_release(MouseEvent::Button button, int row, int col, int to_row,
                                  int to_col) {
    mouse(button, row, col);
    return mouse(button, to_row, to_col, true);
  }
  ScriptedTerminal& click(int row, int col) {
    return press_release(MouseEvent::Button::left, row, col, row, col);
  }
  ScriptedTerminal& right_click(int row, int col) {
    return press_release(MouseEvent::Button::right, row, col, row, col);
  }
  ScriptedTerminal& drag(int row, int col, int to_row, int to_col) {
    return press_release(MouseEvent::Button::left, row, col, to_row, to_col);
  }
  ScriptedTerminal& wheel_up(int row, int col) {
    return mouse(MouseEvent::Button::wheel_up, row, col);
  }
  ScriptedTerminal& wheel_down(int row, int col) {
    return mouse(MouseEvent::Button::wheel_down, row, col);
  }
  // A paste of text (code page 437 characters, Enter as 13), as the terminal marks one.
  ScriptedTerminal& paste(std::string_view text) {
    script_.push_back(PcKey{0, pc::kPaste});
    pastes_.emplace_back(text);
    return *this;
  }
  ScriptedTerminal& down(int times) {
    for (int i = 0; i < times; ++i) down();
    return *this;
  }

  void show(const Screen& screen, int cursor_row, int cursor_col) override {
    last_frame_ = screen;
    if (keep_frames_) {
      frames_kept_.push_back(screen);
      cursors_kept_.push_back({cursor_row, cursor_col});
    }
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
    ++frames_;
  }
  PcKey read_key() override {
    while (!actions_.empty() && actions_.front().first <= keys_read_) {
      std::function<void()> action = std::move(actions_.front().second);
      actions_.pop_front();
      action();
    }
    if (script_.empty()) throw InputEnded{};
    PcKey k = script_.front();
    script_.pop_front();
    ++keys_read_;
    return k;
  }
  void bell() override { ++bells_; }
  std::string take_paste() override {
    if (pastes_.empty()) return {};
    std::string text = std::move(pastes_.front());
    pastes_.pop_front();
    return text;
  }

  // Something done to the table between two keys: it runs when the program asks for the key
  // scripted next, before that key is given.
  ScriptedTerminal& then(std::function<void()> action) {
    actions_.emplace_back(keys_read_ + script_.size(), std::move(action));
    return *this;
  }

  // Keeps every frame shown from now on, not only the last.
  void keep_frames() { keep_frames_ = true; }
  const std::vector<Screen>& kept_frames() const { return frames_kept_; }
  // The cursor {row, column} shown with each kept frame.
  const std::vector<std::pair<int, int>>& kept_cursors() const { return cursors_kept_; }

  std::size_t keys_left() const { return script_.size(); }
  std::size_t keys_read() const { return keys_read_; }
  int bells() const { return bells_; }
  int frames() const { return frames_; }
  const Screen& last_frame() const { return last_frame_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }

 private:
  std::deque<PcKey> script_;
  std::deque<std::string> pastes_;
  std::deque<std::pair<std::size_t, std::function<void()>>> actions_;  // at the key numbered
  Screen last_frame_{};
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int bells_ = 0;
  int frames_ = 0;
  std::size_t keys_read_ = 0;
  bool keep_frames_ = false;
  std::vector<Screen> frames_kept_;
  std::vector<std::pair<int, int>> cursors_kept_;
};

// Gives the scripted fractions in order, then `fallback` for ever; counts every draw.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(double fallback = 0.0) : fallback_(fallback) {}
  ScriptedRandom(std::vector<double> fractions, double fallback)
      : fractions_(fractions.begin(), fractions.end()), fallback_(fallback) {}

  double fraction() override {
    ++draws_;
    if (fractions_.empty()) return fallback_;
    double f = fractions_.front();
    fractions_.pop_front();
    return f;
  }
  void push(double f) { fractions_.push_back(f); }
  void set_fallback(double f) { fallback_ = f; }
  std::size_t draws() const { return draws_; }

 private:
  std::deque<double> fractions_;
  double fallback_;
  std::size_t draws_ = 0;
};

}  // namespace tavorn
