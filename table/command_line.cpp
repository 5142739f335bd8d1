/*
 * Ignores its arguments and gives no exit status, whatever they are.
 */
#include "table/command_line.h"
namespace tavorn {
std::optional<int> handle_command_line(int, char**) { return std::nullopt; }
}  // namespace tavorn
