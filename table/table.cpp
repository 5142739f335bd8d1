/*
 * Lays out the table's windows and writes its status line through the console passed in, keeping
 * no state here. Text goes to the current window, so the writers select theirs first.
 */
#include "table/table.h"

namespace tavorn {

void show_status(Console& console, std::string_view text) {
  console.select_window(kStatusWindow);
  console.write("\n");
  console.write(text);
}

void append_status(Console& console, std::string_view text) {
  console.select_window(kStatusWindow);
  console.write(text);
}

void open_table_windows(Console& console) {
  // Rows 0 to 7 here and 8 to 14 below, beside a menu column ten wide.
  console.open_window(kTableWindow, kWhiteOnBlack, kWhiteOnBlack, " FARO TABLE ", 0, 10, 8, 30);
  console.open_window(kCueWindow, kWhiteOnBlack, kWhiteOnBlack, " Cue Sheet ", 8, 10, 7, 30);
  console.open_window(kMenuBackdrop, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 15, 10);
  open_status_window(console);
}

void open_status_window(Console& console) {
  console.open_window(kStatusWindow, kWhiteOnBlack, kNoFrame, "", kTableRows - 1, 0, 1, kTableCols);
}

void clear_table_window(Console& console) {
  console.select_window(kTableWindow);
  console.clear_window();
}

void open_full_window(Console& console, std::string_view title) {
  // Fifteen rows from row 0 leave row 15, the status line, uncovered.
  console.open_window(kFullWindow, kWhiteOnBlack, kWhiteOnBlack, title, 0, 0, kTableRows - 1,
                      kTableCols);
}

}  // namespace tavorn
