// The console's text services: reading a whole text file and the read-only text viewer.
//
// The viewer lays the text out once into screen rows: a row starts at a byte offset of the text
// and runs until a line end (LF or CR LF) or until the window's width is filled, in which case
// the rest of the line continues on the next row. A tab moves to the next multiple of eight
// columns. Every other byte, control bytes included, is one cell holding that byte, so the
// terminal shows it as its code page 437 glyph. Only the offsets of the rows are kept; a row is
// laid out again from its offset when it is drawn, so a key costs one window of text whatever
// the size of the file.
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

// The largest text the table reads: far beyond any help text, and well within what memory holds
// and the viewer lays out. A larger file counts as unreadable rather than exhausting memory.
constexpr std::size_t kLargestText = std::size_t{1} << 30;

// What became of one attempt to read a file.
enum class ReadResult { read, absent, unreadable };

// Reads a whole regular file. A name that does not exist is `absent`; one that exists but is a
// directory, a FIFO, a device, larger than the table holds or cannot be opened or read is
// `unreadable`. The file is opened without blocking, so a FIFO or a device never makes the table
// wait.
ReadResult read_regular_file(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::absent : ReadResult::unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::unreadable;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kLargestText) {
    ::close(fd);
    return ReadResult::unreadable;
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0 && data.size() + static_cast<std::size_t>(got) > kLargestText) {
      ::close(fd);  // it grew past the limit while being read
      return ReadResult::unreadable;
    }
    if (got > 0) {
      data.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return ReadResult::unreadable;
    }
  }
  ::close(fd);
  content = std::move(data);
  return ReadResult::read;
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

// The offsets at which the screen rows of `text` start, as lay_out_row would find them row by
// row. An empty text has no rows; a final line end does not open another row. A line without a
// tab is cut into rows by arithmetic; only a line with a tab is walked byte by byte.
std::vector<std::size_t> row_starts(std::string_view text, int width) {
  std::vector<std::size_t> starts;
  const std::size_t n = text.size();
  const std::size_t w = static_cast<std::size_t>(width);
  const char* base = text.data();
  std::size_t pos = 0;
  while (pos < n) {
    const void* lf = std::memchr(base + pos, '\n', n - pos);
    const std::size_t line_end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
    // The cells of the line end before a CR that stands just before its LF.
    std::size_t cells_end = line_end;
    if (lf && cells_end > pos && text[cells_end - 1] == '\r') --cells_end;
    starts.push_back(pos);
    if (std::memchr(base + pos, '\t', cells_end - pos)) {
      int col = 0;
      for (std::size_t i = pos; i < cells_end; ++i) {
        if (col >= width) {
          starts.push_back(i);
          col = 0;
        }
        col = text[i] == '\t' ? std::min(width, (col / kTabWidth + 1) * kTabWidth) : col + 1;
      }
    } else {
      for (std::size_t cut = pos + w; cut < cells_end; cut += w) starts.push_back(cut);
    }
    pos = lf ? line_end + 1 : n;
  }
  return starts;
}

}  // namespace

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

std::optional<std::string> Console::load_text_file(std::string_view name) {
  std::string file(name);
  if (file.empty()) return std::nullopt;
  std::string content;
  ReadResult result = read_regular_file(file, content);
  // A name with a directory in it means that file only; a bare name is looked for further.
  if (result == ReadResult::absent && file.find('/') == std::string::npos) {
    const std::vector<std::string> dirs = text_dirs_ ? *text_dirs_ : default_text_directories();
    for (const std::string& dir : dirs) {
      if (dir.empty()) continue;
      result = read_regular_file(dir + "/" + file, content);
      if (result != ReadResult::absent) break;
    }
  }
  if (result != ReadResult::read) return std::nullopt;
  return content;
}

void Console::view_text(std::string_view text) {
  const Window& w = current_window_ref();
  const int height = w.in_height;
  const int width = std::max(w.in_width, 0);
  const std::vector<std::size_t> starts = row_starts(text, std::max(width, 1));
  const std::size_t rows = starts.size();
  const std::size_t page = static_cast<std::size_t>(std::max(height, 1));
  const std::size_t last_top = rows > page ? rows - page : 0;

  std::size_t top = 0;
  std::string cells;
  for (;;) {
    for (int r = 0; r < height; ++r) {
      cells.assign(static_cast<std::size_t>(width), ' ');
      std::size_t index = top + static_cast<std::size_t>(r);
      if (index < rows && width > 0) lay_out_row(text, starts[index], width, cells.data());
      put_field_text(r, 0, width, cells);
    }
    move_cursor(0, 0);

    int ch = read_key_char();
    if (ch == pc::kEsc) return;
    if (ch != 0) continue;  // a character key does nothing
    switch (read_key_char()) {
      case pc::kUp:
        if (top > 0) --top;
        break;
      case pc::kDown:
        if (top < last_top) ++top;
        break;
      case pc::kPgUp:
        top = top > page ? top - page : 0;
        break;
      case pc::kPgDn:
        top = std::min(top + page, last_top);
        break;
      case pc::kHome:
        top = 0;
        break;
      case pc::kEnd:
        top = last_top;
        break;
      case pc::kMouse:
        switch (last_mouse_.button) {
          case MouseEvent::Button::right:
            return;
          case MouseEvent::Button::wheel_up:
            top = top > kWheelRows ? top - kWheelRows : 0;
            break;
          case MouseEvent::Button::wheel_down:
            top = std::min(top + kWheelRows, last_top);
            break;
          default:
            break;  // a left click does nothing
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace tavorn
