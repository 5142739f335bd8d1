// The real program's keyboard path end to end: bytes a terminal can deliver, typed, pasted or sent
// by a broken or hostile sender, reach the built program through a tmux pane exactly as they are.
// Nothing of it may end the table, every keystroke is answered (acted on, or the bell), and keys
// are not acted on while the table cannot be seen. The screen is read back with its attributes,
// and every byte the program writes is recorded, so that bells can be counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/pane_grid.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// In an 80 x 25 window the 40 x 16 table stands at row 4, column 20; the main menu's items are
// on the rows below its top edge, one column in.
constexpr int kTop = 4;
constexpr int kLeft = 20;
constexpr int kMenuItems = 13;
constexpr int kMenuWidth = 8;
const std::string kMainMenuStatus = " F1=Help  Arrows/Enter=Pick  Esc=Exit";
const std::string kQuitQuestion = " Do you want to quit? (y,n):";

// The item of the main menu that carries the highlight bar: the one named item whose first letter
// is drawn unlike those of every other named item. Empty when no single item stands out (a blank
// item highlighted, or no main menu on the screen).
std::string highlighted_item(const std::string& captured) {
  const PaneGrid rows = parse_pane_capture(captured, kTop + kMenuItems + 1, kLeft + kMenuWidth + 1);
  // The first letter of each named item, and its text.
  std::vector<std::pair<PaneCell, std::string>> items;
  for (int r = kTop + 1; r <= kTop + kMenuItems; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    std::string text;
    std::optional<PaneCell> first;
    for (int c = kLeft + 1; c <= kLeft + kMenuWidth; ++c) {
      const PaneCell& cell = row[static_cast<std::size_t>(c)];
      // The items are ASCII; any other character stands out as '?'.
      text += cell.ch < 0x80 ? static_cast<char>(cell.ch) : '?';
      if (!first && !cell.blank()) first = cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (first) items.emplace_back(*first, text);
  }
  std::vector<std::string> alone;
  int looks = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    int alike = 0;
    bool seen_before = false;
    for (std::size_t j = 0; j < items.size(); ++j) {
      if (!items[i].first.drawn_like(items[j].first)) continue;
      ++alike;
      seen_before = seen_before || j < i;
    }
    if (!seen_before) ++looks;
    if (alike == 1) alone.push_back(items[i].second);
  }
  return looks == 2 && alone.size() == 1 ? alone.front() : "";
}

// Bells the program rang in `output`: BEL bytes that do not end an operating system command
// (such as a window title).
int bells_in(const std::string& output) {
  int bells = 0;
  for (std::size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '\x1b' && at + 1 < output.size() && output[at + 1] == ']') {
      const std::size_t bel = output.find('\x07', at);
      const std::size_t st = output.find("\x1b\\", at);
      const std::size_t end = std::min(bel, st);
      if (end == std::string::npos) break;
      at = end;
      continue;
    }
    if (output[at] == '\x07') ++bells;
  }
  return bells;
}

// The table run in a tmux pane with `settings` (environment assignments) before the program, and
// all of its output recorded from its first byte on.
class TableInPane {
 public:
  TableInPane(const std::string& settings, int width = 80, int height = 25)
      : pane_(dir_.path(), width, height,
              "while [ ! -e go ]; do sleep 0.05; done\n" + settings + " " + shell_quoted(kBinary)) {
    pane_.record_output("output");
    std::ofstream(dir_.path() / "go").put('\n');
  }

  TmuxPane& pane() { return pane_; }
  const fs::path& dir() const { return dir_.path(); }
  std::string output() const { return read_file(dir_.path() / "output"); }
  std::size_t output_size() const {
    std::error_code error;
    const auto size = fs::file_size(dir_.path() / "output", error);
    return error ? 0 : static_cast<std::size_t>(size);
  }
  int bells_since(std::size_t mark) const {
    const std::string out = output();
    return mark < out.size() ? bells_in(out.substr(mark)) : 0;
  }
  std::string look() const { return pane_.screen_with_attributes(); }
  std::string highlight() const { return highlighted_item(look()); }
  bool ended() const { return pane_.screen().find("-- ended --") != std::string::npos; }

  // What the pane shows, and how the program ended if it did: for failure messages.
  std::string report() const {
    std::string out = pane_.screen() + "\nhighlighted item: '" + highlight() + "'";
    if (ended())
      out += "\nthe program ended with exit status " + std::to_string(pane_.exit_status());
    return out;
  }

  // Waits until the program has read everything typed and neither its output nor the screen has
  // changed for a while; false when that never happens within `bound`.
  bool settle(std::chrono::seconds bound = 20s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    std::size_t size = output_size();
    std::string screen = look();
    while (std::chrono::steady_clock::now() < until && !ended()) {
      std::this_thread::sleep_for(300ms);
      const std::size_t size_now = output_size();
      std::string screen_now = look();
      if (pane_.input_read() && size_now == size && screen_now == screen) return true;
      size = size_now;
      screen = std::move(screen_now);
    }
    return false;
  }

  // Sends `keys` and waits for the table's answer to them (or to input still on its way before
  // them): a change of the screen, or any byte written, such as the bell; false when none comes
  // within `bound`.
  bool answer_to(const std::string& keys, std::chrono::seconds bound = 60s) {
    const std::size_t size = output_size();
    const std::string screen = look();
    pane_.keys(keys);
    const auto until = std::chrono::steady_clock::now() + bound;
    while (output_size() == size && look() == screen && !ended()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // Waits for the table's bells since `mark`; the bound is only a guard against a table that
  // never answers.
  bool wait_for_bells(std::size_t mark, int bells, std::chrono::seconds bound = 120s) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (bells_since(mark) < bells) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // The main menu waits for a key: its status line shows, and its frame's top edge stands left of
  // the table window's, with no other menu over either.
  bool at_main_menu() const {
    const auto lines = pane_.lines();
    if (lines.size() <= static_cast<std::size_t>(kTop + 15)) return false;
    // The frame's corners and lines are box-drawing glyphs, or the line-drawing set's letters.
    const std::string& top = lines[kTop];
    const std::size_t menu_title = top.find(" Menu ");
    return lines[kTop + 15] == std::string(kLeft, ' ') + kMainMenuStatus &&
           menu_title != std::string::npos && top.find("FARO TABLE") != std::string::npos &&
           menu_title < top.find("FARO TABLE");
  }
  bool wait_for_main_menu() const {
    return pane_.wait_for([this](const std::vector<std::string>&) { return at_main_menu(); });
  }
  bool wait_for_highlight(const std::string& item) const {
    return pane_.wait_for(
        [&](const std::vector<std::string>&) { return highlighted_item(look()) == item; });
  }

  // Past the shuffle to the first main menu, settled.
  void start() {
    ASSERT_TRUE(pane_.wait_for_text("Done shuffling -- press Enter")) << report();
    pane_.keys("Enter");
    ASSERT_TRUE(wait_for_main_menu()) << report();
    ASSERT_TRUE(settle()) << report();
    ASSERT_EQ(highlight(), "Player 1") << pane_.screen_with_attributes();
  }

  // The table still plays: Down moves the highlight from `from` to `to`, and Esc y quits with
  // exit status 0.
  void play_on_and_quit(const std::string& from, const std::string& to) {
    ASSERT_FALSE(ended()) << report();
    ASSERT_EQ(highlight(), from) << report();
    pane_.keys("Down");
    ASSERT_TRUE(wait_for_highlight(to)) << report();
    ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane_)) << report();
  }

 private:
  ScratchDir dir_;
  TmuxPane pane_;
};

class InputEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Bytes no key of the table sends, and keys the table has no use for in the main menu. A byte
// that starts no character, or that a broken character leaves over, is a keystroke of its own;
// in the C locale every byte is one.
struct HostileBytes {
  const char* what;
  std::string bytes;
};

const std::vector<HostileBytes>& hostile_bytes() {
  static const std::vector<HostileBytes> cases = {
      {"the byte E9 (e acute in Latin-1)", "\xe9"},
      {"the byte FF", "\xff"},
      {"the byte 80 (a lone continuation)", "\x80"},
      {"C3 41 (a character cut short by an A)", "\xc3\x41"},
      {"C0 80 (an overlong NUL)", "\xc0\x80"},
      {"ED A0 80 (a surrogate)", "\xed\xa0\x80"},
      {"the byte F8", "\xf8"},
      {"the euro sign (E2 82 AC), no glyph of the table", "\xe2\x82\xac"},
      {"ESC [ 9 9 ~ (a key no terminal sends)", "\x1b[99~"},
      {"Alt-[ (ESC [ and nothing after it)", "\x1b["},
  };
  return cases;
}

// Starts the table under `settings`, pastes `bytes` into the main menu, and plays on.
void paste_then_play_on(const std::string& settings, const std::string& bytes) {
  TableInPane table(settings);
  ASSERT_NO_FATAL_FAILURE(table.start());
  table.pane().paste(bytes);
  ASSERT_TRUE(table.settle()) << table.report();
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 1", "Player 2"));
}

// Each locale's character set on a test of its own: C, where every byte is a character, and UTF-8.
class InputInLocale : public InputEndToEnd, public ::testing::WithParamInterface<const char*> {
 protected:
  const std::string locale = GetParam();
  const std::string settings = "LC_ALL=" + locale;
};

TEST_P(InputInLocale, HostileBytesPastedIntoTheMainMenuDoNotEndTheTable) {
  for (const HostileBytes& c : hostile_bytes()) {
    SCOPED_TRACE(settings + ", " + c.what);
    paste_then_play_on(settings, c.bytes);
  }
}

// However many keystrokes the bytes of one paste make, they ring the bell once.
TEST_P(InputInLocale, UnusableKeystrokesRingTheBellOnceAndChangeNothing) {
  std::vector<HostileBytes> cases = hostile_bytes();
  cases.push_back({"e acute typed (C3 A9)", "\xc3\xa9"});
  cases.push_back({"Alt-a (ESC a)", std::string("\x1b") + "a"});
  TableInPane table(settings);
  ASSERT_NO_FATAL_FAILURE(table.start());
  for (const HostileBytes& c : cases) {
    SCOPED_TRACE(settings + ", " + c.what);
    const std::string before = table.look();
    const std::size_t mark = table.output_size();
    table.pane().paste(c.bytes);
    table.wait_for_bells(mark, 1);
    ASSERT_TRUE(table.settle()) << table.report();
    EXPECT_EQ(table.bells_since(mark), 1) << table.report();
    // The highlight stays, and nothing left of the bytes acts as a key of its own.
    EXPECT_EQ(table.look(), before) << table.report();
    EXPECT_EQ(table.pane().cursor(), std::make_pair(kTop + 2, kLeft + 1));
    ASSERT_FALSE(table.ended()) << table.report();
  }
  // A key that is acted on rings no bell: the count above is of bells alone.
  const std::size_t mark = table.output_size();
  table.pane().keys("Down");
  ASSERT_TRUE(table.wait_for_highlight("Player 2")) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.bells_since(mark), 0);
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 2", "Player 3"));
}

// A storm of keys the table has no use for, as a long paste or a key held down sends it, rings the
// bell once for each pause in it, not once a key: a terminal with an audible or visual bell would
// beep or flash for minutes. The terminal delivers a paste this long in pieces, and on a loaded
// machine it now and then pauses between them; a bell a key would be 262,144 bells.
TEST_P(InputInLocale, AStormOfUnusableKeysRingsTheBellOnlyAtItsPauses) {
  TableInPane table(settings);
  ASSERT_NO_FATAL_FAILURE(table.start());
  const std::string before = table.look();
  const std::size_t mark = table.output_size();
  table.pane().paste(std::string(std::size_t{256} << 10, 'x'));
  // The storm's first key rings the bell: only then is it waited out, as a quiet table may be
  // one the storm has not reached yet.
  table.wait_for_bells(mark, 1);
  ASSERT_TRUE(table.settle(120s)) << table.report();
  EXPECT_GE(table.bells_since(mark), 1) << table.report();
  EXPECT_LE(table.bells_since(mark), 64) << table.report();
  EXPECT_EQ(table.look(), before) << table.report();
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 1", "Player 2"));
}

INSTANTIATE_TEST_SUITE_P(Locales, InputInLocale, ::testing::Values("C", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C" ? "C" : "Utf8";
                         });

// `size` random bytes from `seed`, none of them in `left_out`.
std::string random_burst(std::uint32_t seed, std::size_t size, const std::string& left_out) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string burst;
  burst.reserve(size);
  while (burst.size() < size) {
    const char b = static_cast<char>(byte(random));
    if (left_out.find(b) == std::string::npos) burst += b;
  }
  return burst;
}

// From wherever a burst left the table back to the main menu, as a player would: answer a quit
// question no, a prompt with Enter, and leave anything else with Esc, each time waiting for the
// table's answer. The main menu counts only once the table has answered a key sent after the
// burst there: Esc brings the quit question, and n takes it away. Every key is read after all of
// the burst, so that answer shows the burst is over; a main menu seen before it may be one the
// burst is only passing through.
bool back_to_main_menu(TableInPane& table) {
  bool asked_from_main_menu = false;
  for (int step = 0; step < 40; ++step) {
    if (!table.settle(60s) || table.ended()) return false;
    const std::string screen = table.pane().screen();
    if (screen.find(kQuitQuestion) != std::string::npos) {
      if (!table.answer_to("n")) return false;
      if (asked_from_main_menu) {
        asked_from_main_menu = false;
        if (table.wait_for_main_menu() && table.settle(60s) && table.at_main_menu()) return true;
      }
    } else if (table.at_main_menu()) {
      asked_from_main_menu = true;
      if (!table.answer_to("Escape")) return false;
      if (!table.pane().wait_for_text(kQuitQuestion)) asked_from_main_menu = false;
    } else {
      asked_from_main_menu = false;
      if (!table.answer_to(screen.find("press Enter") != std::string::npos ? "Enter" : "Escape"))
        return false;
    }
  }
  return false;
}

TEST_F(InputEndToEnd, ARandomBurstLeavesTheTableRunningAndPlayable) {
  // Left out: the bytes that legitimately end the table or stop it: Esc, Ctrl-C and q, which lead
  // to the quit question (and y, which answers it yes), and Ctrl-Z, which suspends the table.
  const std::string without_escapes("\x1b\x03q\x1a", 4);
  // With Esc in, only y and Y could confirm a quit question, and Ctrl-Z still suspends.
  const std::string with_escapes("yY\x1a", 3);
  struct Burst {
    std::uint32_t seed;
    std::size_t size;
    const std::string* left_out;
    const char* locale;
  };
  const Burst bursts[] = {
      {1, 100 * 1024, &without_escapes, "C"},       {2, 100 * 1024, &without_escapes, "C.UTF-8"},
      {3, 100 * 1024, &without_escapes, "C.UTF-8"}, {4, 10 * 1024, &with_escapes, "C"},
      {5, 10 * 1024, &with_escapes, "C.UTF-8"},
  };
  for (const Burst& b : bursts) {
    SCOPED_TRACE("seed " + std::to_string(b.seed) + ", " + std::to_string(b.size) +
                 " bytes, LC_ALL=" + b.locale +
                 (b.left_out == &with_escapes ? ", with Esc" : ", without Esc"));
    TableInPane table(std::string("LC_ALL=") + b.locale);
    ASSERT_NO_FATAL_FAILURE(table.start());
    const std::size_t mark = table.output_size();
    table.pane().paste(random_burst(b.seed, b.size, *b.left_out));
    // The burst reached the table: most of its bytes are keys no menu has a use for, and the
    // first of them rings the bell. Only once it has are the table's reads and frames waited
    // out: before, a quiet table may be one the burst has not reached yet.
    table.wait_for_bells(mark, 1, 180s);
    ASSERT_TRUE(table.settle(180s)) << table.report();
    ASSERT_FALSE(table.ended()) << table.report();
    EXPECT_GT(table.bells_since(mark), 0);
    ASSERT_TRUE(back_to_main_menu(table)) << table.report();
    // Home puts the highlight on Deal, wherever the burst left it.
    table.pane().keys("Home");
    ASSERT_TRUE(table.wait_for_highlight("Deal")) << table.report();
    ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Deal", "Player 1"));
  }
}

// The quick keys typed on a real terminal: in the main menu 1 to 5, d, o and h move the highlight,
// in the rank picker each rank's letter or number does; Enter picks where they moved to, and only a
// key with no item of its own rings the bell.
TEST_F(InputEndToEnd, QuickKeysMoveTheHighlightInTheMainMenuAndTheRankPicker) {
  TableInPane table("LC_ALL=C.UTF-8");
  ASSERT_NO_FATAL_FAILURE(table.start());
  const std::size_t mark = table.output_size();
  struct Step {
    const char* key;
    const char* highlight;
  };
  for (const Step& s : {Step{"3", "Player 3"}, Step{"d", "Deal"}, Step{"5", "Player 5"},
                        Step{"D", "Deal"}, Step{"2", "Player 2"}}) {
    SCOPED_TRACE(s.key);
    table.pane().keys(s.key);
    ASSERT_TRUE(table.wait_for_highlight(s.highlight)) << table.report();
  }
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.bells_since(mark), 0) << table.report();
  table.pane().keys("x");
  ASSERT_TRUE(table.wait_for_bells(mark, 1)) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.highlight(), "Player 2");

  // o to Odds, and Enter shows them; Esc brings the main menu back on Odds.
  table.pane().keys("o");
  ASSERT_TRUE(table.wait_for_highlight("Odds")) << table.report();
  table.pane().keys("Enter");
  ASSERT_TRUE(table.pane().wait_for_text("Turn 1 of 25, 51 cards unseen")) << table.report();
  table.pane().keys("Escape");
  ASSERT_TRUE(table.wait_for_main_menu()) << table.report();
  ASSERT_TRUE(table.wait_for_highlight("Odds")) << table.report();
  // h to History, which has nothing to show yet.
  table.pane().keys("h");
  ASSERT_TRUE(table.wait_for_highlight("History")) << table.report();
  table.pane().keys("Enter");
  ASSERT_TRUE(table.pane().wait_for_text("Nothing has been dealt yet.")) << table.report();
  table.pane().keys("Escape");
  ASSERT_TRUE(table.wait_for_main_menu()) << table.report();
  table.pane().keys("2");
  ASSERT_TRUE(table.wait_for_highlight("Player 2")) << table.report();

  // Player 2's Normal Bets: the rank picker, over the main menu in the same place.
  table.pane().keys("Enter");
  ASSERT_TRUE(table.pane().wait_for_text("Esc=Done")) << table.report();
  table.pane().keys("Enter");
  ASSERT_TRUE(table.pane().wait_for_text(" A 2-9 T J Q K  Enter=Pick  Esc=Back")) << table.report();
  for (const Step& s : {Step{"k", " King"}, Step{"0", " Ten"}, Step{"1", " Ace"}, Step{"7", "  7"},
                        Step{"Q", " Queen"}}) {
    SCOPED_TRACE(s.key);
    table.pane().keys(s.key);
    ASSERT_TRUE(table.wait_for_highlight(s.highlight)) << table.report();
  }
  table.pane().keys("Enter");
  ASSERT_TRUE(table.pane().wait_for_text("Esc=Done")) << table.report();
  table.pane().keys("Escape");
  ASSERT_TRUE(table.wait_for_main_menu()) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.bells_since(mark), 1) << table.report();
  // The stake went on the Queen: Player 2's row of the grid shows a symbol in the Queen's column
  // (the grid's inside starts at column 11, a rank r at 2r - 1 in it) and nowhere else.
  const PaneGrid cells = parse_pane_capture(table.look(), 25, 80);
  const auto& row = cells[static_cast<std::size_t>(kTop + 1 + 2)];
  for (int rank = 1; rank <= 13; ++rank) {
    const PaneCell& cell = row[static_cast<std::size_t>(kLeft + 11 + 2 * rank - 1)];
    EXPECT_EQ(!cell.blank(), rank == 12)
        << "rank " << rank << ": U+" << std::hex << static_cast<std::uint32_t>(cell.ch);
  }
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 2", "Player 3"));
}

// Pasted text, bracketed by the terminal, acts on nothing: line breaks pasted at the main menu
// deal nothing, however long the paste, and ring the bell once.
TEST_F(InputEndToEnd, ABracketedPasteActsOnNothingAndRingsTheBellOnce) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"line breaks", "\r\n\r\n\n\n"},
      {"a quit and its answer", "\x1by"},
      {"256 KiB of lines",
       std::string(std::size_t{128} << 10, '\n') + std::string(std::size_t{128} << 10, 'y')},
  };
  TableInPane table("LC_ALL=C.UTF-8");
  ASSERT_NO_FATAL_FAILURE(table.start());
  table.pane().keys("Up");
  ASSERT_TRUE(table.wait_for_highlight("Deal")) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = table.look();
    const std::size_t mark = table.output_size();
    table.pane().paste_bracketed(c.bytes);
    table.wait_for_bells(mark, 1);
    ASSERT_TRUE(table.settle(120s)) << table.report();
    EXPECT_EQ(table.bells_since(mark), 1) << table.report();
    EXPECT_EQ(table.look(), before) << table.report();
    EXPECT_EQ(table.pane().screen().find("Winner:"), std::string::npos) << table.report();
  }
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Deal", "Player 1"));
}

// The one place that reads a typed line, the wait after a help text that cannot be shown, takes
// a paste as typed: its text is echoed and its line break ends the wait.
TEST_F(InputEndToEnd, TheViewersPromptTakesAPasteAsTyped) {
  TableInPane table("LC_ALL=C.UTF-8");
  fs::create_directory(table.dir() / "TAVORN.HLP");
  ASSERT_NO_FATAL_FAILURE(table.start());
  table.pane().keys("F1");
  ASSERT_TRUE(table.pane().wait_for_text("TAVORN.HLP not a file, press Enter")) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  const std::size_t mark = table.output_size();
  table.pane().paste_bracketed("ok");
  ASSERT_TRUE(table.pane().wait_for_text("not a file, press Enter ok")) << table.report();
  table.pane().paste_bracketed("\r");
  ASSERT_TRUE(table.wait_for_main_menu()) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.bells_since(mark), 0) << table.report();
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 1", "Player 2"));
}

// Shrinks the window below the table, types keys that would open a bet menu and quit, and
// enlarges it again: the table is as it was and still plays.
void keys_while_hidden(const std::string& settings) {
  TableInPane table(settings);
  ASSERT_NO_FATAL_FAILURE(table.start());
  const std::string before = table.look();
  const auto cursor = table.pane().cursor();

  table.pane().resize(39, 15);
  ASSERT_TRUE(table.pane().wait_for_text("at least 40 x 16")) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  // Esc and y as two keystrokes, not Alt-y: y comes well after the Esc delay.
  table.pane().keys("Down Enter Escape");
  std::this_thread::sleep_for(200ms);
  table.pane().keys("y");
  ASSERT_TRUE(table.settle()) << table.report();
  ASSERT_FALSE(table.ended()) << table.report();

  table.pane().resize(80, 25);
  ASSERT_TRUE(table.pane().wait_for([&](const std::vector<std::string>&) {
    return table.look() == before;
  })) << table.report();
  ASSERT_TRUE(table.settle()) << table.report();
  EXPECT_EQ(table.look(), before) << table.report();
  EXPECT_EQ(table.pane().cursor(), cursor);
  ASSERT_NO_FATAL_FAILURE(table.play_on_and_quit("Player 1", "Player 2"));
}

TEST_F(InputEndToEnd, KeysAreNotActedOnWhileTheWindowIsTooSmallForTheTable) {
  keys_while_hidden("TERM=xterm-256color");
}

// The tests above run under xterm-256color; the others most often met, and the plainest.
class InputUnderTerminal : public InputEndToEnd, public ::testing::WithParamInterface<const char*> {
 protected:
  const std::string term = std::string("TERM=") + GetParam();
};

TEST_P(InputUnderTerminal, AStrayByteAndKeysWhileTheTableIsHiddenChangeNothing) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(term + " LC_ALL=" + locale + ", the byte E9");
    paste_then_play_on(term + " LC_ALL=" + locale, "\xe9");
  }
  SCOPED_TRACE(term + ", keys while the window is too small");
  keys_while_hidden(term);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, InputUnderTerminal,
                         ::testing::Values("linux", "vt100", "tmux-256color", "rxvt-unicode"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tavorn
