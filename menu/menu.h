// show_menu: the one pop-up menu of the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/key.h"
#include "table/table.h"

namespace tavorn {

struct MenuResult {
  int choice = 0;  // 0 after Esc, else the highlighted item's position counted from 1
  Key key;         // the key that ended the menu
};

// A character key that moves a menu's highlight to an item, as Up and Down would: a letter in
// either case. `choice` is the item's position counted from 1. A key that should act at once, not
// move, belongs in the exit keys instead.
struct QuickKey {
  std::uint8_t ch;
  int choice;
};

// The exit keys of every menu of the table: Left and Right end a menu as Enter does.
inline constexpr std::array<Key, 2> kLeftRightExits{Key::of(Key::left), Key::of(Key::right)};

// Opens a menu window at (row, col) with the items and runs it until Enter, Esc, F1 or one of
// exit_keys. Ctrl-C and the keys of leave_keys leave it as Esc does (the key given is esc), and `?`
// is F1 (the key given is fkey(1)). The mouse works it too: a left click on an item, pressed and
// let go over it, picks that item as Enter would (the key given is cr), the wheel moves as Up and
// Down do except over the bet grid and the cue sheet, a right click is Esc, and a click elsewhere
// or dragged off its item is passed over. A key of quick_keys moves the highlight to its item; any
// other character key rings the bell. The window stays open with the highlight on the picked
// item; the caller closes it with close_menu_window. Gives nothing, opening nothing, when items
// is empty.
std::optional<MenuResult> show_menu(Table& table, MenuName name, int row, int col,
                                    std::string_view title, std::span<const Key> exit_keys,
                                    std::span<const std::string> items,
                                    std::span<const Key> leave_keys = {},
                                    std::span<const QuickKey> quick_keys = {});

// The item a quick key moves to, counted from 1, or 0 when no quick key is this key. Letters match
// in either case.
int quick_key_choice(Key key, std::span<const QuickKey> quick_keys);

// The item texts of a menu kept as a table of items, each with its `text`, for show_menu.
template <class Item, std::size_t N>
std::array<std::string, N> item_texts(const std::array<Item, N>& menu) {
  std::array<std::string, N> texts;
  for (std::size_t i = 0; i < N; ++i) texts[i] = menu[i].text;
  return texts;
}

int longest_item(std::span<const std::string> items);
int item_count(std::span<const std::string> items);
// Writes each item cut or padded to len cells at rows first_row, first_row + 1, ...
void write_menu_items(Console& console, int first_row, int len, std::span<const std::string> items);
bool key_in_list(Key key, std::span<const Key> keys);

}  // namespace tavorn
