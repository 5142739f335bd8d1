// The table's texts as the tests take them: a text file read whole, and a text in memory shown by
// the viewer's own loop with all its rows laid out at once, the screens a file shown as it is
// read must match.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/console.h"
#include "table/table.h"
#include "text/text_file.h"
#include "text/text_rows.h"
#include "text/text_viewer.h"

namespace tavorn {

// The whole content of a text file looked for as the table looks for it (`table`'s text
// directories), or nothing when it cannot be read or is larger than largest_text(budget); then
// `problem` (if given) tells why. The size the file system reports is only a hint (files under
// /proc and /sys report 0 or a page and hold more, a file may grow while it is read): no more
// than the largest text and a byte are ever read, and the text never takes more than that.
inline std::optional<std::string> load_text_file(const Table& table, std::string_view name,
                                                 std::size_t budget = kTextBudget,
                                                 TextFileProblem* problem = nullptr) {
  const std::vector<std::string> dirs =
      table.text_directories ? *table.text_directories : default_text_directories();
  TextFileProblem why = TextFileProblem::missing;
  std::optional<TextFile> file = open_text_file(name, dirs, &why);
  const std::size_t largest = largest_text(budget);
  std::string data;
  if (file && file->size() > largest) {
    why = TextFileProblem::too_large;
    file.reset();
  }
  while (file) {
    // Asking for one byte past the largest tells a file that is too large from one that fits.
    char buffer[1 << 16];
    const std::size_t want = std::min(sizeof buffer, largest + 1 - data.size());
    const std::size_t got = file->read(data.size(), buffer, want);
    data.append(buffer, got);
    if (data.size() > largest) {
      why = TextFileProblem::too_large;
      file.reset();
    } else if (got < want) {
      return data;
    }
  }
  if (problem != nullptr) *problem = why;
  return std::nullopt;
}

// Where the screen rows of a text start, kept for every kRowsPerMark-th row only.
class RowIndex {
 public:
  RowIndex(std::string_view text, int width) : text_(text), width_(width) {
    // Every row holds a byte at least, so this is room for every mark: reserved at once, the
    // index never takes more.
    marks_.reserve(text.size() / kRowsPerMark + 1);
    std::size_t row = 0;
    rows_ = walk_rows(text, 0, width, [&](std::size_t start) {
      if (row++ % kRowsPerMark == 0) marks_.push_back(start);
      return true;
    });
  }

  std::size_t rows() const { return rows_; }

  // The offset at which row `row` (below rows()) starts.
  std::size_t start(std::size_t row) const {
    std::size_t pos = marks_[row / kRowsPerMark];
    for (std::size_t skip = row % kRowsPerMark; skip > 0; --skip)
      pos = lay_out_row(text_, pos, width_, nullptr);
    return pos;
  }

  // What view_rows asks of the rows it shows: all are counted from the start at once.
  void count_to(std::size_t) const {}
  std::size_t counted() const { return rows_; }
  std::size_t last_top(std::size_t page) const { return rows_ > page ? rows_ - page : 0; }
  std::size_t reach_back(std::size_t top, std::size_t) const { return top; }
  void from_start() const {}
  // Lays out the rows from `top` (below rows()) to the last one below `end`, handing each row's
  // cells to put(row - top, cells); `cells` holds width_ blanks.
  template <class Put>
  void lay_out(std::size_t top, std::size_t end, std::string& cells, Put put) const {
    std::size_t start_at = start(top);
    for (std::size_t row = top; row < end && row < rows_; ++row) {
      cells.assign(static_cast<std::size_t>(width_), ' ');
      start_at = lay_out_row(text_, start_at, width_, cells.data());
      put(row - top, cells);
    }
  }

 private:
  std::string_view text_;
  int width_;
  std::size_t rows_ = 0;
  std::vector<std::size_t> marks_;
};

// Shows `text` in the current window as view_text shows a file of it, with the rows of the whole
// text counted at once.
inline void view_text(Console& console, std::string_view text) {
  const int width = std::max(console.inside_width(), 0);
  const RowIndex index(text, std::max(width, 1));
  view_rows(console, index, console.inside_height(), width);
}

}  // namespace tavorn
