// The cheapest order to visit a few places in, from a start, ending where the last leg leaves
// off, given what each leg costs: the screen writer's order of a frame's runs of changed cells.
#pragma once

#include <vector>

namespace tavorn {

// What each leg costs among n places: from the start to each, from each to each other
// (steps[i * n + j] from i to j), and from each on to the end.
struct LegCosts {
  std::vector<int> from_start, steps, to_end;
};

// Puts in `order` the order of the n places (n = from_start.size(), at most about ten: every
// subset of them is weighed, 2^n x n x n steps) whose legs cost least in all; of orders that
// cost the same, one ending on the lowest-numbered place. `scratch` keeps its room between
// calls.
void cheapest_order(const LegCosts& costs, std::vector<int>& order, std::vector<int>& scratch);

}  // namespace tavorn
