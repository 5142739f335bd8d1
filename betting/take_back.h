// Taking back bet actions: every bet action that changes the table since the last Deal is kept
// with a copy of what it could change, and taking it back puts that copy back. A Deal is never
// taken back (the cards were seen), so the Deal empties what is kept.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "menu/key.h"
#include "table/facts.h"
#include "table/table.h"

namespace tavorn {

// The exit keys of the main menu and the Bet Action menu: Left and Right pick as Enter does, and
// `u` (or `U`) ends the menu to take back.
inline constexpr std::array<Key, 4> kTakeBackExits{Key::of(Key::left), Key::of(Key::right),
                                                   Key::character('u'), Key::character('U')};

// Whether the key that ended a menu asks to take back.
inline bool is_take_back_key(Key key) {
  return same_key(key, Key::character('u')) || same_key(key, Key::character('U'));
}

// The rank or the unit of a move made, as TakeBack::value holds it.
using MoveValue = int;

// Keeps the move for taking back when it changed anything; `before` is the copy made before it.
void keep_for_take_back(Facts& facts, int player, Move move, MoveValue value, BetFacts before);

// The facts' side of a player leaving the table: the winnings go with the player (and into the
// ledger of money taken away) and the unit goes back to $2. The stakes stay on the layout.
void player_leaves(Facts& facts, int player);

// Makes the move again on the facts alone, as it was made; nothing is kept for taking back.
void make_move(Facts& facts, int player, Move move, MoveValue value);

// What the kept action was, as the status line names it ("Player 2's $10 on 7"). `after` holds the
// acting player's facts as the action left them.
std::string take_back_text(const TakeBack& kept, const Facts& after);

// Takes back the table's last bet action; gives what was taken back, nothing when there is none.
std::optional<std::string> take_back_last(Facts& facts);

// Takes back the player's last bet action. The other players' actions made after it stay: each is
// made again, in its turn, on the table as it was before the player's action, so the table is as
// if the player had never made it. Gives what was taken back, nothing when the player has none.
std::optional<std::string> take_back_last_of(Facts& facts, int player);

// The `u` key: takes back the table's last bet action (player 0) or the player's last, rings the
// bell when there is none, and leaves the status line's text for the next menu to show in place
// of its prompt.
void take_back(Table& table, int player);

}  // namespace tavorn
