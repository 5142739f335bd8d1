/*
 * Merges the turns dealt in this deal with the kept turns into a list of deals. Both lists are
 * first compared from their ends to count the turns that agree; that count decides which turns of
 * this deal get a bank change and, when it covers the whole deal, which kept turns are left over
 * to be split into earlier deals. The deals are numbered last, once their count is known.
 */
#include "app/deal_history.h"

#include <cstddef>
#include <iterator>

namespace tavorn {

std::vector<HistoryDeal> deal_history(const std::vector<TopCards>& this_deal,
                                      const std::vector<KeptTurn>& kept) {
  const std::size_t dealt = this_deal.size();
  // How many of this deal's last turns the kept turns end with, card for card.
  std::size_t matched = 0;
  while (matched < dealt && matched < kept.size()) {
    const TopCards& d = this_deal[dealt - 1 - matched];
    const KeptTurn& k = kept[kept.size() - 1 - matched];
    if (d.winner != k.winner || d.loser != k.loser) break;
    ++matched;
  }
  HistoryDeal current{.number = 1, .current = true, .turns = {}};
  for (std::size_t i = 0; i < dealt; ++i) {
    HistoryTurn t{.number = static_cast<int>(i) + 1,
                  .winner = this_deal[i].winner,
                  .loser = this_deal[i].loser,
                  .bank_change = std::nullopt};
    // The last `matched` turns have a record. With 3 dealt, 2 kept and both matched, i = 1 reads
    // kept[0] and i = 2 reads kept[1].
    if (i + matched >= dealt) t.bank_change = kept[kept.size() - dealt + i].bank_change;
    current.turns.push_back(t);
  }
  std::vector<HistoryDeal> earlier;  // the most recent first
  if (matched == dealt) {
    // Oldest first: a turn numbered no higher than the one before it begins a deal.
    std::vector<HistoryDeal> oldest_first;
    for (std::size_t i = 0; i + matched < kept.size(); ++i) {
      const KeptTurn& k = kept[i];
      // Kept numbers 24, 25, 1, 3 split before the 1; the gap from 1 to 3 does not split.
      if (oldest_first.empty() || k.number <= oldest_first.back().turns.back().number)
        oldest_first.emplace_back();
      oldest_first.back().turns.push_back(
          {.number = k.number, .winner = k.winner, .loser = k.loser, .bank_change = k.bank_change});
    }
    earlier.assign(std::make_move_iterator(oldest_first.rbegin()),
                   std::make_move_iterator(oldest_first.rend()));
  }
  std::vector<HistoryDeal> deals{current};
  // Counts down from this deal: with 2 earlier deals it is 3, and they become 2 and 1.
  int number = static_cast<int>(earlier.size()) + 1;
  deals.front().number = number;
  for (HistoryDeal& d : earlier) {
    d.number = --number;
    deals.push_back(std::move(d));
  }
  return deals;
}

}  // namespace tavorn
