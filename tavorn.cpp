// The entry point: a real terminal, a real random source, the table, the exit status.
#include <cstdio>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "app/run_table.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "terminal/real_terminal.h"

int main(int argc, char** argv) {
  tavorn::Options options;
  if (auto status = tavorn::handle_command_line(argc, argv, options)) return *status;
  std::string error;
  auto terminal = tavorn::open_real_terminal(options.mouse, error);
  if (!terminal) {
    std::fprintf(stderr, "tavorn: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  try {
    tavorn::MersenneSource random =
        options.seed ? tavorn::MersenneSource(*options.seed) : tavorn::MersenneSource();
    tavorn::Console console(*terminal);
    tavorn::Facts facts;
    tavorn::Table table{console, facts, random};
    tavorn::run_table(table);
  } catch (const tavorn::InputEnded&) {
    status = 1;  // the terminal went away
  } catch (const std::exception& e) {
    error = e.what();  // a fatal console error, or no memory left
    status = 70;
  }
  // The only place the terminal is given back, however the table ended; the message goes to the
  // shell's screen, after it.
  tavorn::close_real_terminal();
  if (!error.empty()) std::fprintf(stderr, "tavorn: %s\n", error.c_str());
  return status;
}
