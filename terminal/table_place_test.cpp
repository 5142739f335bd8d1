/*
 * Runs table_place over a list of terminal sizes and compares whole optionals, so a missing place
 * fails just as a wrong one does.
 */
#include "terminal/table_place.h"

#include <gtest/gtest.h>

namespace tavorn {
namespace {

TEST(TablePlace, CentredOnTerminalsItFitsAndNoneOnSmallerOnes) {
  struct Case {
    int rows, cols;
    std::optional<TablePlace> place;
  };
  // Halves round down: 19 x 45 spares 3 rows and 5 columns, giving 1 and 2. The last two sizes
  // fall one short in a single dimension.
  const Case cases[] = {
      {.rows = 25, .cols = 80, .place = TablePlace{.top = 4, .left = 20}},
      {.rows = 16, .cols = 40, .place = TablePlace{.top = 0, .left = 0}},
      {.rows = 17, .cols = 41, .place = TablePlace{.top = 0, .left = 0}},
      {.rows = 19, .cols = 45, .place = TablePlace{.top = 1, .left = 2}},
      {.rows = 15, .cols = 80, .place = std::nullopt},
      {.rows = 25, .cols = 39, .place = std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_place(c.rows, c.cols), c.place) << c.rows << " x " << c.cols;
  }
}

}  // namespace
}  // namespace tavorn
