// The whole program: start-up, the main loop and quitting.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "menu/key.h"
#include "table/table.h"

namespace tavorn {

// The items of the main menu, in menu order.
std::span<const std::string> main_menu_items();

// Runs the table until the user confirms quitting. `resumed`: the facts hold a table kept from an
// earlier run, which comes up at once at the main menu, without the welcome and the shuffle.
void run_table(Table& table, bool resumed = false);

// One pass of the main loop: 0 when quitting was confirmed, the item acted on otherwise, nothing
// when the pass did nothing.
std::optional<int> main_menu_pass(Table& table);

// Performs what the main menu's answer asks for; false when there was nothing to do.
bool act_on_main_choice(Table& table, int choice, Key key);

}  // namespace tavorn
