// Settling every stake after a turn: wins ride as parleys, losses go to the dealer, a split costs
// half, and the barred stakes come back into play.
#pragma once

#include <cstdint>

#include "table/facts.h"

namespace tavorn {

// What happened to a stake's rank on the turn, as the payout table sees it.
enum class PayoutOutcome : std::uint8_t { won, split, lost };

// Settles every bet for the turn (winner, loser): last turn's outcome marks are cleared first, each
// bet on the layout is settled in list order and leaves a mark of its own, and afterwards every
// barred bet is put back at the front of the bet list.
void settle_turn(Facts& facts, int winner, int loser);

// Settles one bet by the first rule that fits it; a bet on neither card is left alone.
void settle_bet(Facts& facts, const Bet& bet, int winner, int loser);

// The amount a stake becomes; the difference goes to the dealer's bank (or comes out of it).
Money payout(Facts& facts, Money amount, Size size, PayoutOutcome outcome);

}  // namespace tavorn
