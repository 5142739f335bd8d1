// Where the table stands on the terminal: the one answer that drawing and input share. The
// writer draws the table's cells there, and the input reads a mouse report's cell back from it.
#pragma once

#include <optional>

#include "table/terminal.h"

namespace tavorn {

// The terminal row and column of the table's top-left cell.
struct TablePlace {
  int top = 0, left = 0;
  bool operator==(const TablePlace&) const = default;
};

// The table's place on a terminal of rows x cols: centred. Nothing where the terminal is smaller
// than the table, which a notice then stands in for.
inline std::optional<TablePlace> table_place(int rows, int cols) {
  if (rows < kTableRows || cols < kTableCols) return std::nullopt;
  return TablePlace{(rows - kTableRows) / 2, (cols - kTableCols) / 2};
}

}  // namespace tavorn
