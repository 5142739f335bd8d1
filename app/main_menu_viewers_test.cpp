/*
 * Drives whole runs of the table with scripted keys and mouse events, then reads the screen, the
 * open windows and the bell count to check how the help and symbols texts open, scroll and close.
 * Each run starts a fresh table and stops where its script ends, so a test compares moments by
 * running a shorter and a longer script. The tests that need a text on disk write it before the
 * run that opens it.
 */
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_table.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_support.h"

namespace tavorn {
namespace {

const std::string kPrompt = " Up/Down scrolls;  Esc returns to game ";

// The viewers as the running table opens them: F1 and the main menu item "Symbols". Start-up
// first waits for one key after shuffling; the first main menu opens on "Player 1".
class ViewerFromTheTable : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;

  // A table run until its script is used up: the key after shuffling, then `keys`.
  static std::unique_ptr<TestTable> run(const std::function<void(ScriptedTerminal&)>& keys) {
    // The keys are queued before the table starts, with Enter for the shuffle first. run_table
    // returns only once quitting is confirmed, so a script that stops earlier ends in InputEnded
    // and leaves the screen as it was at the last wait. A script that did quit would fail the
    // expectation.
    auto table = std::make_unique<TestTable>();
    table->table.text_directories = std::vector<std::string>{};
    table->terminal.enter();
    keys(table->terminal);
    EXPECT_THROW(run_table(table->table), InputEnded);
    return table;
  }
  // The main menu item (1-13) under the highlight, 0 for none.
  static int highlighted_item(const TestTable& table) {
    // Item n lies on screen row n, as the menu's border takes row 0, so the row found is the item
    // number.
    int found = 0;
    for (int item = 1; item <= 13; ++item)
      if (table.console.attr_at(item, 1) == kBlackOnGrey) found = item;
    return found;
  }
};

TEST_F(ViewerFromTheTable, AMissingTextIsReportedAndTheMenuComesBackOnItsItem) {
  struct Case {
    const char* name;
    std::function<void(ScriptedTerminal&)> open;
    const char* title;
    const char* message;
    int item_after;  // the main menu item highlighted afterwards
    const char* item_text;
  };
  // F1 leaves the highlight on Player 1, item 2; eight steps down from there reach item 10.
  const std::vector<Case> cases = {
      {"F1", [](ScriptedTerminal& k) { k.f1(); }, " Faro Help File ",
       " TAVORN.HLP not found, press Enter ", 2, "Player 1"},
      {"Symbols", [](ScriptedTerminal& k) { k.down(8).enter(); }, " Faro Display Symbols ",
       " TAVORN.SMB not found, press Enter ", 10, "Symbols "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto typing = run([&](ScriptedTerminal& k) {
      c.open(k);
      k.text("no");
    });
    EXPECT_NE(typing->row(0).find(c.title), std::string::npos);
    for (int r = 1; r <= 13; ++r) EXPECT_EQ(typing->row(r, 1, 38), padded("", 38)) << r;
    EXPECT_EQ(typing->row(15), padded(std::string(c.message) + "no"));
    // The message rings once; the two typed letters add no bell and do not dismiss it.
    EXPECT_EQ(typing->terminal.bells(), 1);

    auto back = run([&](ScriptedTerminal& k) {
      c.open(k);
      k.text("no").enter();
    });
    EXPECT_FALSE(back->console.window_exists(15));
    EXPECT_EQ(back->console.open_windows().size(), 5u);  // 10, 11, 13, 14 and the main menu
    EXPECT_EQ(back->row(15), padded(" F1=Help  Arrows/Enter=Pick  Esc=Exit"));
    EXPECT_EQ(highlighted_item(*back), c.item_after);
    EXPECT_EQ(back->row(c.item_after, 1, 8), c.item_text);
    EXPECT_EQ(back->terminal.bells(), 1);
  }
}

TEST_F(ViewerFromTheTable, AClickAcknowledgesAMissingText) {
  auto back = run([](ScriptedTerminal& k) {
    k.f1().text("n").wheel_down(15, 20).right_click(15, 20).click(15, 20);
  });
  EXPECT_FALSE(back->console.window_exists(15));
  EXPECT_EQ(back->row(15), padded(" F1=Help  Arrows/Enter=Pick  Esc=Exit"));
  EXPECT_EQ(highlighted_item(*back), 2);
  EXPECT_EQ(back->terminal.bells(), 1);  // the message's own
}

TEST_F(ViewerFromTheTable, TheWheelScrollsATextAndTheRightButtonLeavesIt) {
  std::ofstream legend("TAVORN.SMB");
  for (int i = 1; i <= 30; ++i) legend << "legend line " << i << "\n";
  legend.close();
  auto scrolled = run([](ScriptedTerminal& k) { k.click(10, 4).wheel_down(7, 20); });
  EXPECT_EQ(scrolled->row(1), "\xB3" + padded("legend line 4", 38) + "\xB3");
  auto left = run([](ScriptedTerminal& k) { k.click(10, 4).wheel_down(7, 20).right_click(7, 20); });
  EXPECT_FALSE(left->console.window_exists(15));
  EXPECT_EQ(highlighted_item(*left), 10);
  EXPECT_EQ(left->terminal.bells(), 0);
}

TEST_F(ViewerFromTheTable, AFoundTextIsShownOverTheTableAndTheTableComesBack) {
  // The temporary stream closes at the end of this statement, so the text is complete before any
  // run.
  std::ofstream("TAVORN.SMB") << "first line of the legend\n";
  auto before = run([](ScriptedTerminal&) {});
  auto viewing = run([](ScriptedTerminal& k) { k.down(8).enter(); });
  EXPECT_EQ(viewing->row(1), "\xB3" + padded("first line of the legend", 38) + "\xB3");
  EXPECT_EQ(viewing->row(15), padded(kPrompt));
  auto after = run([](ScriptedTerminal& k) { k.down(8).enter().esc(); });
  EXPECT_FALSE(after->console.window_exists(15));
  // Compared from column 10 on, since the menu fills columns 0 to 9 and its highlight differs:
  // item 2 before, item 10 after.
  for (int r = 0; r < 15; ++r) EXPECT_EQ(after->row(r, 10), before->row(r, 10)) << r;
  EXPECT_EQ(highlighted_item(*after), 10);
  EXPECT_EQ(after->terminal.bells(), 0);
}

}  // namespace
}  // namespace tavorn
