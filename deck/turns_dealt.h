// The turns of the deal so far, read off the deck: every turn leaves its winning card on top of
// the left pile and its losing card on top of the right pile, over the soda and the hock card.
#pragma once

#include <vector>

#include "table/facts.h"

namespace tavorn {

// The turns dealt since the shuffle, in the order they came: the winner and the loser of each
// (the same rank for a split).
std::vector<TopCards> turns_of_this_deal(const Facts& facts);

}  // namespace tavorn
