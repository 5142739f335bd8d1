#include "betting/settle.h"
namespace tavorn {
void settle_turn(Facts&, int, int) {}
}  // namespace tavorn
