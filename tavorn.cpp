// The entry point: a real terminal, a real random source, the table, the exit status.
#include <cstdio>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "table/console.h"
#include "table/terminal/curses_terminal.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "app/run_table.h"

int main(int argc, char** argv) {
  tavorn::Options options;
  if (auto status = tavorn::handle_command_line(argc, argv, options)) return *status;
  std::string error;
  auto terminal = tavorn::open_curses_terminal(error);
  if (!terminal) {
    std::fprintf(stderr, "tavorn: %s\n", error.c_str());
    return 1;
  }
  tavorn::MersenneSource random = options.seed ? tavorn::MersenneSource(*options.seed)
                                                : tavorn::MersenneSource();
  tavorn::Console console(*terminal, random);
  tavorn::Facts facts;
  tavorn::Table table{console, facts};
  try {
    tavorn::run_table(table);
  } catch (const tavorn::ConsoleError& e) {
    tavorn::restore_curses_terminal();
    std::fprintf(stderr, "tavorn: %s\n", e.what());
    return 70;
  } catch (const tavorn::InputEnded&) {
    tavorn::restore_curses_terminal();
    return 1;
  } catch (const std::exception& e) {
    tavorn::restore_curses_terminal();
    std::fprintf(stderr, "tavorn: %s\n", e.what());
    return 70;
  }
  tavorn::restore_curses_terminal();
  return 0;
}
