// The text viewer fed arbitrary file contents and keys, in a window whose size also comes from
// the input. The viewer must end exactly at the first Esc, Ctrl-C, q or right click (the release
// of a right press), leave the text as it was and draw nothing outside its window. The same text
// read as a file, in pieces whose size also comes from the input, must show the very same
// screens, key after key.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "table/console.h"
#include "table/table.h"
#include "table/terminal.h"
#include "tests/support/text_files.h"
#include "text/text_file.h"
#include "text/text_viewer.h"

namespace tavorn::fuzz {
namespace {

class KeyTerminal : public Terminal {
 public:
  explicit KeyTerminal(KeyBytes keys) : keys_(keys) {}
  void show(const Screen& screen, int, int) override { shown_.push_back(screen); }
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
  const std::vector<Screen>& shown() const { return shown_; }

 private:
  KeyBytes keys_;
  std::size_t read_ = 0;
  std::optional<std::size_t> esc_at_;
  bool right_down_ = false;  // the last button pressed and not yet let go is the right one
  std::vector<Screen> shown_;
};

// The text as a file of its own, in memory; -1 where one cannot be made.
int text_file(const std::string& text) {
  const int fd = ::memfd_create("text", MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

// The window and the keys of one input, and the screens the viewer shows in it.
struct Viewing {
  int height, width, row, col;
  const std::uint8_t* keys;
  std::size_t key_bytes;
};

// Shows `text` (or, with `file`, that file of it in pieces of `piece` bytes) and checks how the
// viewer ends and what it leaves; gives the screens it showed.
std::vector<Screen> view(const Viewing& v, const std::string& text, const TextFile* file,
                         std::size_t piece) {
  const std::string original = text;
  KeyTerminal terminal(KeyBytes(v.keys, v.key_bytes));
  Console console(terminal);
  // A table beneath, so that anything drawn outside the viewer's window shows.
  console.open_window(kTableWindow, kWhiteOnBlack, kWhiteOnBlack, " FARO TABLE ", 0, 0, kTableRows,
                      kTableCols);
  console.write("\n the table underneath\n\x1E\x1F\xB3");
  console.open_window(kFullWindow, kWhiteOnBlack, kWhiteOnBlack, " Viewer ", v.row, v.col, v.height,
                      v.width);
  const Screen before = console.compose();

  bool ended_by_esc = true;
  try {
    if (file) {
      view_text(console, *file, piece);
    } else {
      view_text(console, text);
    }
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
      const bool inside =
          r > v.row && r < v.row + v.height - 1 && c > v.col && c < v.col + v.width - 1;
      if (!inside && !(after[r][c] == before[r][c]))
        broken("the viewer drew outside its window at row " + std::to_string(r) + ", column " +
               std::to_string(c));
    }
  return terminal.shown();
}

void run(const std::uint8_t* data, std::size_t size) {
  // Four bytes of set-up: the window's height and width (and, in the high bits of the first, the
  // size of the pieces a file is read in), its place, and how many key bytes follow; the rest is
  // the text.
  if (size < 4) return;
  Viewing v{};
  v.height = 3 + data[0] % (kTableRows - 2);
  v.width = 3 + data[1] % (kTableCols - 2);
  v.row = data[2] % (kTableRows - v.height + 1);
  v.col = (data[2] / 16) % (kTableCols - v.width + 1);
  const std::size_t piece = data[0] / 16 == 15 ? std::size_t{64} << 10 : data[0] / 16 * 40u;
  std::size_t key_bytes = data[3];
  data += 4;
  size -= 4;
  if (key_bytes > size) key_bytes = size;
  v.keys = data;
  v.key_bytes = key_bytes;
  const std::string text(reinterpret_cast<const char*>(data + key_bytes), size - key_bytes);

  const std::vector<Screen> whole = view(v, text, nullptr, piece);
  const int fd = text_file(text);
  if (fd < 0) return;
  const TextFile file(fd);
  const std::vector<Screen> streamed = view(v, text, &file, piece);
  if (streamed.size() != whole.size()) broken("the file's viewer showed another number of screens");
  for (std::size_t f = 0; f < whole.size() && f < streamed.size(); ++f)
    if (!(streamed[f] == whole[f]))
      broken("the file's viewer showed another screen after key " + std::to_string(f));
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
