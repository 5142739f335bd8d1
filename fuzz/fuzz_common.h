// Shared by the fuzz targets: reporting a finding, and turning fuzz bytes into keystrokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "table/terminal.h"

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

}  // namespace tavorn::fuzz
