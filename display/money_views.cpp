#include "display/money_views.h"
namespace tavorn {
void show_amounts(Table&) {}
}  // namespace tavorn
