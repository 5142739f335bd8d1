#include "betting/bet_menu.h"
namespace tavorn {
void player_betting(Table&, int) {}
}  // namespace tavorn
