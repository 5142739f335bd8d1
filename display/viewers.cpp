#include "display/viewers.h"

#include <string>

namespace tavorn {

void view_file(Table& table, std::string_view title, std::string_view file_name,
               std::string_view message) {
  Console& console = table.console;
  show_status(console, " Up/Down scrolls;  Esc returns to game ");
  open_full_window(console, title);
  if (auto text = console.load_text_file(file_name)) {
    console.view_text(*text);
    console.close_window();
    return;
  }
  show_status(console, message);
  console.sound_bell();
  console.read_line();  // echoed in the status line and ignored
  console.select_window(kFullWindow);
  console.close_window();
}

void show_help_file(Table& table) {
  view_file(table, " Faro Help File ", "TAVORN.HLP", " TAVORN.HLP not found, press Enter ");
}

void show_symbols_file(Table& table) {
  view_file(table, " Faro Display Symbols ", "TAVORN.SMB", " TAVORN.SMB not found, press Enter ");
}

}  // namespace tavorn
