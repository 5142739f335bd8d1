// How a text is laid out into the rows of a window and scrolled there: the rows a text file's
// viewer shows, and the loop that shows them, for the rows of any text however they are counted.
//
// A row starts at a byte offset of the text and runs until a line end (LF or CR LF) or until the
// window's width is filled, in which case the rest of the line continues on the next row. A tab
// moves to the next multiple of eight columns. Every other byte, control bytes included, is one
// cell holding that byte, so the terminal shows it as its code page 437 glyph.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "table/console.h"
#include "text/text_viewer.h"

namespace tavorn {

inline constexpr int kTabWidth = 8;

// One row offset is kept for this many rows of a text held whole. Every row holds at least one
// byte of the text, so such an index takes at most one offset per this many bytes.
inline constexpr std::size_t kRowsPerMark = 128;

// Lays out one screen row of `text` starting at `start` in `width` columns and gives the offset
// where the next row starts (text.size() at the end). When `row` is given it receives the row's
// cells; it must hold `width` blanks.
inline std::size_t lay_out_row(std::string_view text, std::size_t start, int width, char* row) {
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

// The viewer's loop over the rows of a text, however they are counted: shows a page of rows in
// the current window of `console` and scrolls it until the user leaves. `Rows` counts the rows
// (count_to, counted), lays out those asked for (lay_out), finds the top of the last page
// (last_top), makes sure the rows above the top are counted (reach_back) and counts from the
// start again (from_start).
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

    const PcKey key = console.read_keystroke();
    // Esc leaves, and so do Ctrl-C and `q`, as they leave a pager.
    if (key.ch == pc::kEsc || key.ch == pc::kCtrlC || key.ch == 'q') return;
    if (key.ch != 0) continue;  // any other character key does nothing
    // The rows any scroll may reach are counted first, those before the page too.
    top = rows.reach_back(top, std::max(page, kWheelRows));
    rows.count_to(top + 2 * page + kWheelRows);
    if (auto scrolled = scroll_step(key, top, page, rows.counted())) {
      top = *scrolled;
    } else if (key.scan == pc::kHome) {
      rows.from_start();
      top = 0;
    } else if (key.scan == pc::kEnd) {
      top = rows.last_top(page);
    } else if (key.scan == pc::kMouse) {
      const std::optional<MouseEvent> press = clicks.feed(key.mouse);
      if (press && press->button == MouseEvent::Button::right) return;
    }
  }
}

}  // namespace tavorn
