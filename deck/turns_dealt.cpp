#include "deck/turns_dealt.h"

#include <algorithm>

namespace tavorn {

std::vector<TopCards> turns_of_this_deal(const Facts& facts) {
  std::vector<int> winners, losers;  // the most recent first, as the piles hold them
  facts.card_deck.each([&](const CardDeck& c) {
    if (c.pile == Pile::left) winners.push_back(c.card);
    if (c.pile == Pile::right) losers.push_back(c.card);
  });
  // The right pile holds a losing card for each winning card, then the soda and the hock card.
  const std::size_t turns = std::min(winners.size(), losers.size());
  std::vector<TopCards> dealt;
  for (std::size_t i = turns; i-- > 0;) dealt.push_back(TopCards{winners[i], losers[i]});
  return dealt;
}

}  // namespace tavorn
