// A player's betting: the Bet Action menu, again and again until the player is done.
#pragma once

#include "betting/bet_action.h"
#include "table/table.h"

namespace tavorn {

// Makes the player current and runs the Bet Action menu until Esc or Leave Table, then redraws
// the bet grid.
void player_betting(Table& table, int player);

// Shows the Bet Action menu once and gives the action picked, asking for a rank where the action
// needs one. Leave Table and Betting Unit are carried out here.
BetAction choose_bet_action(Table& table);

// The current player leaves: the amounts are shown as they stand, the winnings go with the player
// (and into the table's ledger of money taken away) and the unit goes back to $2. The player's
// stakes stay on the layout. Gives done_betting.
BetAction leave_table(Table& table);

}  // namespace tavorn
