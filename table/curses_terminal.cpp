/*
 * Opening always gives null with a fixed reason; restoring does nothing.
 */
#include "table/curses_terminal.h"
namespace tavorn {
std::unique_ptr<Terminal> open_curses_terminal(std::string& error) {
  error = "no terminal yet";
  return nullptr;
}
void restore_curses_terminal() {}
}  // namespace tavorn
