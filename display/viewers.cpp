#include "display/viewers.h"
namespace tavorn {
void show_help_file(Table&) {}
void show_symbols_file(Table&) {}
}  // namespace tavorn
