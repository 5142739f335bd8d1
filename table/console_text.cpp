// The console's text services: reading a whole text file and the read-only text viewer.
//
// The viewer lays the text out into screen rows: a row starts at a byte offset of the text and
// runs until a line end (LF or CR LF) or until the window's width is filled, in which case the
// rest of the line continues on the next row. A tab moves to the next multiple of eight columns.
// Every other byte, control bytes included, is one cell holding that byte, so the terminal shows
// it as its code page 437 glyph. Only the offset of every 128th row is kept; a row is found and
// laid out again from the nearest kept offset before it when it is drawn, so the index costs at
// most half a bit per byte of text and a key costs a few hundred rows whatever the size of the
// file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "table/console.h"

namespace tavorn {

namespace {

constexpr int kTabWidth = 8;
// Rows scrolled by one turn of the mouse wheel.
constexpr std::size_t kWheelRows = 3;

// One row offset is kept for this many rows. Every row holds at least one byte of the text, so
// the index takes at most one offset per this many bytes.
constexpr std::size_t kRowsPerMark = 128;

// The most of a text file End reads on at one press, in bytes, where it cannot go to the end at
// once: the whole of any text a person would read, and a fraction of a second of reading.
constexpr std::size_t kMostReadOn = std::size_t{256} << 20;
// How far back from the end (or from the rows counted) the viewer looks for the start of a line:
// past this the line is longer than any text a person would read, and its rows are counted from
// the start of the file instead.
constexpr std::size_t kMostReadBack = std::size_t{16} << 20;

// What became of one attempt to read a file: read, or why not.
struct ReadResult {
  bool read = false;
  TextFileProblem problem = TextFileProblem::missing;
};
constexpr ReadResult kRead{true, TextFileProblem::missing};

ReadResult failed(TextFileProblem problem) {
  return ReadResult{false, problem};
}

// Opens a regular file for reading. A name that does not exist (or names a link to nothing) is
// `missing`; a directory, a FIFO or a device is `not_a_file`; one that cannot be opened
// otherwise is `unreadable`. The file is opened without blocking, so a FIFO or a device never
// makes the table wait. Gives the descriptor in fd_out and what fstat says of it in st.
ReadResult open_regular_file(const std::string& path, int& fd_out, struct stat& st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return failed(TextFileProblem::missing);
    // A directory may refuse to be opened at all; it is still no file.
    if (errno == EISDIR || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
      return failed(TextFileProblem::not_a_file);
    return failed(TextFileProblem::unreadable);
  }
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return failed(TextFileProblem::unreadable);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(TextFileProblem::not_a_file);
  }
  fd_out = fd;
  return kRead;
}

// Reads a whole regular file of at most `largest` bytes, opened as open_regular_file opens it; a
// larger one is `too_large`, one that fails to be read `unreadable`. The size the file system
// reports is only a hint (files under /proc and /sys report 0 or a page and hold more, a file
// may grow while it is read): no more than `largest` + 1 bytes are ever read, and the text never
// takes more than that.
ReadResult read_regular_file(const std::string& path, std::size_t largest, std::string& content) {
  int fd = -1;
  struct stat st {};
  if (const ReadResult opened = open_regular_file(path, fd, st); !opened.read) return opened;
  if (static_cast<std::uintmax_t>(st.st_size) > largest) {
    ::close(fd);
    return failed(TextFileProblem::too_large);
  }
  std::string data;
  // One byte more than the reported size, so that a file that really is that size is read
  // without growing the string.
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char buffer[1 << 16];
  for (;;) {
    // Asking for one byte past `largest` tells a file that is too large from one that fits.
    const std::size_t want = std::min(sizeof buffer, largest + 1 - data.size());
    ssize_t got = ::read(fd, buffer, want);
    if (got > 0 && data.size() + static_cast<std::size_t>(got) > largest) {
      ::close(fd);  // larger than it said, or it grew while being read
      return failed(TextFileProblem::too_large);
    }
    if (got > 0) {
      const std::size_t size = data.size() + static_cast<std::size_t>(got);
      // Grown by doubling as usual, but never past what a text may hold.
      if (size > data.capacity()) data.reserve(std::min(largest + 1, 2 * size));
      data.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return failed(TextFileProblem::unreadable);
    }
  }
  ::close(fd);
  content = std::move(data);
  return kRead;
}

// The directory of the running program, empty when it cannot be found.
std::string program_directory() {
  char path[PATH_MAX];
  ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (len <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(len));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// Lays out one screen row of `text` starting at `start` in `width` columns and gives the offset
// where the next row starts (text.size() at the end). When `row` is given it receives the row's
// cells; it must hold `width` blanks.
std::size_t lay_out_row(std::string_view text, std::size_t start, int width, char* row) {
  const std::size_t n = text.size();
  int col = 0;
  std::size_t i = start;
  while (i < n) {
    char c = text[i];
    if (c == '\n') return i + 1;
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') return i + 2;
    if (col >= width) return i;  // the row is full and the line goes on: wrap
    if (c == '\t') {
      col = std::min(width, (col / kTabWidth + 1) * kTabWidth);  // the blanks are already there
    } else {
      if (row) row[col] = c;
      ++col;
    }
    ++i;
  }
  return n;
}

// Walks the screen rows of `text` from `pos`, the start of a row, handing the offset of each row
// start to `sink` until it gives false; gives the number of rows walked. The rows are those
// lay_out_row finds row by row. An empty text has no rows; a final line end does not open another
// row. A line without a tab is cut into rows by arithmetic; only a line with a tab is walked byte
// by byte.
template <class Sink>
std::size_t walk_rows(std::string_view text, std::size_t pos, int width, Sink sink) {
  const std::size_t n = text.size();
  const std::size_t w = static_cast<std::size_t>(width);
  const char* base = text.data();
  std::size_t rows = 0;
  auto row = [&](std::size_t start) {
    ++rows;
    return sink(start);
  };
  while (pos < n) {
    const void* lf = std::memchr(base + pos, '\n', n - pos);
    const std::size_t line_end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
    // The cells of the line end before a CR that stands just before its LF.
    std::size_t cells_end = line_end;
    if (lf && cells_end > pos && text[cells_end - 1] == '\r') --cells_end;
    if (!row(pos)) return rows;
    if (std::memchr(base + pos, '\t', cells_end - pos)) {
      int col = 0;
      for (std::size_t i = pos; i < cells_end; ++i) {
        if (col >= width) {
          if (!row(i)) return rows;
          col = 0;
        }
        col = text[i] == '\t' ? std::min(width, (col / kTabWidth + 1) * kTabWidth) : col + 1;
      }
    } else {
      for (std::size_t cut = pos + w; cut < cells_end; cut += w)
        if (!row(cut)) return rows;
    }
    pos = lf ? line_end + 1 : n;
  }
  return rows;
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

  // What view_rows asks of the rows it shows: all are counted at once.
  void count_to(std::size_t) const {}
  std::size_t counted() const { return rows_; }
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

  // As RowIndex::lay_out, for rows below counted().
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

// What view_rows asks of RowIndex beyond its rows: they are all counted from the start at once.
std::size_t last_top(const RowIndex& rows, std::size_t page) {
  return rows.rows() > page ? rows.rows() - page : 0;
}
std::size_t reach_back(const RowIndex&, std::size_t top, std::size_t) {
  return top;
}
void from_start(const RowIndex&) {}
std::size_t last_top(FileRows& rows, std::size_t page) {
  return rows.last_top(page);
}
std::size_t reach_back(FileRows& rows, std::size_t top, std::size_t above) {
  return rows.reach_back(top, above);
}
void from_start(FileRows& rows) {
  rows.from_start();
}

// The viewer's loop over the rows of a text, however they are counted (RowIndex, FileRows): shows
// a page of rows in the current window of `console` and scrolls it until the user leaves.
template <class Rows>
void view_rows(Console& console, Rows& rows, int height, int width) {
  const std::size_t page = static_cast<std::size_t>(std::max(height, 1));
  std::size_t top = 0;
  std::string cells;
  std::string blank;
  ClickTracker clicks;
  for (;;) {
    // Enough rows to draw this page and to know how far any scroll may go from it.
    rows.count_to(top + 2 * page + kWheelRows);
    int shown = 0;
    rows.lay_out(top, top + static_cast<std::size_t>(height), cells,
                 [&](std::size_t r, const std::string& row) {
                   console.put_field_text(static_cast<int>(r), 0, width, row);
                   ++shown;
                 });
    blank.assign(static_cast<std::size_t>(width), ' ');
    for (int r = shown; r < height; ++r) console.put_field_text(r, 0, width, blank);
    console.move_cursor(0, 0);

    int ch = console.read_key_char();
    // Esc leaves, and so do Ctrl-C and `q`, as they leave a pager.
    if (ch == pc::kEsc || ch == pc::kCtrlC || ch == 'q') return;
    if (ch != 0) continue;  // any other character key does nothing
    const int scan = console.read_key_char();
    // The rows any scroll may reach are counted first, those before the page too.
    top = reach_back(rows, top, std::max(page, kWheelRows));
    rows.count_to(top + 2 * page + kWheelRows);
    if (auto scrolled = console.scroll_step(scan, top, page, rows.counted())) {
      top = *scrolled;
    } else if (scan == pc::kHome) {
      from_start(rows);
      top = 0;
    } else if (scan == pc::kEnd) {
      top = last_top(rows, page);
    } else if (scan == pc::kMouse) {
      const std::optional<MouseEvent> press = clicks.feed(console.last_mouse());
      if (press && press->button == MouseEvent::Button::right) return;
    }
  }
}

}  // namespace

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TextFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::size_t>(st.st_size);
}

std::size_t TextFile::read(std::size_t offset, char* into, std::size_t len) const {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t got = ::pread(fd_, into + done, len - done, static_cast<off_t>(offset + done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end, or what can no longer be read is taken as the end
    }
  }
  return done;
}

std::size_t largest_text(std::size_t budget) {
  // The text and the index of its rows together: the index takes at most one offset for each
  // kRowsPerMark bytes of the text, and one more.
  constexpr std::size_t per_mark = kRowsPerMark + sizeof(std::size_t);
  if (budget <= sizeof(std::size_t)) return 0;
  return (budget - sizeof(std::size_t)) / per_mark * kRowsPerMark;
}

std::vector<std::string> default_text_directories() {
  std::vector<std::string> dirs;
  auto add = [&](std::string dir) {
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
#ifdef TAVORN_DATADIR
  add(TAVORN_DATADIR);
#endif
  const std::string exe_dir = program_directory();
  if (!exe_dir.empty()) {
    add(exe_dir);
    // The program's directory is its real path, without links, so the share/tavorn beside it is
    // found by dropping its last part. A copy installed where it was configured to be finds its
    // data directory here again, and it is not listed twice.
    const std::size_t slash = exe_dir.rfind('/');
    add((slash == std::string::npos ? std::string() : exe_dir.substr(0, slash)) + "/share/tavorn");
  }
  return dirs;
}

// Looks for a text file: `attempt(path)` tries one path and gives what came of it. A name with
// a directory in it means that file only; a bare name not in the current directory is looked for
// in each of `dirs()` in turn.
template <class Dirs, class Attempt>
ReadResult look_for(const std::string& file, Dirs dirs, Attempt attempt) {
  if (file.empty()) return failed(TextFileProblem::missing);
  ReadResult result = attempt(file);
  const auto absent = [&] { return !result.read && result.problem == TextFileProblem::missing; };
  if (absent() && file.find('/') == std::string::npos) {
    for (const std::string& dir : dirs()) {
      if (dir.empty()) continue;
      result = attempt(dir + "/" + file);
      if (!absent()) break;
    }
  }
  return result;
}

std::optional<std::string> Console::load_text_file(std::string_view name,
                                                   TextFileProblem* problem) {
  std::string content;
  const std::size_t largest = text_limit();
  const ReadResult result = look_for(
      std::string(name), [&] { return text_dirs_ ? *text_dirs_ : default_text_directories(); },
      [&](const std::string& path) { return read_regular_file(path, largest, content); });
  if (!result.read) {
    if (problem != nullptr) *problem = result.problem;
    return std::nullopt;
  }
  return content;
}

std::optional<TextFile> Console::open_text_file(std::string_view name, TextFileProblem* problem) {
  int fd = -1;
  const ReadResult result = look_for(
      std::string(name), [&] { return text_dirs_ ? *text_dirs_ : default_text_directories(); },
      [&](const std::string& path) {
        struct stat st {};
        ReadResult opened = open_regular_file(path, fd, st);
        if (!opened.read) return opened;
        // A file that cannot be read at all is told now, as when it is read whole.
        char byte;
        if (::pread(fd, &byte, 1, 0) < 0) {
          ::close(fd);
          fd = -1;
          return failed(TextFileProblem::unreadable);
        }
        return opened;
      });
  if (!result.read) {
    if (problem != nullptr) *problem = result.problem;
    return std::nullopt;
  }
  return TextFile(fd);
}

void Console::view_text(std::string_view text) {
  const Window& w = current_window_ref();
  const int width = std::max(w.in_width, 0);
  const RowIndex index(text, std::max(width, 1));
  view_rows(*this, index, w.in_height, width);
}

void Console::view_text(const TextFile& file) {
  const Window& w = current_window_ref();
  const int width = std::max(w.in_width, 0);
  FileRows rows(file, std::max(width, 1), text_piece_);
  view_rows(*this, rows, w.in_height, width);
}

std::optional<std::size_t> Console::scroll_step(int scan, std::size_t top, std::size_t page,
                                                std::size_t rows) const {
  const std::size_t last_top = rows > page ? rows - page : 0;
  auto up = [&](std::size_t by) { return top > by ? top - by : 0; };
  auto down = [&](std::size_t by) { return std::min(top + by, last_top); };
  switch (scan) {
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
      if (last_mouse_.release) return std::nullopt;
      if (last_mouse_.button == MouseEvent::Button::wheel_up) return up(kWheelRows);
      if (last_mouse_.button == MouseEvent::Button::wheel_down) return down(kWheelRows);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tavorn
