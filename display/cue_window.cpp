#include "display/cue_window.h"
namespace tavorn {
void show_table_layout(Table&) {}
}  // namespace tavorn
