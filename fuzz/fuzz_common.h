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
// and a 0 byte takes the next byte as the scan code of a key without a character.
class KeyBytes {
 public:
  KeyBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::optional<PcKey> next() {
    if (pos_ >= size_) return std::nullopt;
    const std::uint8_t ch = data_[pos_++];
    if (ch != 0) return PcKey{ch, 0};
    const std::uint8_t scan = pos_ < size_ ? data_[pos_++] : 0;
    return PcKey{0, scan};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace tavorn::fuzz
