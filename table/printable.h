#pragma once

#include <string>
#include <string_view>

namespace tavorn {

// Text from outside (an argument, an environment variable) as it may be shown on a terminal:
// bytes that are not printable ASCII are written as \xHH, so that it cannot send control
// sequences to the terminal it is reported on.
inline std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace tavorn
