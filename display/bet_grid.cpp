#include "display/bet_grid.h"
namespace tavorn {
void show_bets(Table&, BetView) {}
std::string bet_symbol(const Facts&, int, int) { return "  "; }
}  // namespace tavorn
