/*
 * Open menu windows form a stack with the newest at the front of menu_window: next_menu_window
 * pushes, close_menu_window pops.
 */
#include "menu/menu_windows.h"

namespace tavorn {

int next_menu_window(Facts& facts) {
  int no = kFirstMenuWindow;
  // With 100 and 101 open the next is 102; a closed window's number is given out again.
  if (const MenuWindow* newest = facts.menu_window.first()) no = newest->window + 1;
  facts.menu_window.add_front(MenuWindow{no});
  return no;
}

void close_menu_window(Table& table) {
  const MenuWindow* newest = table.facts.menu_window.first();
  if (!newest) return;
  // Copied, since the removal below changes the list `newest` points into.
  MenuWindow w = *newest;
  // close_window takes no number, so the window must be selected first.
  table.console.select_window(w.window);
  table.console.close_window();
  table.facts.menu_window.remove_first_equal(w);
}

std::uint8_t menu_attribute(ColourRole role) {
  switch (role) {
    case ColourRole::select:
      return kBlackOnGrey;
    case ColourRole::border:
      return kGreyOnBlack;
    case ColourRole::normal:
      break;
  }
  return kWhiteOnBlack;
}

int recall_choice(const Facts& facts, MenuName menu) {
  const MenuChoice* c =
      facts.menu_choice.first([menu](const MenuChoice& f) { return f.menu == menu; });
  // A remembered first item also gives 0.
  return c ? c->choice : 0;
}

void remember_choice(Facts& facts, MenuName menu, int index) {
  if (index < 0) return;
  if (const MenuChoice* c =
          facts.menu_choice.first([menu](const MenuChoice& f) { return f.menu == menu; })) {
    MenuChoice old = *c;
    // Dropping the old entry first keeps repeated picks from piling up.
    facts.menu_choice.remove_first_equal(old);
  }
  facts.menu_choice.add_front(MenuChoice{menu, index});
}

}  // namespace tavorn
