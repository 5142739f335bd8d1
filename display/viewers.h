// The help and symbol viewers.
#pragma once

#include "table/table.h"

namespace tavorn {

void show_help_file(Table& table);
void show_symbols_file(Table& table);

}  // namespace tavorn
