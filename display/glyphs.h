// Code page 437 glyphs that more than one display draws.
#pragma once

#include <cstdint>

namespace tavorn {

// The suit drawn after each rank's letter, on the grid's top row and on the cue sheet.
inline constexpr std::uint8_t kSpade = 0x06;

}  // namespace tavorn
