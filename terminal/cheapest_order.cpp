/*
 * Finds the order by weighing subsets of the places instead of whole orders. A table of costs
 * grows from single places to the full set, then an end is chosen with its last leg added. The
 * order is read backwards out of that same table, which stores no predecessors.
 */
#include "terminal/cheapest_order.h"

#include <cstddef>
#include <limits>

namespace tavorn {

void cheapest_order(const LegCosts& costs, std::vector<int>& order, std::vector<int>& scratch) {
  const std::size_t n = costs.from_start.size();
  order.clear();
  if (n == 0) return;
  // Every subset of the places with the place it ends on: the cheapest way through them.
  constexpr int kNone = std::numeric_limits<int>::max();
  const std::size_t subsets = std::size_t{1} << n;
  std::vector<int>& best = scratch;
  best.assign(subsets * n, kNone);
  for (std::size_t j = 0; j < n; ++j) best[(std::size_t{1} << j) * n + j] = costs.from_start[j];
  // Adding a place gives a larger number, so a set's costs are final by the time it is reached: 01
  // and 10 both come before 11.
  for (std::size_t set = 1; set < subsets; ++set) {
    for (std::size_t last = 0; last < n; ++last) {
      const int so_far = best[set * n + last];
      // Skips ends outside the set; adding a leg to kNone would overflow int.
      if (so_far == kNone) continue;
      for (std::size_t next = 0; next < n; ++next) {
        if (set & (std::size_t{1} << next)) continue;
        const std::size_t with = set | (std::size_t{1} << next);
        const int cost = so_far + costs.steps[last * n + next];
        if (cost < best[with * n + next]) best[with * n + next] = cost;
      }
    }
  }
  // Back from the cheapest end through the steps that reach each cost.
  const std::size_t all = subsets - 1;
  std::size_t last = 0;
  for (std::size_t j = 1; j < n; ++j) {
    if (best[all * n + j] + costs.to_end[j] < best[all * n + last] + costs.to_end[last]) last = j;
  }
  order.resize(n);
  std::size_t set = all;
  for (std::size_t k = n; k-- > 0;) {
    order[k] = static_cast<int>(last);
    const std::size_t without = set & ~(std::size_t{1} << last);
    if (without == 0) break;
    for (std::size_t prev = 0; prev < n; ++prev) {
      if (!(without & (std::size_t{1} << prev)) || best[without * n + prev] == kNone) continue;
      // A match exists because the cost was built as one of these sums, and whichever is found
      // lies on a cheapest order.
      if (best[without * n + prev] + costs.steps[prev * n + last] == best[set * n + last]) {
        last = prev;
        break;
      }
    }
    set = without;
  }
}

}  // namespace tavorn
