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
  console.open_window(kTableWindow, 15, 15, " FARO TABLE ", 0, 10, 8, 30);
  console.open_window(kCueWindow, 15, 15, " Cue Sheet ", 8, 10, 7, 30);
  console.open_window(kMenuBackdrop, 15, 15, "", 0, 0, 15, 10);
  console.open_window(kStatusWindow, 15, 0, "", 15, 0, 1, 40);
}

void clear_table_window(Console& console) {
  console.select_window(kTableWindow);
  console.clear_window();
}

void open_full_window(Console& console, std::string_view title) {
  console.open_window(kFullWindow, 15, 15, title, 0, 0, 15, 40);
}

}  // namespace tavorn
