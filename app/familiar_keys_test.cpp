// The keys people bring from other programs, in every state of the running table: Ctrl-C is Esc
// everywhere, `?` is F1 wherever F1 does something, `q` is Esc in the main menu, the viewers and
// the bet lists (the Queen in the rank picker, a bell elsewhere), a right click answers the quit
// question no, and Esc ends the viewers' prompt for a missing text.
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

using Keys = std::function<void(ScriptedTerminal&)>;

constexpr std::uint8_t kCtrlC = pc::kCtrlC;
const std::string kMainPrompt = " F1=Help  Arrows/Enter=Pick  Esc=Exit";
const std::string kQuestion = " Do you want to quit? (y,n): ";

// Where a case leaves the table: the title in the top edge of the window over it, the start of the
// status line, and the bells rung.
struct Where {
  const char* title;
  std::string status;
  int bells = 0;
};

struct Case {
  const char* name;
  Keys reach;  // from the first main menu (on Player 1) to the state
  Keys key;    // the key tried there
  Where after;
  bool texts = true;  // the help and symbol texts are there to be found
};

// Keys of the cases.
Keys ch(std::uint8_t c) {
  return [c](ScriptedTerminal& k) { k.key(c); };
}
Keys none() {
  return [](ScriptedTerminal&) {};
}

std::unique_ptr<TestTable> run(const Case& c) {
  if (c.texts) {
    std::ofstream("TAVORN.HLP") << "the help text\n";
    std::ofstream("TAVORN.SMB") << "the symbols\n";
  } else {
    std::filesystem::remove("TAVORN.HLP");
    std::filesystem::remove("TAVORN.SMB");
  }
  auto t = std::make_unique<TestTable>();
  t->table.text_directories = std::vector<std::string>{};
  t->terminal.enter();  // the key after shuffling
  c.reach(t->terminal);
  c.key(t->terminal);
  EXPECT_THROW(run_table(t->table), InputEnded);
  return t;
}

void expect_where(const TestTable& t, const Where& w) {
  EXPECT_NE(t.row(0).find(w.title), std::string::npos) << t.row(0);
  EXPECT_EQ(t.row(15).substr(0, w.status.size()), w.status) << t.row(15);
  EXPECT_EQ(t.terminal.bells(), w.bells);
}

TEST(FamiliarKeys, EachStateTakesTheKeysItsHabitsExpect) {
  ScratchDirectory scratch;
  const Keys main_menu = none();
  const Keys question = ch(pc::kEsc);
  const Keys help = [](ScriptedTerminal& k) { k.f1(); };
  const Keys symbols = [](ScriptedTerminal& k) { k.down(8).enter(); };
  const Keys bet_menu = [](ScriptedTerminal& k) { k.enter(); };
  const Keys rank_picker = [](ScriptedTerminal& k) { k.enter().enter(); };
  const Keys bet_lists = [](ScriptedTerminal& k) { k.down(10).enter(); };
  const Keys barred_list = [](ScriptedTerminal& k) { k.down(10).enter().enter(); };
  const Keys unit_menu = [](ScriptedTerminal& k) { k.enter().up().enter(); };

  const Where at_main{" Menu ", kMainPrompt};
  const Where at_question{" Menu ", kQuestion};
  const Where at_bet_menu{" Bet Action ", " Arrows/Enter=Pick  Esc=Done"};
  const std::vector<Case> cases = {
      // The main menu: q and Ctrl-C ask whether to quit, as Esc does; ? opens the help as F1
      // does; any other character rings the bell.
      {"main menu, q", main_menu, ch('q'), at_question},
      {"main menu, Ctrl-C", main_menu, ch(kCtrlC), at_question},
      {"main menu, ?", main_menu, ch('?'), {" Faro Help File ", " Up/Down scrolls"}},
      {"main menu, x", main_menu, ch('x'), {" Menu ", kMainPrompt, 1}},
      // The quit question: Ctrl-C and a right click answer no, as Esc does.
      {"question, Ctrl-C", question, ch(kCtrlC), at_main},
      {"question, right click", question, [](ScriptedTerminal& k) { k.right_click(15, 30); },
       at_main},
      // Ctrl-C again and again: the question, no, the question.
      {"main menu, Ctrl-C three times", main_menu, [](ScriptedTerminal& k) { k.text("\3\3\3"); },
       at_question},
      // The viewers: q and Ctrl-C close them as Esc does.
      {"help, q", help, ch('q'), at_main},
      {"help, Ctrl-C", help, ch(kCtrlC), at_main},
      {"symbols, q", symbols, ch('q'), at_main},
      {"symbols, Ctrl-C", symbols, ch(kCtrlC), at_main},
      {"help, x", help, ch('x'), {" Faro Help File ", " Up/Down scrolls"}},
      // The prompt for a missing text ends on Esc and Ctrl-C as on Enter.
      {"missing help, Esc", help, ch(pc::kEsc), {" Menu ", kMainPrompt, 1}, false},
      {"missing help, Ctrl-C", help, ch(kCtrlC), {" Menu ", kMainPrompt, 1}, false},
      {"missing symbols, Esc", symbols, ch(pc::kEsc), {" Menu ", kMainPrompt, 1}, false},
      // The bet lists: q and Ctrl-C go on as Esc does, to the barred bets, then to the game.
      {"bet list, q", bet_lists, ch('q'), {" Barred Bets ", " Enter or Esc returns to game"}},
      {"bet list, Ctrl-C", bet_lists, ch(kCtrlC), {" Barred Bets ", " Enter or Esc returns"}},
      {"barred list, q", barred_list, ch('q'), at_main},
      // The Bet Action menu: Ctrl-C leaves it as Esc does, ? picks as F1 does, q rings the bell.
      {"bet menu, Ctrl-C", bet_menu, ch(kCtrlC), at_main},
      {"bet menu, ?", bet_menu, ch('?'), {" Normal ", " A 2-9 T J Q K"}},
      {"bet menu, q", bet_menu, ch('q'), {" Bet Action ", " Arrows/Enter=Pick", 1}},
      // The rank picker and the Bet Unit menu: the same.
      {"rank picker, Ctrl-C", rank_picker, ch(kCtrlC), at_bet_menu},
      // In the rank picker q is the Queen's quick key: it moves the highlight, with no bell.
      {"rank picker, q", rank_picker, ch('q'), {" Normal ", " A 2-9 T J Q K", 0}},
      {"rank picker, x", rank_picker, ch('x'), {" Normal ", " A 2-9 T J Q K", 1}},
      {"unit menu, Ctrl-C", unit_menu, ch(kCtrlC), at_bet_menu},
      {"unit menu, ?", unit_menu, ch('?'), at_bet_menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_where(*run(c), c.after);
  }
}

// q and ? in the main menu act as Esc and F1 do in every way: q remembers no choice, so that no
// after the question brings the menu back on the item chosen before; ? shows the help and the
// menu comes back on the item it was pressed on, acting on nothing.
TEST(FamiliarKeys, QAndQuestionMarkInTheMainMenuAreEscAndF1ToTheLetter) {
  ScratchDirectory scratch;
  std::ofstream("TAVORN.HLP") << "the help text\n";
  struct Twin {
    const char* name;
    Keys key;
    Keys twin;
  };
  const std::vector<Twin> twins = {
      {"q", [](ScriptedTerminal& k) { k.key('q').key('n'); },
       [](ScriptedTerminal& k) { k.esc().key('n'); }},
      {"?", [](ScriptedTerminal& k) { k.key('?').esc(); },
       [](ScriptedTerminal& k) { k.f1().esc(); }},
  };
  for (const Twin& w : twins) {
    SCOPED_TRACE(w.name);
    std::vector<Screen> shown[2];
    int i = 0;
    for (const Keys& keys : {w.key, w.twin}) {
      TestTable t;
      t.table.text_directories = std::vector<std::string>{};
      t.terminal.enter().down(2);  // the highlight on Player 3, chosen before: Player 1
      keys(t.terminal);
      t.terminal.keep_frames();
      EXPECT_THROW(run_table(t.table), InputEnded);
      EXPECT_EQ(t.terminal.bells(), 0);
      shown[i++] = t.terminal.kept_frames();
    }
    ASSERT_EQ(shown[0].size(), shown[1].size());
    for (std::size_t f = 0; f < shown[0].size(); ++f)
      EXPECT_TRUE(shown[0][f] == shown[1][f]) << "frame " << f;
  }
}

}  // namespace
}  // namespace tavorn
