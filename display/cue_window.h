#pragma once

#include "table/table.h"

namespace tavorn {

// Redraws the cue sheet window 11.
void show_table_layout(Table& table);

}  // namespace tavorn
