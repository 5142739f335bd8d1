/*
 * Checks cheapest_order two ways: hand-made cases pin the exact order, ties included, and
 * generated ones compare its cost with that of every permutation. Each test reuses its vectors
 * between calls, so leftovers of an earlier size must not show in a later result. The costs are
 * added up leg by leg, independently of the search's own table.
 */
#include "terminal/cheapest_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace tavorn {
namespace {

// Needs a non-empty order, because front and back are read unconditionally.
int cost_of(const LegCosts& costs, const std::vector<int>& order) {
  const auto n = costs.from_start.size();
  int cost = costs.from_start[static_cast<std::size_t>(order.front())] +
             costs.to_end[static_cast<std::size_t>(order.back())];
  for (std::size_t k = 1; k < order.size(); ++k) {
    cost +=
        costs
            .steps[static_cast<std::size_t>(order[k - 1]) * n + static_cast<std::size_t>(order[k])];
  }
  return cost;
}

TEST(CheapestOrder, SmallCases) {
  struct Case {
    const char* what;
    LegCosts costs;
    std::vector<int> order;
  };
  // In the third case forwards costs 9 + 9 + 1 = 19 and backwards 1 + 1 + 1 = 3.
  const Case cases[] = {
      {.what = "none", .costs = {}, .order = {}},
      {.what = "one", .costs = {.from_start = {5}, .steps = {0}, .to_end = {2}}, .order = {0}},
      {.what = "backwards is cheaper",
       .costs = {.from_start = {9, 1}, .steps = {0, 9, 1, 0}, .to_end = {1, 1}},
       .order = {1, 0}},
      {.what = "of equal orders, the one ending on the lowest-numbered place",
       .costs = {.from_start = {1, 1}, .steps = {0, 1, 1, 0}, .to_end = {1, 1}},
       .order = {1, 0}},
      {.what = "the end decides",
       .costs = {.from_start = {1, 1}, .steps = {0, 1, 1, 0}, .to_end = {9, 1}},
       .order = {0, 1}},
  };
  std::vector<int> order, scratch;
  for (const Case& c : cases) {
    cheapest_order(c.costs, order, scratch);
    EXPECT_EQ(order, c.order) << c.what;
  }
}

// On made-up costs among up to seven places, the order found costs what the cheapest of all the
// orders does.
TEST(CheapestOrder, CostsWhatTheCheapestOfAllOrdersCosts) {
  unsigned seed = 7;
  // The fixed seed and unsigned wrap-around make every run draw the same costs; the shift drops
  // the low bits, which repeat quickly in such a generator.
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % n);
  };
  std::vector<int> order, scratch;
  for (int round = 0; round < 60; ++round) {
    const auto n = static_cast<std::size_t>(1 + round % 7);
    LegCosts costs;
    for (std::size_t i = 0; i < n; ++i) costs.from_start.push_back(next(40));
    for (std::size_t i = 0; i < n * n; ++i) costs.steps.push_back(next(40));
    for (std::size_t i = 0; i < n; ++i) costs.to_end.push_back(next(40));
    cheapest_order(costs, order, scratch);
    std::vector<int> each(n);
    std::iota(each.begin(), each.end(), 0);
    // Asserted before cost_of uses the entries of order as indexes.
    ASSERT_TRUE(std::is_permutation(order.begin(), order.end(), each.begin(), each.end()));
    int least = cost_of(costs, each);
    // Starting from ascending order, next_permutation reaches all n! orders before it returns
    // false, 5040 of them for seven places.
    while (std::next_permutation(each.begin(), each.end())) {
      least = std::min(least, cost_of(costs, each));
    }
    // Costs are compared, not orders, since several orders may tie.
    EXPECT_EQ(cost_of(costs, order), least) << "round " << round;
  }
}

}  // namespace
}  // namespace tavorn
