#include "deck/deal.h"
namespace tavorn {
void deal_turn(Table&) {}
}  // namespace tavorn
