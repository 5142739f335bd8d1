#include "menu/menu.h"

#include <algorithm>

#include "menu/menu_windows.h"

namespace tavorn {

int longest_item(std::span<const std::string> items) {
  std::size_t longest = 0;
  for (const std::string& item : items) longest = std::max(longest, item.size());
  return static_cast<int>(longest);
}

int item_count(std::span<const std::string> items) {
  return static_cast<int>(items.size());
}

void write_menu_items(Console& console, int first_row, int len,
                      std::span<const std::string> items) {
  int row = first_row;
  for (const std::string& item : items) console.put_field_text(row++, 0, len, item);
}

bool key_in_list(Key key, std::span<const Key> keys) {
  return std::any_of(keys.begin(), keys.end(), [key](Key k) { return same_key(key, k); });
}

int quick_key_choice(Key key, std::span<const QuickKey> quick_keys) {
  if (key.kind != Key::chr) return 0;
  auto fold = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (const QuickKey& q : quick_keys)
    if (fold(q.ch) == fold(key.arg)) return q.choice;
  return 0;
}

namespace {

// The keys a menu takes besides the arrows, Enter, Esc and F1.
struct MenuKeys {
  std::span<const Key> exits, leaves;
  std::span<const QuickKey> quick;
};

struct LoopEnd {
  int picked;  // -1 for Esc
  Key key;
};

// Where the menu lies on the screen: its inside starts one cell in from the corner (row, col),
// n rows of len cells.
struct MenuPlace {
  int row, col, n, len;
  // The item under a cell of the screen, -1 for a cell that holds none.
  int item_at(int r, int c) const {
    if (r <= row || r > row + n || c <= col || c > col + len) return -1;
    return r - row - 1;
  }
};

// What a mouse keystroke does in a menu, as a key: the wheel is Up and Down, except over the bet
// grid and the cue sheet, which do not scroll; a right click (press and release) is Esc; a left
// click whose release lies over the item it was pressed on stays a mouse key, naming the item in
// `item`. A press, a release elsewhere (a drag off the item cancels) and anything else give
// nothing.
std::optional<Key> menu_key_of_mouse(const Console& console, Key k, MenuPlace place,
                                     ClickTracker& clicks, int& item) {
  const MouseEvent& e = k.event;
  if (e.button == MouseEvent::Button::wheel_up || e.button == MouseEvent::Button::wheel_down) {
    const int under = console.window_at(e.row, e.col);
    if (under == kTableWindow || under == kCueWindow) return std::nullopt;
    return Key::of(e.button == MouseEvent::Button::wheel_up ? Key::up : Key::down);
  }
  const std::optional<MouseEvent> press = clicks.feed(e);
  if (!press) return std::nullopt;
  if (press->button == MouseEvent::Button::right) return Key::of(Key::esc);
  item = place.item_at(e.row, e.col);
  if (item < 0 || item != place.item_at(press->row, press->col)) return std::nullopt;
  return k;
}

// Moves the highlight over the items until a key ends the menu.
LoopEnd menu_loop(Console& console, int p, MenuPlace place, MenuKeys keys) {
  const std::span<const Key> exit_keys = keys.exits;
  const int n = place.n, len = place.len;
  auto unhighlight = [&] { console.paint_field(p, 0, len, menu_attribute(ColourRole::normal)); };
  ClickTracker clicks;
  for (;;) {
    // A remembered index beyond the end of a shorter list lands on the last item.
    if (p >= n) p = n - 1;
    console.paint_field(p, 0, len, menu_attribute(ColourRole::select));
    console.move_cursor(p, 0);
    Key k = read_key(console);
    if (k.kind == Key::mouse) {
      int item = -1;
      // A mouse keystroke that means nothing here is a miss, not a wrong key: no bell.
      std::optional<Key> meant = menu_key_of_mouse(console, k, place, clicks, item);
      if (!meant) continue;
      k = *meant;
      if (k.kind == Key::mouse) {
        // A click on an item moves the highlight there and picks it, as Enter would.
        unhighlight();
        p = item;
        console.paint_field(p, 0, len, menu_attribute(ColourRole::select));
        console.move_cursor(p, 0);
        return {p, Key::of(Key::cr)};
      }
    }
    // The keys people know from elsewhere: Ctrl-C leaves as Esc does, and `?` asks for help as F1
    // does; the caller's own leave keys are Esc too.
    if (k.kind == Key::ctrlc || key_in_list(k, keys.leaves)) k = Key::of(Key::esc);
    if (same_key(k, Key::character('?'))) k = Key::function(1);
    if (k.kind == Key::esc) return {-1, k};
    if (same_key(k, Key::function(1))) return {p, k};
    if (k.kind == Key::cr) return {p, k};
    bool up_exits = key_in_list(Key::of(Key::up), exit_keys);
    bool down_exits = key_in_list(Key::of(Key::down), exit_keys);
    if (k.kind == Key::up) {
      if (p == 0 && up_exits) return {0, k};
      unhighlight();
      p = p == 0 ? n - 1 : p - 1;
      continue;
    }
    if (k.kind == Key::down) {
      if (p == n - 1 && down_exits) return {p, k};
      unhighlight();
      p = p == n - 1 ? 0 : p + 1;
      continue;
    }
    if (key_in_list(k, exit_keys)) return {p, k};
    if (k.kind == Key::home) {
      unhighlight();
      p = 0;
      continue;
    }
    if (k.kind == Key::end) {
      unhighlight();
      p = n - 1;
      continue;
    }
    if (const int to = quick_key_choice(k, keys.quick); to >= 1 && to <= n) {
      unhighlight();
      p = to - 1;
      continue;
    }
    console.sound_bell();
  }
}

}  // namespace

std::optional<MenuResult> show_menu(Table& table, MenuName name, int row, int col,
                                    std::string_view title, std::span<const Key> exit_keys,
                                    std::span<const std::string> items,
                                    std::span<const Key> leave_keys,
                                    std::span<const QuickKey> quick_keys) {
  int len = longest_item(items);
  int n = item_count(items);
  if (n == 0) return std::nullopt;
  int w = next_menu_window(table.facts);
  Console& console = table.console;
  console.open_window(w, menu_attribute(ColourRole::normal), menu_attribute(ColourRole::border),
                      title, row, col, n + 2, len + 2);
  write_menu_items(console, 0, len, items);
  int p = recall_choice(table.facts, name);
  console.select_window(w);
  LoopEnd end = menu_loop(console, p, MenuPlace{row, col, n, len},
                          MenuKeys{exit_keys, leave_keys, quick_keys});
  remember_choice(table.facts, name, end.picked);
  return MenuResult{end.picked + 1, end.key};
}

}  // namespace tavorn
