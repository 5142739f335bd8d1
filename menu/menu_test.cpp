/*
 * Checks key decoding, the yes/no question, the numbering of menu windows, the remembered choices
 * and the menu itself. A test queues its input on a scripted terminal first and then makes the
 * call that reads it, because a read with nothing queued throws InputEnded. Results are judged by
 * the value returned, the cells and attributes on the console, the bells rung and the keys left
 * over. Picks are remembered in the facts of a TestTable, so the looped menu tests build a fresh
 * one for each case, while others run several menus on one table to see the memory at work.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/key.h"
#include "menu/menu.h"
#include "menu/menu_windows.h"
#include "tests/support/test_support.h"

namespace tavorn {
namespace {

// A character code and a scan code with the key they should give; the scan code decides just where
// n is 0.
struct DecodeCase {
  std::uint8_t n, scan;
  Key want;
};

TEST(DecodeKey, BothTables) {
  // The rows include both ends of each function key range, 59 and 68, 104 and 113, and codes that
  // belong to no range, such as 103, one below the Alt range. Scan codes 79 and 117 both give end.
  // The pair 0, 0 is no character and no known scan code, so it gives other.
  const DecodeCase cases[] = {
      {3, 0, Key::of(Key::ctrlc)},       {8, 0, Key::of(Key::bs)},
      {9, 0, Key::of(Key::tab)},         {13, 0, Key::of(Key::cr)},
      {27, 0, Key::of(Key::esc)},        {127, 0, Key::of(Key::ctrlbs)},
      {'a', 0, Key::character('a')},     {'A', 0, Key::character('A')},
      {1, 0, Key::character(1)},         {255, 0, Key::character(255)},
      {0, 15, Key::of(Key::btab)},       {0, 71, Key::of(Key::home)},
      {0, 72, Key::of(Key::up)},         {0, 73, Key::of(Key::pgup)},
      {0, 75, Key::of(Key::left)},       {0, 77, Key::of(Key::right)},
      {0, 79, Key::of(Key::end)},        {0, 80, Key::of(Key::down)},
      {0, 81, Key::of(Key::pgdn)},       {0, 82, Key::of(Key::ins)},
      {0, 83, Key::of(Key::del)},        {0, 115, Key::of(Key::ctrlleft)},
      {0, 116, Key::of(Key::ctrlright)}, {0, 117, Key::of(Key::end)},
      {0, 118, Key::of(Key::ctrlpgdn)},  {0, 132, Key::of(Key::ctrlpgup)},
      {0, 141, Key::of(Key::ctrlup)},    {0, 145, Key::of(Key::ctrldown)},
      {0, 59, Key::function(1)},         {0, 68, Key::function(10)},
      {0, 104, Key::alt_function(1)},    {0, 113, Key::alt_function(10)},
      {0, 84, Key::of(Key::other)},   // Shift-F1
      {0, 103, Key::of(Key::other)},  // Ctrl-F10
      {0, 119, Key::of(Key::other)},  // Ctrl-Home
      {0, 133, Key::of(Key::other)},  // F11
      {0, 0, Key::of(Key::other)},       {0, 255, Key::of(Key::other)},
  };
  for (const DecodeCase& c : cases) {
    Key got = decode_key(PcKey{c.n, c.scan});
    // The unary plus promotes the std::uint8_t to int, so that a failure prints the code as a
    // number and not as a character.
    EXPECT_TRUE(same_key(got, c.want)) << "n=" << +c.n << " scan=" << +c.scan;
    EXPECT_EQ(got.kind, c.want.kind) << "n=" << +c.n << " scan=" << +c.scan;
  }
}

TEST(DecodeKey, MouseKeystrokesCarryTheirReport) {
  const MouseEvent click{MouseEvent::Button::left, 4, 7};
  // The character must be 0 here, or decode_key would return before it reaches the scan code and
  // the report would be lost.
  Key got = decode_key(PcKey{0, pc::kMouse, click});
  EXPECT_EQ(got.kind, Key::mouse);
  // Compared by itself because same_key takes any two mouse keys as equal, whatever their events.
  EXPECT_EQ(got.event, click);
  // Read through the console, the report with its keystroke.
  TestTable t;
  // An ordinary key follows the wheel to show that the report of one keystroke does not cling to
  // the next: Up must come back with a default event.
  t.terminal.wheel_down(15, 39).scan(pc::kUp);
  got = read_key(t.console);
  EXPECT_EQ(got.kind, Key::mouse);
  EXPECT_EQ(got.event, (MouseEvent{MouseEvent::Button::wheel_down, 15, 39}));
  got = read_key(t.console);
  EXPECT_EQ(got.kind, Key::up);
  EXPECT_EQ(got.event, MouseEvent{});
}

TEST(SameKey, ComparesArgumentsOnlyWhereThereAreSome) {
  EXPECT_FALSE(same_key(Key::function(1), Key::function(2)));
  EXPECT_TRUE(same_key(Key::character('a'), Key::character('a')));
  EXPECT_FALSE(same_key(Key::character('a'), Key::character('A')));
  EXPECT_FALSE(same_key(Key::of(Key::left), Key::of(Key::right)));
  // Both carry the argument 1, so it is the kind that tells them apart.
  EXPECT_FALSE(same_key(Key::function(1), Key::alt_function(1)));
  EXPECT_TRUE(same_key(Key::of(Key::up), Key::of(Key::up)));
  EXPECT_TRUE(same_key(Key::of_mouse({MouseEvent::Button::left, 1, 1}),
                       Key::of_mouse({MouseEvent::Button::wheel_up, 9, 30})));
  EXPECT_FALSE(same_key(Key::of_mouse({MouseEvent::Button::left, 1, 1}), Key::of(Key::cr)));
}

TEST(ReadYesNo, EchoesTheAnswer) {
  struct Case {
    std::uint8_t ch;
    char want;
  };
  // 13 and 27 are codes that decode_key gives names to, but read_yes_no sees them as characters
  // other than y and Y.
  for (Case c : {Case{'y', 'y'}, Case{'Y', 'y'}, Case{13, 'n'}, Case{27, 'n'}, Case{'x', 'n'}}) {
    TestTable t;
    // The echo goes to the selected window; with the status window open it can be read back at row
    // 15, column 0.
    open_status_window(t.console);
    t.terminal.key(c.ch);
    EXPECT_EQ(read_yes_no(t.console), c.want);
    // The blank in the second cell shows that a single character was echoed.
    EXPECT_EQ(t.row(15, 0, 2), std::string(1, c.want) + " ");
  }
  // An extended key answers no and leaves nothing behind.
  TestTable t;
  open_status_window(t.console);
  t.terminal.up();
  EXPECT_EQ(read_yes_no(t.console), 'n');
  // Up has no character, so its one keystroke ends the wait; a count above 0 would mean part of it
  // was left for the next reader.
  EXPECT_EQ(t.terminal.keys_left(), 0u);
}

TEST(ReadYesNo, ALeftClickAndTheWheelAreNoAnswerARightClickIsNo) {
  TestTable t;
  open_status_window(t.console);
  // The left click completes but its button is not the right one, the right button is pressed
  // without a release, and the wheel is no click. All of them keep the loop waiting until y
  // arrives.
  t.terminal.click(15, 5).mouse(MouseEvent::Button::right, 3, 3).wheel_up(0, 0).key('y');
  EXPECT_EQ(read_yes_no(t.console), 'y');
  EXPECT_EQ(t.row(15, 0, 2), "y ");
  EXPECT_EQ(t.terminal.bells(), 0);
  // A right click answers no on its release, and leaves nothing behind.
  TestTable right;
  open_status_window(right.console);
  // The press of the right button gives nothing yet; its release makes the tracker hand back the
  // press, and that ends the loop with no character read.
  right.terminal.click(15, 5).right_click(3, 3);
  EXPECT_EQ(read_yes_no(right.console), 'n');
  EXPECT_EQ(right.row(15, 0, 2), "n ");
  EXPECT_EQ(right.terminal.keys_left(), 0u);
  // And with nothing after a left click the question is still waiting.
  TestTable waiting;
  open_status_window(waiting.console);
  waiting.terminal.click(15, 5);
  // The scripted terminal throws when its input runs out, which stands in for a wait without end.
  // The blank cell checked next shows that no answer was echoed before that.
  EXPECT_THROW(read_yes_no(waiting.console), InputEnded);
  EXPECT_EQ(waiting.row(15, 0, 1), " ");
}

TEST(MenuWindows, NumbersNestAndCloseNewestFirst) {
  TestTable t;
  // Asking for a number also records it as taken, so two calls in a row give 100 and 101 before
  // any window is open.
  EXPECT_EQ(next_menu_window(t.facts), 100);
  EXPECT_EQ(next_menu_window(t.facts), 101);
  t.console.open_window(100, kWhiteOnBlack, kGreyOnBlack, "", 0, 0, 3, 3);
  t.console.open_window(101, kWhiteOnBlack, kGreyOnBlack, "", 0, 5, 3, 3);
  // Closing takes the newest recorded number, 101, and frees it, so the next request gives 101
  // again.
  close_menu_window(t.table);
  EXPECT_EQ(t.console.open_windows(), (std::vector<int>{100}));
  EXPECT_EQ(next_menu_window(t.facts), 101);
  // The request just above recorded 101 without a window being opened for it. The record is
  // dropped by hand so that the next close reaches window 100.
  t.facts.menu_window.remove_first_equal(MenuWindow{101});
  close_menu_window(t.table);
  EXPECT_TRUE(t.console.open_windows().empty());
  close_menu_window(t.table);  // none open: nothing happens
  EXPECT_TRUE(t.facts.menu_window.empty());
}

TEST(MenuChoices, RememberedPerMenuAndEscIgnored) {
  Facts facts;
  // A menu with nothing remembered starts on index 0, the first item.
  EXPECT_EQ(recall_choice(facts, MenuName::bet), 0);
  remember_choice(facts, MenuName::bet, 3);
  remember_choice(facts, MenuName::bet, 5);
  // -1 is what the menu loop reports for Esc; it must leave the 5 stored before it alone.
  remember_choice(facts, MenuName::bet, -1);
  remember_choice(facts, MenuName::unit, 2);
  EXPECT_EQ(recall_choice(facts, MenuName::bet), 5);
  EXPECT_EQ(recall_choice(facts, MenuName::unit), 2);
  // Two entries after five calls: a new choice for a menu replaces its old one instead of being
  // added beside it.
  EXPECT_EQ(facts.menu_choice.size(), 2u);
  EXPECT_EQ(menu_attribute(ColourRole::select), 112);
  EXPECT_EQ(menu_attribute(ColourRole::border), 7);
  EXPECT_EQ(menu_attribute(ColourRole::normal), 15);
}

// The longest text, Three, has five characters, so the menu is five cells wide inside and seven
// with its frame.
const std::vector<std::string> kFour = {"One", "Two", "Three", "Four"};

class MenuTest : public ::testing::Test {
 protected:
  // Runs the menu at (2, 3) on the fixture's own table. The choice is kept under MenuName::bet, so
  // a second run in the same test starts where the last pick was, and the window stays open until
  // the test closes it. The check is an EXPECT because ASSERT needs a function returning void;
  // value_or then keeps an empty result from being dereferenced.
  MenuResult run(const std::vector<std::string>& items = kFour,
                 std::span<const Key> exits = kLeftRightExits) {
    std::optional<MenuResult> r = show_menu(t.table, MenuName::bet, 2, 3, " T ", exits, items);
    EXPECT_TRUE(r.has_value());
    return r.value_or(MenuResult{});
  }
  // Which inside row of the menu at (2, 3) carries the highlight, -1 for none.
  int highlighted_row(int n) const {
    int found = -1;
    // Looks at the first inside cell of each row. A second highlighted row turns the result into
    // -2, so a bar that was not painted back cannot pass for a right answer.
    for (int r = 0; r < n; ++r)
      if (t.console.attr_at(3 + r, 4) == kBlackOnGrey) found = found == -1 ? r : -2;
    return found;
  }
  // Built anew for each test, as googletest makes a new fixture object for every one, so nothing
  // remembered passes between tests.
  TestTable t;
};

TEST_F(MenuTest, DrawsItemsPaddedWithAnEightCellBarOnTheMainMenuShape) {
  // The longest items have eight characters, which makes the window ten cells wide, columns 3 to
  // 12, with the text in columns 4 to 11.
  std::vector<std::string> items = {"Deal", "Player 1", "", "Winnings"};
  t.terminal.down().enter();
  MenuResult r = run(items);
  EXPECT_EQ(r.choice, 2);
  EXPECT_EQ(t.row(2, 3, 10), "\xDA\xC4\xC4 T \xC4\xC4\xC4\xBF");
  // The literal is split after \xB3 because a hex escape runs on over every hex digit that
  // follows, and D, e and a are hex digits.
  EXPECT_EQ(t.row(3, 3, 10),
            "\xB3"
            "Deal    \xB3");
  // The empty third item is written as eight blanks, so its row looks like the others between the
  // frame cells.
  EXPECT_EQ(t.row(5, 3, 10), "\xB3        \xB3");
  for (int c = 4; c < 12; ++c) EXPECT_EQ(t.console.attr_at(4, c), kBlackOnGrey) << c;
  EXPECT_EQ(t.console.attr_at(4, 12), kGreyOnBlack);  // the frame
  EXPECT_EQ(t.console.attr_at(3, 4), kWhiteOnBlack);  // the row left by the bar
  EXPECT_EQ(t.console.attr_at(2, 3), kGreyOnBlack);
  EXPECT_EQ(t.console.open_windows(), (std::vector<int>{100}));  // left open for the caller
}

TEST_F(MenuTest, MainMenuWindowIsFifteenByTen) {
  // Thirteen items and two frame rows make fifteen rows, 0 to 14; eight characters and two frame
  // cells make ten columns. Blank items count as rows like the rest.
  std::vector<std::string> items = {"Deal",     "Player 1", "Player 2", "Player 3", "Player 4",
                                    "Player 5", "",         "",         "",         "Symbols",
                                    "Bet Grid", "Bet Amts", "Winnings"};
  t.terminal.enter();
  std::optional<MenuResult> r =
      show_menu(t.table, MenuName::main, 0, 0, " Menu ", kLeftRightExits, items);
  ASSERT_TRUE(r);
  // Eleven cells are read from a window ten wide: the blank at the end shows that the frame stops
  // at column 9.
  EXPECT_EQ(t.row(14, 0, 11), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 ");
  EXPECT_EQ(t.row(0, 0, 10), "\xDA\xC4 Menu \xC4\xBF");
}

// One scripted run over the four items, with the choice, the ending key and the number of bells it
// should give.
struct MoveCase {
  const char* name;
  std::vector<std::string> keys;  // names of keys, then the expected result
  int choice;
  Key::Kind key;
  int bells;
};

TEST_F(MenuTest, MovesWrapAndEndKeys) {
  // Choices count from 1, indexes from 0: End goes to index 3, Down wraps to 0, and Enter reports
  // 1. Tab and the letter each ring once, as neither is an exit key or a quick key here, and the
  // highlight stays put. Esc reports index -1, which becomes choice 0.
  const MoveCase cases[] = {
      {"up wraps to the last", {"up", "cr"}, 4, Key::cr, 0},
      {"down wraps to the first", {"end", "down", "cr"}, 1, Key::cr, 0},
      {"home and end", {"end", "home", "down", "cr"}, 2, Key::cr, 0},
      {"pgup rings", {"pgup", "down", "cr"}, 2, Key::cr, 1},
      {"a letter rings", {"a", "tab", "cr"}, 1, Key::cr, 2},
      {"left ends", {"down", "down", "left"}, 3, Key::left, 0},
      {"right ends", {"right"}, 1, Key::right, 0},
      {"f1 ends", {"down", "f1"}, 2, Key::fkey, 0},
      {"esc gives 0", {"down", "esc"}, 0, Key::esc, 0},
  };
  for (const MoveCase& c : cases) {
    TestTable fresh;
    // Turns the names into queued keys. A name without a line here queues nothing, so a new name
    // in the cases needs a line of its own.
    for (const std::string& k : c.keys) {
      if (k == "up") fresh.terminal.up();
      if (k == "down") fresh.terminal.down();
      if (k == "home") fresh.terminal.home();
      if (k == "end") fresh.terminal.end();
      if (k == "pgup") fresh.terminal.pgup();
      if (k == "left") fresh.terminal.left();
      if (k == "right") fresh.terminal.right();
      if (k == "f1") fresh.terminal.f1();
      if (k == "esc") fresh.terminal.esc();
      if (k == "cr") fresh.terminal.enter();
      if (k == "tab") fresh.terminal.key(9);
      if (k == "a") fresh.terminal.key('a');
    }
    std::optional<MenuResult> r =
        show_menu(fresh.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->choice, c.choice) << c.name;
    EXPECT_EQ(r->key.kind, c.key) << c.name;
    EXPECT_EQ(fresh.terminal.bells(), c.bells) << c.name;
  }
}

TEST_F(MenuTest, UpAndDownEndTheMenuOnlyWhenListedAndAtTheEdge) {
  // This list replaces the usual Left and Right. Up ends the menu on the first item and Down on
  // the last; anywhere between they move as usual.
  const std::array<Key, 2> up_down = {Key::of(Key::up), Key::of(Key::down)};
  t.terminal.up();
  MenuResult r = run(kFour, up_down);
  EXPECT_EQ(r.choice, 1);
  EXPECT_EQ(r.key.kind, Key::up);
  close_menu_window(t.table);
  t.terminal.down(4);
  r = run(kFour, up_down);  // starts on item 1, remembered; the fourth Down leaves the last
  EXPECT_EQ(r.choice, 4);
  EXPECT_EQ(r.key.kind, Key::down);
  // A listed Home ends the menu instead of moving.
  close_menu_window(t.table);
  // The remembered index is 3 from the run before. Exit keys are looked at before Home's own move,
  // so the result is still item 4 and not item 1.
  const std::array<Key, 1> home = {Key::of(Key::home)};
  t.terminal.home();
  r = run(kFour, home);
  EXPECT_EQ(r.choice, 4);
  EXPECT_EQ(r.key.kind, Key::home);
}

TEST_F(MenuTest, EscKeepsTheEarlierRememberedChoice) {
  t.terminal.down().down().enter();
  EXPECT_EQ(run().choice, 3);
  close_menu_window(t.table);
  // The run starts on index 2, remembered from the pick above, and Down takes it to 3 before Esc.
  // The last run must start on 2 again and not on 3, which is why Enter gives 3.
  t.terminal.down().esc();
  EXPECT_EQ(run().choice, 0);
  EXPECT_EQ(highlighted_row(4), 3);  // the bar stays where Esc was pressed
  close_menu_window(t.table);
  t.terminal.enter();
  EXPECT_EQ(run().choice, 3);
}

TEST_F(MenuTest, RememberedIndexBeyondAShorterListLandsOnTheLast) {
  // The menu has indexes 0 to 3, so 9 is brought down to 3 before the first paint and Enter
  // reports choice 4.
  remember_choice(t.facts, MenuName::bet, 9);
  t.terminal.enter();
  EXPECT_EQ(run().choice, 4);
  EXPECT_EQ(highlighted_row(4), 3);
}

TEST_F(MenuTest, OneItemMenuKeepsTheBarAndEmptyItemsArePickable) {
  std::vector<std::string> one = {"Only"};
  // With one item, first and last are the same: Up and Down both wrap to index 0, and the bar is
  // taken off and painted again on the same row.
  t.terminal.up().down().enter();
  EXPECT_EQ(run(one).choice, 1);
  close_menu_window(t.table);
  // Moves go by position and do not look at the text, so an empty item takes the highlight and can
  // be picked like any other.
  std::vector<std::string> blanks = {"A", "", "B"};
  t.terminal.down().enter();
  EXPECT_EQ(run(blanks).choice, 2);
}

TEST_F(MenuTest, EmptyListOpensNothing) {
  std::vector<std::string> none;
  EXPECT_FALSE(show_menu(t.table, MenuName::bet, 0, 0, "", kLeftRightExits, none));
  EXPECT_TRUE(t.console.open_windows().empty());
  // The empty list is turned away before a window number is asked for; otherwise a number with no
  // window would stay recorded.
  EXPECT_TRUE(t.facts.menu_window.empty());
}

// The menu of MenuTest lies at (2, 3): its items One to Four on screen rows 3-6, columns 4-8.
struct MouseCase {
  const char* name;
  // Queues the mouse and key input of the case on the terminal it is given.
  std::function<void(ScriptedTerminal&)> script;
  int choice;
  Key::Kind key;
};

TEST_F(MenuTest, TheMouseWorksEveryMenuAsTheKeysDo) {
  using Button = MouseEvent::Button;
  // A screen row r holds the item at index r - 3: a click on row 5 is index 2, choice 3. The wheel
  // case goes from index 0 up to 3, up to 2 and down to 3, choice 4, although two of its turns lie
  // outside the menu. Cases that expect choice 1 end with Enter, which shows that the mouse input
  // before it neither moved nor picked.
  const MouseCase cases[] = {
      {"a click picks its item", [](ScriptedTerminal& k) { k.click(5, 6); }, 3, Key::cr},
      {"anywhere on the item's row", [](ScriptedTerminal& k) { k.click(6, 8); }, 4, Key::cr},
      {"a click on the highlighted item", [](ScriptedTerminal& k) { k.click(3, 4); }, 1, Key::cr},
      {"the frame, beside the table, outside the menu and nowhere are passed over",
       [](ScriptedTerminal& k) {
         // The first four clicks fall on the top, bottom, left and right edges of the frame, at
         // rows 2 and 7 and columns 3 and 9, each just one cell outside the items.
         k.click(2, 5).click(7, 5).click(4, 3).click(4, 9).click(4, 45).click(20, 6);
         // Row 3 is the row of the first item, but column 20 lies beyond it, so both coordinates
         // must fit. Down and Enter then give 2, which holds only if none of the clicks moved the
         // highlight.
         k.click(3, 20).click(-1, -1).mouse(Button::none, 4, 5).down().enter();
       },
       2, Key::cr},
      {"the wheel moves and wraps",
       [](ScriptedTerminal& k) { k.wheel_up(0, 30).wheel_up(0, 30).wheel_down(4, 5).enter(); }, 4,
       Key::cr},
      {"a right click is Esc, anywhere", [](ScriptedTerminal& k) { k.down().right_click(30, 70); },
       0, Key::esc},
      {"a right click on an item is Esc too", [](ScriptedTerminal& k) { k.right_click(5, 6); }, 0,
       Key::esc},
      // A click acts on its release, over the item it was pressed on.
      {"a drag along the item's row picks it", [](ScriptedTerminal& k) { k.drag(5, 4, 5, 8); }, 3,
       Key::cr},
      {"a drag off onto another item cancels",
       [](ScriptedTerminal& k) { k.drag(5, 6, 6, 6).enter(); }, 1, Key::cr},
      {"a drag off the menu cancels", [](ScriptedTerminal& k) { k.drag(5, 6, 20, 30).enter(); }, 1,
       Key::cr},
      {"a drag onto an item from elsewhere cancels",
       [](ScriptedTerminal& k) { k.drag(20, 30, 5, 6).enter(); }, 1, Key::cr},
      {"a press alone does nothing",
       [](ScriptedTerminal& k) { k.mouse(Button::left, 5, 6).enter(); }, 1, Key::cr},
      {"a release without its press does nothing",
       [](ScriptedTerminal& k) { k.mouse(Button::left, 5, 6, true).enter(); }, 1, Key::cr},
      {"a release of the other button does nothing",
       [](ScriptedTerminal& k) {
         // The release must belong to the button that was pressed; left after right completes no
         // click, so Enter picks item 1.
         k.mouse(Button::right, 5, 6).mouse(Button::left, 5, 6, true).enter();
       },
       1, Key::cr},
      {"a release that names no button completes the press",
       [](ScriptedTerminal& k) { k.mouse(Button::left, 5, 6).mouse(Button::none, 5, 6, true); }, 3,
       Key::cr},
      {"the press of a click after a cancelled one counts",
       [](ScriptedTerminal& k) { k.drag(5, 6, 6, 6).click(6, 6); }, 4, Key::cr},
  };
  for (const MouseCase& c : cases) {
    TestTable fresh;
    c.script(fresh.terminal);
    std::optional<MenuResult> r =
        show_menu(fresh.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->choice, c.choice) << c.name;
    EXPECT_EQ(r->key.kind, c.key) << c.name;
    // A mouse event that means nothing in a menu is passed over in silence, unlike a wrong key.
    EXPECT_EQ(fresh.terminal.bells(), 0) << c.name;
    EXPECT_EQ(fresh.terminal.keys_left(), 0u) << c.name;
  }
}

TEST_F(MenuTest, AClickedItemIsHighlightedAndRememberedAsEnters) {
  t.terminal.click(5, 4);
  MenuResult r = run();
  EXPECT_EQ(r.choice, 3);
  EXPECT_EQ(highlighted_row(4), 2);
  EXPECT_EQ(t.terminal.cursor_row(), 3);  // the frame shown before the click: on One
  // This row counts inside the window, where the item has index 2. The highlight moved after the
  // last read, so the terminal's cursor above still has the older place.
  EXPECT_EQ(t.console.cursor_row(), 2);
  close_menu_window(t.table);
  t.terminal.right_click(5, 4);  // Esc keeps the choice remembered from the click
  EXPECT_EQ(run().choice, 0);
  close_menu_window(t.table);
  t.terminal.enter();
  EXPECT_EQ(run().choice, 3);
  close_menu_window(t.table);
  std::vector<std::string> blanks = {"A", "", "B"};
  // The longest text here is one character, so column 4 is the one cell of each row that can be
  // clicked.
  t.terminal.click(4, 4);  // the blank item
  EXPECT_EQ(run(blanks).choice, 2);
}

TEST_F(MenuTest, TheWheelEndsTheMenuWhereUpAndDownWould) {
  const std::array<Key, 2> up_down = {Key::of(Key::up), Key::of(Key::down)};
  t.terminal.wheel_up(4, 5);
  MenuResult r = run(kFour, up_down);
  EXPECT_EQ(r.choice, 1);
  EXPECT_EQ(r.key.kind, Key::up);
  close_menu_window(t.table);
  // The first three turns move from index 0 to 3; the fourth finds the highlight on the last item
  // and ends the menu.
  t.terminal.wheel_down(4, 5).wheel_down(4, 5).wheel_down(4, 5).wheel_down(4, 5);
  r = run(kFour, up_down);
  EXPECT_EQ(r.choice, 4);
  EXPECT_EQ(r.key.kind, Key::down);
}

// The wheel over the bet grid or the cue sheet does nothing, since neither scrolls; over the
// menu, the status line or anything else it moves the highlight.
TEST_F(MenuTest, TheWheelOverTheGridOrTheCueSheetDoesNothing) {
  struct Case {
    const char* where;
    int row, col;
    int choice;  // after a turn down and Enter
  };
  // The grid covers rows 0 to 7 and the cue sheet rows 8 to 14, both from column 10 to 39. The
  // menu ends at column 9, so it covers neither. The cell at row 0, column 10 is the grid's corner
  // and counts as the grid. Choice 1 means the turn was ignored, choice 2 that it moved the
  // highlight.
  for (const Case& c : {Case{"the bet grid", 3, 20, 1}, Case{"the grid's frame", 0, 10, 1},
                        Case{"the cue sheet", 10, 20, 1}, Case{"the menu", 4, 5, 2},
                        Case{"the status line", 15, 20, 2}, Case{"beside the table", 20, 60, 2}}) {
    SCOPED_TRACE(c.where);
    TestTable fresh;
    fresh.console.open_window(kTableWindow, kWhiteOnBlack, kWhiteOnBlack, "", 0, 10, 8, 30);
    fresh.console.open_window(kCueWindow, kWhiteOnBlack, kWhiteOnBlack, "", 8, 10, 7, 30);
    open_status_window(fresh.console);
    fresh.terminal.wheel_down(c.row, c.col).enter();
    std::optional<MenuResult> r =
        show_menu(fresh.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->choice, c.choice);
    EXPECT_EQ(fresh.terminal.bells(), 0);
  }
}

TEST_F(MenuTest, CtrlCAndTheLeaveKeysAreEscAndTheQuestionMarkIsF1) {
  // Leave keys are matched with same_key, which tells capitals from small letters: q leaves, while
  // Q rings the bell.
  const std::array<Key, 1> leave_q = {Key::character('q')};
  struct Case {
    const char* name;
    std::uint8_t key;
    std::span<const Key> leave;
    int choice;
    Key key_given;
    int bells;
  };
  for (const Case& c : {
           Case{"Ctrl-C", pc::kCtrlC, {}, 0, Key::of(Key::esc), 0},
           Case{"Ctrl-C with leave keys", pc::kCtrlC, leave_q, 0, Key::of(Key::esc), 0},
           Case{"a leave key", 'q', leave_q, 0, Key::of(Key::esc), 0},
           Case{"?", '?', {}, 1, Key::function(1), 0},
           // A bell, and the menu goes on until Enter.
           Case{"q, not a leave key", 'q', {}, 1, Key::of(Key::cr), 1},
           Case{"Q, not q", 'Q', leave_q, 1, Key::of(Key::cr), 1},
       }) {
    SCOPED_TRACE(c.name);
    TestTable fresh;
    // Index 3 differs from the row where the key is pressed, index 0, so storing the highlighted
    // row on leaving would show in the last check.
    remember_choice(fresh.facts, MenuName::bet, 3);
    fresh.terminal.down().key(c.key);  // from Four down to One, then the key
    // The keys that ring leave the menu running and need Enter to end it. The others end it
    // themselves, and an Enter after them would be counted in keys_left.
    if (c.bells > 0) fresh.terminal.enter();
    std::optional<MenuResult> r =
        show_menu(fresh.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour, c.leave);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->choice, c.choice);
    // Compares the argument too, so that `?` must give function key 1 and not just some function
    // key.
    EXPECT_TRUE(same_key(r->key, c.key_given));
    EXPECT_EQ(fresh.terminal.bells(), c.bells);
    EXPECT_EQ(fresh.terminal.keys_left(), 0u);
    // Leaving as Esc keeps the choice remembered before, as Esc does.
    EXPECT_EQ(recall_choice(fresh.facts, MenuName::bet), c.choice == 0 ? 3 : c.choice - 1);
  }
}

// Quick keys move the highlight as Up and Down do and pick nothing: Enter still picks. Letters
// match in either case; a character with no item of its own, or naming an item the menu does not
// have, rings the bell; the leave keys and `?` come before the quick keys.
TEST_F(MenuTest, QuickKeysMoveTheHighlightAndEveryOtherCharacterRings) {
  // The entry for 9 names an item that a menu of four does not have, and q is also used as a leave
  // key, to show which of the two comes first.
  const std::array<QuickKey, 4> quick = {{{'t', 2}, {'3', 3}, {'q', 4}, {'9', 9}}};
  const std::array<Key, 1> leave_q = {Key::character('q')};
  struct Case {
    const char* name;
    std::string typed;  // each character a key, then Enter
    std::span<const Key> leave;
    int choice;
    int bells;
  };
  for (const Case& c : {
           Case{.name = "a letter", .typed = "t", .leave = {}, .choice = 2, .bells = 0},
           Case{.name = "its capital", .typed = "T", .leave = {}, .choice = 2, .bells = 0},
           Case{.name = "a digit", .typed = "3", .leave = {}, .choice = 3, .bells = 0},
           Case{.name = "one after another", .typed = "3tq", .leave = {}, .choice = 4, .bells = 0},
           Case{.name = "twice, no bell", .typed = "33", .leave = {}, .choice = 3, .bells = 0},
           Case{.name = "no such key", .typed = "x", .leave = {}, .choice = 1, .bells = 1},
           Case{.name = "beyond the items", .typed = "9", .leave = {}, .choice = 1, .bells = 1},
           Case{.name = "a key, then a stray", .typed = "3x", .leave = {}, .choice = 3, .bells = 1},
           Case{.name = "a leave key first",
           .typed = "q",
           .leave = leave_q,
           .choice = 0,
           .bells = 0},
       }) {
    SCOPED_TRACE(c.name);
    TestTable fresh;
    // Typing 3tq goes to index 2, then 1, then 3, so Enter gives choice 4: each quick key jumps to
    // its item from wherever the highlight is.
    fresh.terminal.text(c.typed);
    // Choice 0 marks the case where the leave key itself ends the menu, so no Enter may be left
    // behind it.
    if (c.choice != 0) fresh.terminal.enter();
    std::optional<MenuResult> r =
        show_menu(fresh.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour, c.leave, quick);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->choice, c.choice);
    EXPECT_EQ(r->key.kind, c.choice == 0 ? Key::esc : Key::cr);
    EXPECT_EQ(fresh.terminal.bells(), c.bells);
    EXPECT_EQ(fresh.terminal.keys_left(), 0u);
  }
  // The row left is painted back and the row reached carries the bar, as after Down.
  t.terminal.key('3');
  t.terminal.enter();
  show_menu(t.table, MenuName::bet, 2, 3, " T ", kLeftRightExits, kFour, {}, quick);
  EXPECT_EQ(highlighted_row(4), 2);
}

TEST_F(MenuTest, AClickOnAnotherWindowIsPassedOver) {
  t.console.open_window(kTableWindow, kWhiteOnBlack, kWhiteOnBlack, "", 0, 10, 8, 30);
  // The first click shares row 3 with the menu's first item but lies in the grid; the second is on
  // the grid's corner.
  t.terminal.click(3, 20).click(0, 10).enter();
  MenuResult r = run();
  EXPECT_EQ(r.choice, 1);
  EXPECT_EQ(t.terminal.bells(), 0);
}

TEST_F(MenuTest, CursorStandsOnTheHighlightedRow) {
  t.terminal.down().down().enter();
  run();
  // Inside row 2 is screen row 5, as the inside starts one cell in from (2, 3); column 4 comes
  // about in the same way. Enter was read after the moves, so the terminal has already been shown
  // the final place.
  EXPECT_EQ(t.terminal.cursor_row(), 5);
  EXPECT_EQ(t.terminal.cursor_col(), 4);
}

}  // namespace
}  // namespace tavorn
