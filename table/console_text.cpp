#include "table/console.h"
namespace tavorn {
std::optional<std::string> Console::load_text_file(std::string_view) { return std::nullopt; }
void Console::view_text(std::string_view) {}
}  // namespace tavorn
