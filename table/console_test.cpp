#include "table/console.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tavorn {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  TestTable t;
  Console& c = t.console;
};

TEST_F(ConsoleTest, FrameCarriesTheCentredTitleAndClearsTheInside) {
  c.open_window(10, kWhiteOnBlack, kGreyOnBlack, " Hi ", 0, 0, 4, 10);
  EXPECT_EQ(t.row(0, 0, 10), "\xDA\xC4\xC4 Hi \xC4\xC4\xBF");
  EXPECT_EQ(t.row(1, 0, 10), "\xB3        \xB3");
  EXPECT_EQ(t.row(3, 0, 10), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(c.attr_at(0, 0), kGreyOnBlack);
  EXPECT_EQ(c.attr_at(1, 1), kWhiteOnBlack);
  EXPECT_EQ(c.current_window(), 10);
}

TEST_F(ConsoleTest, FieldTextIsCutOrPaddedAndPaintKeepsCharacters) {
  c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 3, 12);
  c.put_field_text(0, 0, 10, "abcdefghijklmnop");
  EXPECT_EQ(t.row(1, 1, 10), "abcdefghij");
  c.put_field_text(0, 2, 4, "xy");
  EXPECT_EQ(t.row(1, 1, 10), "abxy  ghij");
  c.paint_field(0, 1, 3, kBlackOnGrey);
  EXPECT_EQ(t.row(1, 1, 10), "abxy  ghij");
  EXPECT_EQ(c.attr_at(1, 1), kWhiteOnBlack);
  EXPECT_EQ(c.attr_at(1, 2), kBlackOnGrey);
  EXPECT_EQ(c.attr_at(1, 4), kBlackOnGrey);
  EXPECT_EQ(c.attr_at(1, 5), kWhiteOnBlack);
}

TEST_F(ConsoleTest, TextBreaksWrapsAndScrolls) {
  c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 4, 6);  // inside 2 x 4
  c.write("ab\ncdefg");
  // "ab" on row 0, "cdef" on row 1, then "g" wraps: the window scrolls.
  EXPECT_EQ(t.row(1, 1, 4), "cdef");
  EXPECT_EQ(t.row(2, 1, 4), "g   ");
  c.clear_window();
  c.write_int(-42);
  c.write_char('!');
  c.write_int(7);
  EXPECT_EQ(t.row(1, 1, 4), "-42!");
  EXPECT_EQ(t.row(2, 1, 4), "7   ");
}

TEST_F(ConsoleTest, FullLineStaysUntilTheNextCharacter) {
  // Writing the last column does not scroll yet: a one-row status line keeps a text that fills it.
  c.open_window(14, kWhiteOnBlack, kNoFrame, "", 15, 0, 1, 5);
  c.write("\nabcde");
  EXPECT_EQ(t.row(15, 0, 5), "abcde");
  c.write("\nxy");
  EXPECT_EQ(t.row(15, 0, 5), "xy   ");
}

TEST_F(ConsoleTest, UnframedLineKeepsOnlyTheNewestText) {
  open_status_window(c);
  c.write("\n first");
  c.write("\n second");
  c.write(":.");
  EXPECT_EQ(t.row(15, 0, 12), " second:.   ");
}

TEST_F(ConsoleTest, ClosingRestoresWhatWasBeneathInEitherOrder) {
  c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 5, 10);
  c.write("under");
  c.open_window(2, kWhiteOnBlack, kWhiteOnBlack, "", 1, 2, 3, 6);
  c.write("top");
  EXPECT_EQ(t.row(2, 0, 10), "\xB3 \xB3top \xB3 \xB3");
  c.select_window(1);  // raises 1 above 2
  EXPECT_EQ(t.row(1, 1, 8), "under   ");
  c.select_window(2);
  c.close_window();
  EXPECT_EQ(c.current_window(), 1);
  EXPECT_EQ(t.row(1, 1, 8), "under   ");
  EXPECT_EQ(t.row(2, 0, 10), "\xB3        \xB3");

  // Close the lower one first: the upper one stays as it is.
  c.open_window(3, kWhiteOnBlack, kWhiteOnBlack, "", 0, 20, 3, 5);
  c.select_window(1);
  c.close_window();
  EXPECT_EQ(c.open_windows(), (std::vector<int>{3}));
  EXPECT_EQ(t.row(1, 0, 10), std::string(10, ' '));
  EXPECT_EQ(t.row(0, 20, 5), "\xDA\xC4\xC4\xC4\xBF");
}

TEST_F(ConsoleTest, ClosingMakesCurrentTheWindowCurrentAtOpening) {
  c.open_window(10, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 3, 3);
  c.open_window(11, kWhiteOnBlack, kWhiteOnBlack, "", 0, 5, 3, 3);
  c.select_window(10);
  c.open_window(12, kWhiteOnBlack, kWhiteOnBlack, "", 0, 10, 3, 3);
  c.close_window();
  EXPECT_EQ(c.current_window(), 10);
}

TEST_F(ConsoleTest, UnframedWindowInsideIsItsRectangle) {
  c.open_window(14, kBlackOnGrey, kNoFrame, "", 15, 0, 1, 40);
  c.write("x");
  EXPECT_EQ(t.row(15, 0, 2), "x ");
  EXPECT_EQ(c.attr_at(15, 39), kBlackOnGrey);
}

TEST_F(ConsoleTest, FatalErrors) {
  EXPECT_THROW(c.open_window(0, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 3, 3), ConsoleError);
  EXPECT_THROW(c.open_window(128, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 3, 3), ConsoleError);
  EXPECT_THROW(c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 23, 0, 3, 3), ConsoleError);
  EXPECT_THROW(c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 78, 3, 3), ConsoleError);
  EXPECT_THROW(c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 2, 3), ConsoleError);
  EXPECT_THROW(c.select_window(5), ConsoleError);
  EXPECT_NO_THROW(c.open_window(127, kWhiteOnBlack, kWhiteOnBlack, "", 22, 77, 3, 3));
}

TEST_F(ConsoleTest, AKeystrokeComesWholeAsTheTerminalGaveIt) {
  const MouseEvent click{MouseEvent::Button::left, 3, 12};
  t.terminal.key('a').up().mouse(MouseEvent::Button::left, 3, 12).key('b');
  c.open_window(1, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, 3, 10);
  EXPECT_EQ(c.read_keystroke(), (PcKey{'a', 0}));
  EXPECT_EQ(c.read_keystroke(), (PcKey{0, pc::kUp}));
  EXPECT_EQ(c.read_keystroke(), (PcKey{0, pc::kMouse, click}));
  EXPECT_EQ(c.read_answer(), (PcKey{'b', 0}));
  EXPECT_EQ(t.terminal.frames(), 4);  // shown once per keystroke read from the terminal
  EXPECT_THROW(c.read_keystroke(), InputEnded);
}

TEST_F(ConsoleTest, WaitForKeyTakesAClickOfEitherButtonButNotTheWheel) {
  using Button = MouseEvent::Button;
  // A click answers on its release, wherever the button was pressed and let go; a release of a
  // button that does not say which completes the press before it.
  for (auto [pressed, released] :
       {std::pair{Button::left, Button::left}, std::pair{Button::right, Button::right},
        std::pair{Button::left, Button::none}}) {
    TestTable fresh;
    open_status_window(fresh.console);
    fresh.terminal.wheel_up(15, 1).wheel_down(20, 70).mouse(pressed, 15, 1);
    fresh.terminal.mouse(released, 3, 30, true).key('a');
    fresh.console.wait_for_key();
    EXPECT_EQ(fresh.terminal.keys_left(), 1u);
    EXPECT_EQ(fresh.terminal.bells(), 0);
    EXPECT_EQ(fresh.console.read_keystroke(), (PcKey{'a', 0}));  // nothing of the click left behind
  }
  // The wheel, a press alone, a release without its press and a release of the other button
  // leave the prompt waiting.
  struct Waiting {
    const char* what;
    std::vector<MouseEvent> events;
  };
  for (const Waiting& w : {
           Waiting{"wheel", {{Button::wheel_down, 15, 1}}},
           Waiting{"press", {{Button::left, 15, 1}}},
           Waiting{"release", {{Button::left, 15, 1, true}}},
           Waiting{"other button", {{Button::left, 15, 1}, {Button::right, 15, 1, true}}},
       }) {
    SCOPED_TRACE(w.what);
    TestTable fresh;
    open_status_window(fresh.console);
    for (const MouseEvent& e : w.events) fresh.terminal.mouse(e.button, e.row, e.col, e.release);
    EXPECT_THROW(fresh.console.wait_for_key(), InputEnded);
    EXPECT_EQ(fresh.terminal.bells(), 0);
  }
}

// A line ends on Enter, Esc, Ctrl-C or a click of either button (its release); the wheel, a press
// alone and a release without its press are no text and end nothing.
TEST_F(ConsoleTest, ALineEndsOnEnterEscCtrlCOrAClick) {
  using Button = MouseEvent::Button;
  struct Case {
    const char* name;
    std::function<void(ScriptedTerminal&)> end;
  };
  for (const Case& e : std::vector<Case>{
           {"Enter", [](ScriptedTerminal& k) { k.enter(); }},
           {"Esc", [](ScriptedTerminal& k) { k.esc(); }},
           {"Ctrl-C", [](ScriptedTerminal& k) { k.key(pc::kCtrlC); }},
           {"a left click", [](ScriptedTerminal& k) { k.click(0, 0); }},
           {"a right click", [](ScriptedTerminal& k) { k.right_click(15, 3); }},
       }) {
    SCOPED_TRACE(e.name);
    TestTable fresh;
    open_status_window(fresh.console);
    fresh.terminal.text("ab").wheel_up(15, 3).mouse(Button::left, 15, 3);
    fresh.terminal.mouse(Button::right, 15, 3, true).text("c");
    e.end(fresh.terminal);
    fresh.terminal.key('z');
    EXPECT_EQ(fresh.console.read_line(), "abc");
    EXPECT_EQ(fresh.row(15, 0, 4), "abc ");
    EXPECT_EQ(fresh.terminal.keys_left(), 1u);
  }
}

TEST_F(ConsoleTest, ReadLineEchoesAndEditsAndTheCursorIsShown) {
  open_status_window(c);
  c.write("\nName: ");
  t.terminal.text("abx").key(8).up().text("c").enter();
  EXPECT_EQ(c.read_line(), "abc");
  EXPECT_EQ(t.row(15, 0, 10), "Name: abc ");
  EXPECT_EQ(t.terminal.cursor_row(), 15);
  EXPECT_EQ(t.terminal.cursor_col(), 9);  // shown before Enter, just after "Name: abc"
}

TEST_F(ConsoleTest, ALineTakesPastedTextAsTypedAndItsLineBreakAsEnter) {
  open_status_window(c);
  t.terminal.text("a").paste("bc\rleft over").text("z").enter();
  EXPECT_EQ(c.read_line(), "abc");
  EXPECT_EQ(t.row(15, 0, 4), "abc ");
  EXPECT_EQ(t.terminal.bells(), 0);
  // What the paste held past its line break is not read as keys of the next wait.
  EXPECT_EQ(c.read_keystroke(), (PcKey{'z', 0}));
}

TEST_F(ConsoleTest, APasteAnywhereElseIsPassedOverWithTheBell) {
  open_status_window(c);
  // Not an answer to a "press Enter" prompt, and not keys: its Enter answers nothing.
  t.terminal.paste("\r\r").text("q");
  c.wait_for_key();
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_EQ(t.terminal.bells(), 1);
  t.terminal.paste("y\r").paste("").key('n');
  EXPECT_EQ(c.read_keystroke(), (PcKey{'n', 0}));
  EXPECT_EQ(t.terminal.bells(), 3);
}

}  // namespace
}  // namespace tavorn
