#include "display/row_pager.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "table/terminal.h"
#include "text/text_viewer.h"

namespace tavorn {

namespace {

// Shows the rows from `top` on in the current window, with the cursor at the start of the row
// after the last row, or of the window's last row when the rows go on below it.
void draw_rows(Console& console, const std::vector<std::string>& rows, std::size_t top) {
  for (int r = 0; r < kPageRows; ++r) {
    const std::size_t index = top + static_cast<std::size_t>(r);
    console.put_field_text(r, 0, static_cast<int>(kPageCols),
                           index < rows.size() ? std::string_view(rows[index]) : "");
  }
  console.move_cursor(static_cast<int>(std::min(rows.size() - top, std::size_t{kPageRows - 1})), 0);
}

// The status line under rows taller than the window: the paging keys while the rows go on past
// the window (PgUp while there is more above, PgDn while there is more below), then what moves
// on, `next`.
std::string paging_prompt(bool above, bool below, std::string_view next) {
  std::string text = " ";
  if (above) text += "PgUp";
  if (above && below) text += "/";
  if (below) text += "PgDn";
  text += "=More  Enter/Esc=";
  text += next;
  return text;
}

}  // namespace

void page_rows(Console& console, const std::vector<std::string>& rows, std::string_view next,
               bool home_end) {
  const std::size_t page = kPageRows;
  const std::size_t last_top = rows.size() > page ? rows.size() - page : 0;
  if (last_top == 0) {
    draw_rows(console, rows, 0);
    console.wait_for_key();
    return;
  }
  std::size_t top = 0;
  std::optional<std::size_t> prompted;  // the top the status line was last written for
  ClickTracker clicks;
  for (;;) {
    if (prompted != top) {
      show_status(console, paging_prompt(top > 0, top < last_top, next));
      console.select_window(kFullWindow);
      prompted = top;
    }
    draw_rows(console, rows, top);
    const PcKey key = console.read_keystroke();
    if (key.ch != 0) return;
    const int scan = key.scan;
    std::optional<std::size_t> scrolled = scroll_step(key, top, page, rows.size());
    if (!scrolled && home_end && (scan == pc::kHome || scan == pc::kEnd))
      scrolled = scan == pc::kHome ? 0 : last_top;
    if (!scrolled && scan == pc::kMouse) {
      if (clicks.feed(key.mouse)) return;
      continue;  // a press waits for its release
    }
    if (!scrolled) return;
    top = *scrolled;
  }
}

void show_rows(Console& console, std::string_view prompt, std::string_view next,
               std::string_view title, const std::vector<std::string>& rows, bool home_end) {
  show_status(console, prompt);
  open_full_window(console, title);
  page_rows(console, rows, next, home_end);
  console.close_window();
}

}  // namespace tavorn
