#pragma once

#include <optional>

namespace tavorn {

// Handles the program's arguments. Gives the exit status when the program should end at once
// (--help, --version, a bad argument); nothing when the table should start.
std::optional<int> handle_command_line(int argc, char** argv);

}  // namespace tavorn
