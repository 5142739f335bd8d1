// Short names for the two-valued fields of a stake, so that a table of stakes reads as one.
#pragma once

#include "table/facts.h"

namespace tavorn::stakes {

inline constexpr Copper N = Copper::normal;
inline constexpr Copper C = Copper::coppered;
inline constexpr Size F = Size::full;
inline constexpr Size H = Size::half;

}  // namespace tavorn::stakes
