#include "deck/deck.h"
namespace tavorn {
void deck_action(Table&, DeckAction, int) {}
std::optional<int> draw_card(Facts&, Pile) { return std::nullopt; }
}  // namespace tavorn
