#include "display/viewers.h"

#include <string>
#include <vector>

#include "text/text_viewer.h"

namespace tavorn {

namespace {

// A size as the status line names it: whole MiB, KiB or bytes, rounded down, so that a file
// "over" it is one the table does not take.
std::string size_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string file_message(std::string_view file_name, TextFileProblem problem, std::size_t limit) {
  std::string why;
  switch (problem) {
    case TextFileProblem::missing:
      why = "not found";
      break;
    case TextFileProblem::not_a_file:
      why = "not a file";
      break;
    case TextFileProblem::too_large:
      why = "over " + size_text(limit);
      break;
    case TextFileProblem::unreadable:
      why = "unreadable";
      break;
  }
  std::string message = " ";
  message.append(file_name).append(" ").append(why).append(", press Enter ");
  return message;
}

void view_file(Table& table, std::string_view title, std::string_view file_name) {
  Console& console = table.console;
  show_status(console, " Up/Down scrolls;  Esc returns to game ");
  open_full_window(console, title);
  TextFileProblem problem = TextFileProblem::missing;
  const std::vector<std::string> dirs =
      table.text_directories ? *table.text_directories : default_text_directories();
  if (auto file = open_text_file(file_name, dirs, &problem)) {
    view_text(console, *file);
    console.close_window();
    return;
  }
  show_status(console, file_message(file_name, problem, largest_text(kTextBudget)));
  console.sound_bell();
  console.read_line();  // echoed in the status line and ignored
  console.select_window(kFullWindow);
  console.close_window();
}

void show_help_file(Table& table) {
  view_file(table, " Faro Help File ", "TAVORN.HLP");
}

void show_symbols_file(Table& table) {
  view_file(table, " Faro Display Symbols ", "TAVORN.SMB");
}

}  // namespace tavorn
