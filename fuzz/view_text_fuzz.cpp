// The text viewer fed arbitrary file contents and keys, in a window whose size also comes from
// the input. The viewer must end exactly at the first Esc, Ctrl-C, q or right click (the release
// of a right press), leave the text as it was and draw nothing outside its window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_common.h"
#include "table/console.h"
#include "table/table.h"
#include "table/terminal.h"

namespace tavorn::fuzz {
namespace {

class KeyTerminal : public Terminal {
 public:
  explicit KeyTerminal(KeyBytes keys) : keys_(keys) {}
  void show(const Screen&, int, int) override {}
  PcKey read_key() override {
    std::optional<PcKey> k = keys_.next();
    if (!k) throw InputEnded{};
    ++read_;
    bool leaves = *k == PcKey{27, 0} || *k == PcKey{3, 0} || *k == PcKey{'q', 0};
    if (k->ch == 0 && k->scan == pc::kMouse) {
      using Button = MouseEvent::Button;
      const MouseEvent& e = k->mouse;
      if (e.release) {
        leaves = right_down_ && (e.button == Button::right || e.button == Button::none);
        right_down_ = false;
      } else if (e.button == Button::left || e.button == Button::right) {
        right_down_ = e.button == Button::right;
      }
    }
    if (leaves && !esc_at_) esc_at_ = read_;
    return *k;
  }
  void bell() override {}
  std::size_t read() const { return read_; }
  std::optional<std::size_t> esc_at() const { return esc_at_; }

 private:
  KeyBytes keys_;
  std::size_t read_ = 0;
  std::optional<std::size_t> esc_at_;
  bool right_down_ = false;  // the last button pressed and not yet let go is the right one
};

void run(const std::uint8_t* data, std::size_t size) {
  // Four bytes of set-up: the window's height and width, its place, and how many key bytes
  // follow; the rest is the text.
  if (size < 4) return;
  const int height = 3 + data[0] % (kTableRows - 2);
  const int width = 3 + data[1] % (kTableCols - 2);
  const int row = data[2] % (kTableRows - height + 1);
  const int col = (data[2] / 16) % (kTableCols - width + 1);
  std::size_t key_bytes = data[3];
  data += 4;
  size -= 4;
  if (key_bytes > size) key_bytes = size;
  const std::string text(reinterpret_cast<const char*>(data + key_bytes), size - key_bytes);
  const std::string original = text;

  KeyTerminal terminal(KeyBytes(data, key_bytes));
  Console console(terminal);
  // A table beneath, so that anything drawn outside the viewer's window shows.
  console.open_window(kTableWindow, kWhiteOnBlack, kWhiteOnBlack, " FARO TABLE ", 0, 0, kTableRows,
                      kTableCols);
  console.write("\n the table underneath\n\x1E\x1F\xB3");
  console.open_window(kFullWindow, kWhiteOnBlack, kWhiteOnBlack, " Viewer ", row, col, height,
                      width);
  const Screen before = console.compose();

  bool ended_by_esc = true;
  try {
    console.view_text(text);
  } catch (const InputEnded&) {
    ended_by_esc = false;
  } catch (const ConsoleError& e) {
    broken(std::string("console error: ") + e.what());
  }
  if (ended_by_esc != terminal.esc_at().has_value())
    broken("the viewer ignored Esc or made one up");
  if (ended_by_esc && terminal.read() != *terminal.esc_at()) broken("the viewer read past Esc");
  if (text != original) broken("the viewer changed the text");
  if (console.current_window() != 15) broken("the viewer changed the current window");

  const Screen after = console.compose();
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const bool inside = r > row && r < row + height - 1 && c > col && c < col + width - 1;
      if (!inside && !(after[r][c] == before[r][c]))
        broken("the viewer drew outside its window at row " + std::to_string(r) + ", column " +
               std::to_string(c));
    }
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
