// The bet grid in window 10, or the bet lists in window 15.
#pragma once

#include <cstdint>

#include "table/table.h"

namespace tavorn {

enum class BetView : std::uint8_t { grid, amts };

// grid redraws the bet grid in window 10; amts shows the bet lists in window 15.
void show_bets(Table& table, BetView view);

}  // namespace tavorn
