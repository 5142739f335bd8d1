// The program's few arguments: -h or --help, -V or --version, --no-mouse, --seed, and how the
// table is kept: --new, --no-save and --stats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavorn {

// How the table is to run, as the arguments ask.
struct Options {
  // --no-mouse: leave the terminal's mouse reporting off.
  bool mouse = true;
  // --ascii: every glyph drawn as a plain ASCII look-alike.
  bool ascii = false;
  // --seed N or --seed=N: a fresh table shuffles from this seed, for a game that can be replayed.
  std::optional<std::uint64_t> seed;
  // --no-save: read and write no kept table at all.
  bool keep = true;
  // --new: start a fresh table, which replaces the kept one once it is saved.
  bool fresh = false;
  // --stats: print the summary of the kept table's history instead of playing.
  bool stats = false;
};

// The usage text that --help prints: what the program is, its keys, and the places its texts are
// looked for, as this program will look for them.
std::string usage_text();

// Judges the program's arguments. Gives the exit status when the program should end at once (0
// after --help or --version, 2 for a bad argument, told in one line that names it), with the
// texts for standard output and standard error in `out` and `err`; nothing when the table should
// start, as `options` says.
std::optional<int> judge_command_line(int argc, char** argv, std::string& out, std::string& err,
                                      Options& options);

// The same on standard output and standard error, written with stdio: the program itself never
// uses the standard streams, whose start-up (the global streams and their locale) would cost it
// a sixth of its memory. Gives 1 instead of 0 when standard output could not be written, and
// says why on standard error.
std::optional<int> handle_command_line(int argc, char** argv, Options& options);

}  // namespace tavorn
