// Shared by the fuzz targets: reporting a finding, turning fuzz bytes into keystrokes, and playing
// the table watched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/run_table.h"
#include "table/console.h"
#include "table/terminal.h"
#include "tests/support/table_watch.h"

namespace tavorn::fuzz {

// A finding: says what broke and aborts, so the fuzzer keeps the input.
[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Reads PC keystrokes from bytes the way a PC keyboard gives them: a byte is a character code,
// and a 0 byte takes the next byte as the scan code of a key without a character. After the
// mouse code three bytes more give the report: the button (and, from 5 on, a release of it),
// then the row and the column, each a little beyond the table's edges (a row of 255 is -4, on
// no cell at all).
class KeyBytes {
 public:
  KeyBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::optional<PcKey> next() {
    if (pos_ >= size_) return std::nullopt;
    const std::uint8_t ch = data_[pos_++];
    if (ch != 0) return PcKey{ch, 0};
    const std::uint8_t scan = pos_ < size_ ? data_[pos_++] : 0;
    if (scan != pc::kMouse) return PcKey{0, scan};
    MouseEvent mouse;
    const int button = take() % 10;
    mouse.button = static_cast<MouseEvent::Button>(button % 5);
    mouse.release = button >= 5;
    mouse.row = static_cast<int>(take() + 4) % 256 - 4;
    mouse.col = static_cast<int>(take() + 4) % 256 - 4;
    return PcKey{0, scan, mouse};
  }

 private:
  std::uint8_t take() { return pos_ < size_ ? data_[pos_++] : 0; }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Plays the table to its quit with the watch on: a check the watch failed or a console error is a
// finding. False when the keys ran out before the table quit.
inline bool play_watched(Table& table, const WatchingTerminal& terminal, bool resumed = false) {
  try {
    run_table(table, resumed);
    return true;
  } catch (const InputEnded&) {
    return false;
  } catch (const WatchFailed& e) {
    broken(e.what + " after keystroke " + std::to_string(terminal.keys()));
  } catch (const ConsoleError& e) {
    broken(std::string("console error: ") + e.what());
  }
}

}  // namespace tavorn::fuzz
