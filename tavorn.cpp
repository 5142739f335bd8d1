// The entry point: the kept table, a real terminal, a real random source, the table, the tally
// and the exit status.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/kept_table.h"
#include "app/run_table.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "terminal/real_terminal.h"

int main(int argc, char** argv) {
  // A limit on file sizes (ulimit -f) is a full disk to the table: the write fails with EFBIG
  // and is said once, as every failed save is, where the signal would end the game.
  ::signal(SIGXFSZ, SIG_IGN);
  tavorn::Options options;
  if (auto status = tavorn::handle_command_line(argc, argv, options)) return *status;
  const std::string state_dir =
      tavorn::state_directory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (options.stats) return tavorn::print_stats(state_dir);

  // The kept table is opened before the terminal is touched: a second program on the same table
  // says so on standard error and leaves the terminal alone.
  tavorn::Facts facts;
  std::optional<tavorn::RandomState> kept_random;
  // Without --no-save the keeper keeps the table where it is kept; with it, it keeps nothing but
  // this run's turns for the history view.
  tavorn::TableKeeper keeper;
  if (options.keep) {
    std::string refusal;
    if (!keeper.open(state_dir, options.fresh, facts, kept_random, refusal)) {
      std::fprintf(stderr, "tavorn: %s\n", refusal.c_str());
      return 1;
    }
  }

  std::string error;
  auto terminal = tavorn::open_real_terminal(options.mouse, options.ascii, error);
  if (!terminal) {
    // No table was shown: none is kept, and nothing is left behind.
    if (options.keep) keeper.abandon();
    std::fprintf(stderr, "tavorn: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  bool quit = false;
  try {
    tavorn::MersenneSource random = kept_random    ? tavorn::MersenneSource(*kept_random)
                                    : options.seed ? tavorn::MersenneSource(*options.seed)
                                                   : tavorn::MersenneSource();
    tavorn::Console console(*terminal);
    tavorn::Table table{console, facts, random, &keeper};
    keeper.use_random(&random);
    tavorn::run_table(table, keeper.resumed());
    quit = true;
  } catch (const tavorn::InputEnded&) {
    status = 1;  // the terminal went away
  } catch (const std::exception& e) {
    error = e.what();  // a fatal console error, or no memory left
    status = 70;
  }
  // The only place the terminal is given back, however the table ended; the messages and the
  // tally go to the shell's screen, after it.
  tavorn::close_real_terminal();
  if (!error.empty()) std::fprintf(stderr, "tavorn: %s\n", error.c_str());
  if (options.keep) {
    keeper.table_ended();
    for (const std::string& message : keeper.messages())
      std::fprintf(stderr, "tavorn: %s\n", message.c_str());
    if (quit) {
      std::fputs(tavorn::tally_text(facts, keeper.turns_dealt()).c_str(), stdout);
      std::fflush(stdout);
    }
  }
  return status;
}
