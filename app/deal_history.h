// The history of the deals as the history window shows it, from the turns of this deal (read off
// the deck) and the turns the table keeps.
#pragma once

#include <vector>

#include "display/history_window.h"
#include "table/facts.h"
#include "table/kept_turn.h"

namespace tavorn {

// This deal first, then the earlier deals, the most recent first. The kept turns that end as this
// deal's turns end give their bank changes to them; a turn of this deal with no kept record has
// none. The kept turns before this deal's are the earlier deals, told apart by their numbers (a
// deal's turns count up from 1; one whose first turns were not kept starts higher). When the kept
// turns do not end as this deal's do, only what was kept of this deal is trusted, and no earlier
// deal shown.
std::vector<HistoryDeal> deal_history(const std::vector<TopCards>& this_deal,
                                      const std::vector<KeptTurn>& kept);

}  // namespace tavorn
