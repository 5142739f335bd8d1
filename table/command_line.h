// The program's few arguments: --help and --version. The table itself takes none.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace tavorn {

// The usage text that --help prints: what the program is, its keys, where its texts are found.
std::string usage_text();

// Handles the program's arguments, writing to `out` and `err`. Gives the exit status when the
// program should end at once (0 after --help or --version, 2 for a bad argument); nothing when
// there are no arguments and the table should start.
std::optional<int> handle_command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

// The same on standard output and standard error.
std::optional<int> handle_command_line(int argc, char** argv);

}  // namespace tavorn
