// The viewer of a text file. The rows are counted piece by piece as the view reaches them, with a
// mark where each piece starts, so that what the file holds is never in memory all at once and a
// key costs a piece or two of reading whatever the size of the file.
#include "text/text_viewer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_rows.h"

namespace tavorn {

namespace {

// The most of a text file End reads on at one press, in bytes, where it cannot go to the end at
// once: the whole of any text a person would read, and a fraction of a second of reading.
constexpr std::size_t kMostReadOn = std::size_t{256} << 20;
// How far back from the end (or from the rows counted) the viewer looks for the start of a line:
// past this the line is longer than any text a person would read, and its rows are counted from
// the start of the file instead.
constexpr std::size_t kMostReadBack = std::size_t{16} << 20;

// The screen rows of a text file, counted piece by piece as far as they are asked for. The rows
// are numbered from a line start, the base: the start of the file, or, once End has gone to the
// end of a file not counted that far, a line start read back from its end, as far back as the
// rows shown need (it moves further back as the view goes up; Home counts from the start again).
// Every row lies within one line, so the rows from any line start are those of the whole text.
//
// Every piece starts at a row start; the rows found in it are those walk_rows finds in the whole
// text, except the last, which may go on past the piece and is counted with the next piece,
// which starts there. A mark keeps where each piece starts and the rows before it, so that a row
// is found again by reading one piece. A row holds at most width + 2 bytes (its cells and a CR
// LF), so a piece of a few rows' length always holds a row start past its first, and a page is
// read whole in one piece of its own. The memory taken is a piece and a mark a piece.
class FileRows {
 public:
  FileRows(const TextFile& file, int width, std::size_t piece)
      : file_(file),
        width_(width),
        row_bytes_(static_cast<std::size_t>(width) + 2),
        piece_(std::max(piece, 4 * row_bytes_)) {
    from_start();
  }

  // Counts rows until at least `rows` are counted or the end of the file is reached.
  void count_to(std::size_t rows) {
    while (!complete_ && counted_ < rows) count_piece(kNoEnd);
  }
  std::size_t counted() const { return counted_; }
  // Whether every row from the base to the end of the file is counted.
  bool complete() const { return complete_; }

  // The row that shows the last `page` rows of the file on top, once the rows from the base to
  // the end are counted: read back from the end, as far as a line start with two pages of rows
  // after it (the last and the one PgUp shows), without reading what comes before. Where a line
  // starts further back than a reader would wait for (kMostReadBack), the rows are counted on
  // from the start instead, as far as kMostReadOn bytes take them; End again reads on from there.
  std::size_t last_top(std::size_t page) {
    if (!complete_) {
      const std::size_t end = file_.size();
      const std::size_t known = marks_.back().offset;
      if (end > known && end - known > piece_) {
        if (std::optional<std::size_t> line = line_start_before(end, kMostReadBack)) {
          base_ = *line;
          marks_.assign(1, Mark{base_, 0});
          counted_ = 0;
          // As far as the end the file had: one that grows as fast as it is read never keeps
          // End waiting.
          while (!complete_) count_piece(end);
          while (base_ > 0 && counted_ < 2 * page) {
            line = line_start_before(base_, kMostReadBack);
            if (!line) {
              from_start();
              break;
            }
            prepend(*line);
          }
        }
      }
      for (std::size_t read = 0; !complete_ && read < kMostReadOn; read += piece_)
        count_piece(kNoEnd);
    }
    return counted_ > page ? counted_ - page : 0;
  }

  // Makes sure that `above` rows before row `top` are counted, or all the rows before it: reads
  // back from the base for more. Gives the number of row `top` then.
  std::size_t reach_back(std::size_t top, std::size_t above) {
    while (base_ > 0 && top < above) {
      std::optional<std::size_t> line = line_start_before(base_, kMostReadBack);
      if (!line) {
        // No line start within reach: the rows are counted from the start of the file again,
        // and the view stays where it was, as far as the rows before it are counted.
        const std::size_t offset = start(top);
        from_start();
        while (!complete_ && marks_.back().offset <= offset) count_piece(kNoEnd);
        return row_at(offset);
      }
      const std::size_t added = prepend(*line);
      top += added;
    }
    return top;
  }

  // Counts from the start of the file again.
  void from_start() {
    base_ = 0;
    marks_.assign(1, Mark{0, 0});
    counted_ = 0;
    complete_ = false;
  }

  // Lays out the rows from `top` to the last one below `end` and below counted(), handing each
  // row's cells to put(row - top, cells); `cells` holds width_ blanks.
  template <class Put>
  void lay_out(std::size_t top, std::size_t end, std::string& cells, Put put) {
    end = std::min(end, counted_);
    if (top >= end) return;
    const std::size_t from = start(top);
    const std::string_view page = read_at(from, (end - top) * row_bytes_ + 1);
    std::size_t at = 0;
    for (std::size_t row = top; row < end; ++row) {
      cells.assign(static_cast<std::size_t>(width_), ' ');
      at = lay_out_row(page, at, width_, cells.data());
      put(row - top, cells);
    }
  }

 private:
  struct Mark {
    std::size_t offset, row;  // a piece starts at `offset`, the start of row `row` from the base
  };
  static constexpr std::size_t kNoEnd = SIZE_MAX;

  std::string_view read_at(std::size_t offset, std::size_t len) {
    buffer_.resize(len);
    return std::string_view(buffer_.data(), file_.read(offset, buffer_.data(), len));
  }

  // Counts the rows of the next piece, from the last mark on, up to the end of the file or up to
  // `end`, a line start: the rows before it end there.
  void count_piece(std::size_t end) {
    const std::size_t from = marks_.back().offset;
    const std::size_t want = std::min(piece_, end - from);
    const std::string_view piece = read_at(from, want);
    const bool last = piece.size() < piece_;
    // Short of the file's end, a row start at the last byte or past it may yet move: a CR there
    // may be the first half of a line end.
    const std::size_t limit = last ? piece.size() : piece.size() - 1;
    std::size_t found = 0, last_start = 0;
    walk_rows(piece, 0, width_, [&](std::size_t start) {
      if (start >= limit) return false;
      ++found;
      last_start = start;
      return true;
    });
    if (last) {
      counted_ += found;
      complete_ = true;
      return;
    }
    counted_ += found - 1;
    marks_.push_back(Mark{from + last_start, counted_});
  }

  // The start of a line before `offset` (itself a line start): the first found in the piece
  // before it, else the nearest one further back, within `reach` bytes. The start of the file
  // is one.
  std::optional<std::size_t> line_start_before(std::size_t offset, std::size_t reach) {
    if (offset == 0) return std::nullopt;
    // The line end just before a line start is its own; one before that ends the line before.
    std::size_t to = offset - 1;
    std::size_t from = to > piece_ ? to - piece_ : 0;
    std::string_view bytes = read_at(from, to - from);
    if (const void* lf = std::memchr(bytes.data(), '\n', bytes.size()))
      return from + static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    for (std::size_t read = bytes.size(); from > 0 && read < reach; read += bytes.size()) {
      to = from;
      from = to > piece_ ? to - piece_ : 0;
      bytes = read_at(from, to - from);
      for (std::size_t i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n') return from + i;
    }
    if (from == 0) return 0;
    return std::nullopt;
  }

  // Counts the rows from `line`, a line start before the base, to the base, which becomes `line`;
  // gives how many there are. The rows from the old base on keep their marks, renumbered.
  std::size_t prepend(std::size_t line) {
    std::vector<Mark> later = std::move(marks_);
    const std::size_t later_rows = counted_;
    const bool later_complete = complete_;
    const std::size_t old_base = base_;
    base_ = line;
    marks_.assign(1, Mark{line, 0});
    counted_ = 0;
    complete_ = false;
    while (!complete_) count_piece(old_base);
    const std::size_t added = counted_;
    for (const Mark& m : later) marks_.push_back(Mark{m.offset, m.row + added});
    counted_ = added + later_rows;
    complete_ = later_complete;
    return added;
  }

  // The row from the base that starts at `offset`, a row start within the rows counted.
  std::size_t row_at(std::size_t offset) {
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), offset,
                                 [](std::size_t o, const Mark& m) { return o < m.offset; });
    --mark;
    const std::string_view piece = read_at(mark->offset, piece_);
    std::size_t row = mark->row;
    walk_rows(piece, 0, width_, [&](std::size_t start) {
      if (mark->offset + start >= offset) return false;
      ++row;
      return true;
    });
    return row;
  }

  // The offset at which row `row` (below counted()) starts.
  std::size_t start(std::size_t row) {
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), row,
                                 [](std::size_t r, const Mark& m) { return r < m.row; });
    --mark;  // the first mark is row 0
    const std::string_view piece = read_at(mark->offset, piece_);
    const std::size_t want = row - mark->row;
    std::size_t seen = 0, at = 0;
    walk_rows(piece, 0, width_, [&](std::size_t start) {
      at = start;
      return seen++ < want;
    });
    return mark->offset + at;
  }

  const TextFile& file_;
  int width_;
  std::size_t row_bytes_;
  std::size_t piece_;
  std::size_t base_ = 0;  // the line start the rows are numbered from
  std::vector<Mark> marks_;
  std::size_t counted_ = 0;
  bool complete_ = false;
  std::string buffer_;
};

}  // namespace

void view_text(Console& console, const TextFile& file, std::size_t piece) {
  const int width = std::max(console.inside_width(), 0);
  FileRows rows(file, std::max(width, 1), piece);
  view_rows(console, rows, console.inside_height(), width);
}

std::optional<std::size_t> scroll_step(const PcKey& key, std::size_t top, std::size_t page,
                                       std::size_t rows) {
  if (key.ch != 0) return std::nullopt;
  const MouseEvent& mouse = key.mouse;
  const std::size_t last_top = rows > page ? rows - page : 0;
  auto up = [&](std::size_t by) { return top > by ? top - by : 0; };
  auto down = [&](std::size_t by) { return std::min(top + by, last_top); };
  switch (key.scan) {
    case pc::kUp:
      return up(1);
    case pc::kDown:
      return down(1);
    case pc::kPgUp:
      return up(page);
    case pc::kPgDn:
      return down(page);
    case pc::kMouse:
      // A turn of the wheel scrolls; a report of its release, which some terminals send, is no
      // second turn.
      if (mouse.release) return std::nullopt;
      if (mouse.button == MouseEvent::Button::wheel_up) return up(kWheelRows);
      if (mouse.button == MouseEvent::Button::wheel_down) return down(kWheelRows);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tavorn
