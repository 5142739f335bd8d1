// The whole table driven by long random keystroke streams, and one scripted game from the first
// shuffle through a reshuffle to the quit, with the state checked before every keystroke.
//
// TAVORN_SOAK_KEYS sets the length of the stream (default a million, fewer under the sanitizers),
// TAVORN_SOAK_SEED its seed. A failure names both, so the same stream can be run up to the
// keystroke that broke the table:
//   TAVORN_SOAK_SEED=<seed> TAVORN_SOAK_KEYS=<keystroke> tavorn_tests --gtest_filter='Soak.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_table.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "tests/support/full_game.h"
#include "tests/support/table_watch.h"
#include "tests/support/test_support.h"

namespace tavorn {
namespace {

constexpr std::uint64_t kDefaultSeed = 1851;
constexpr std::size_t kDefaultKeys = kSanitized ? 200'000 : 1'000'000;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

using pc::kEnter, pc::kEsc;

// Scan codes a PC keyboard gives that the menus do not use.
constexpr std::uint8_t kOtherScans[] = {
    15,  60,  61,  62,  63,  64,  65,  66,  67,  68,  82,  83,  84,  85,  86,  87,  88,  89,
    90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107,
    108, 109, 110, 111, 112, 113, 115, 116, 117, 118, 119, 132, 133, 134, 141, 145};
// Codes no key of the table's keyboard gives.
constexpr std::uint8_t kUnknownScans[] = {0, 1, 14, 16, 57, 70, 74, 76, 114, 150, 200, 255};

bool is_mouse(PcKey k) {
  return k.ch == 0 && k.scan == pc::kMouse;
}

// A random keystroke stream weighted towards the keys the menus use, with mouse keystrokes among
// them. While the table asks whether to quit, the answer is no but for one time in kQuitOdds, so
// that a run of any seed quits now and then and starts a new table, yet most tables live long
// enough to deal out their deck. (A right click answers no; the rest of the mouse passes.)
class KeyStream {
 public:
  // The characters that move a menu's highlight: the main menu's and the rank picker's.
  static constexpr char kQuickKeys[] = "12345dohDOHA6789TJQKatjqk0";
  static constexpr unsigned kQuitOdds = 200;

  KeyStream(std::uint64_t seed, std::size_t keys) : rng_(seed ^ 0x5eed5eed5eedULL), left_(keys) {}

  std::optional<PcKey> next(bool asked_to_quit) {
    if (left_ == 0) return std::nullopt;
    --left_;
    PcKey key = release_ ? *release_ : draw();
    release_.reset();
    if (asked_to_quit && key.scan == 0 && (key.ch == 'y' || key.ch == 'Y')) key.ch = 'n';
    if (asked_to_quit && uniform(kQuitOdds) == 0) key = ch('y');
    recent_.push_back(key);
    if (recent_.size() > 24) recent_.pop_front();
    return key;
  }

  const std::deque<PcKey>& recent() const { return recent_; }

 private:
  unsigned uniform(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  static PcKey scan(std::uint8_t s) { return PcKey{0, s}; }
  static PcKey ch(std::uint8_t c) { return PcKey{c, 0}; }

  PcKey draw() {
    if (uniform(100) < 8) return mouse();
    unsigned w = uniform(100);
    if (w < 14) return scan(72);          // Up
    if ((w -= 14) < 16) return scan(80);  // Down
    if ((w -= 16) < 17) return ch(kEnter);
    if ((w -= 17) < 7) return ch(kEsc);
    if ((w -= 7) < 6) return scan(75);                    // Left
    if ((w -= 6) < 6) return scan(77);                    // Right
    if ((w -= 6) < 4) return scan(71);                    // Home
    if ((w -= 4) < 4) return scan(79);                    // End
    if ((w -= 4) < 2) return scan(59);                    // F1
    if ((w -= 2) < 2) return scan(uniform(2) ? 73 : 81);  // PgUp, PgDn
    if ((w -= 2) < 6) return scan(kOtherScans[uniform(std::size(kOtherScans))]);
    if ((w -= 6) < 1) return scan(kUnknownScans[uniform(std::size(kUnknownScans))]);
    if ((w -= 1) < 3) return ch(static_cast<std::uint8_t>(32 + uniform(95)));  // printable
    if ((w -= 3) < 2) return ch(uniform(2) ? 'y' : 'Y');
    if ((w -= 2) < 2) {
      constexpr std::array<std::uint8_t, 4> kControls = {3, 8, 9, 127};
      return ch(kControls[uniform(kControls.size())]);
    }
    if ((w -= 2) < 2) return ch(static_cast<std::uint8_t>(1 + uniform(31)));  // any control
    if ((w -= 2) < 3)
      return ch(static_cast<std::uint8_t>(kQuickKeys[uniform(sizeof kQuickKeys - 1)]));
    if ((w -= 3) < 1) return ch(uniform(4) == 0 ? 'U' : 'u');  // take back
    return ch(static_cast<std::uint8_t>(128 + uniform(128)));  // code page 437
  }

  // A press or a turn of the wheel: mostly on the menus' items, the rest anywhere on the table
  // and now and then beside it. Most presses are let go as the next keystroke, mostly where they
  // were made (a click), else somewhere else (a drag); a few are never let go, and now and then
  // a button is let go that was never pressed.
  PcKey mouse() {
    PcKey press = mouse_at_random();
    const bool button = press.mouse.button == MouseEvent::Button::left ||
                        press.mouse.button == MouseEvent::Button::right;
    if (!button) return press;
    const unsigned how = uniform(8);
    if (how == 0) press.mouse.release = true;
    if (how >= 2) {
      PcKey release = how >= 4 ? press : mouse_at_random();
      release.mouse.button = how == 7 ? MouseEvent::Button::none : press.mouse.button;
      release.mouse.release = true;
      release_ = release;
    }
    return press;
  }

  PcKey mouse_at_random() {
    using Button = MouseEvent::Button;
    unsigned b = uniform(20);
    const Button button = b < 10   ? Button::left
                          : b < 13 ? Button::right
                          : b < 16 ? Button::wheel_up
                                   : Button::wheel_down;
    int row = 0, col = 0;
    unsigned where = uniform(10);
    if (where < 4) {  // the main menu and the rank picker
      row = 1 + static_cast<int>(uniform(13));
      col = 1 + static_cast<int>(uniform(9));
    } else if (where < 6) {  // the Bet Action menu
      row = 1 + static_cast<int>(uniform(7));
      col = 11 + static_cast<int>(uniform(13));
    } else if (where < 9) {
      row = static_cast<int>(uniform(kTableRows));
      col = static_cast<int>(uniform(kTableCols));
    } else {
      row = static_cast<int>(uniform(kScreenRows + 2)) - 1;
      col = static_cast<int>(uniform(kScreenCols + 2)) - 1;
    }
    return PcKey{0, pc::kMouse, MouseEvent{button, row, col}};
  }

  std::mt19937_64 rng_;
  std::size_t left_;
  std::optional<PcKey> release_;  // the release of the last press, as the next keystroke
  std::deque<PcKey> recent_;
};

// True when the quit question waits for its answer on the status line.
bool quit_question_waiting(const Frame& frame) {
  constexpr std::string_view kQuestion = " Do you want to quit? (y,n): ";
  const auto& status = frame.screen[kTableRows - 1];
  for (std::size_t c = 0; c < kQuestion.size(); ++c)
    if (status[static_cast<int>(c)].ch != static_cast<std::uint8_t>(kQuestion[c])) return false;
  return true;
}

std::string describe(PcKey k) {
  if (is_mouse(k))
    return std::string(k.mouse.release ? "release" : "mouse") +
           std::to_string(static_cast<int>(k.mouse.button)) + "@" + std::to_string(k.mouse.row) +
           "," + std::to_string(k.mouse.col);
  return k.ch != 0 ? std::to_string(k.ch) : "0," + std::to_string(k.scan);
}

std::string table_rows(const Screen& screen) {
  std::string rows;
  for (int r = 0; r < kTableRows; ++r) {
    rows += "  |";
    for (int c = 0; c < kTableCols; ++c) {
      std::uint8_t ch = screen[r][c].ch;
      rows += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '#';
    }
    rows += "|\n";
  }
  return rows;
}

struct SoakRun {
  std::size_t keys = 0;
  std::size_t tables = 0;  // tables started: one, and one more after each quit
  std::size_t main_menu_waits = 0;
  std::size_t turns = 0;
  std::size_t reshuffles = 0;
  std::size_t bells = 0;
  std::size_t most_stakes = 0;
  std::size_t take_backs = 0;  // bet actions taken back
  std::size_t most_kept = 0;   // the most bet actions kept to take back at once
  std::string failure;         // empty when the whole stream ran clean
};

// Where the table's help and symbol texts are, so that the viewers show them.
void use_shipped_texts(Table& table) {
  table.text_directories = std::vector<std::string>{std::string(TAVORN_SOURCE_DIR) + "/data"};
}

SoakRun soak(std::uint64_t seed, std::size_t keys) {
  SoakRun run;
  KeyStream stream(seed, keys);
  const Table* current = nullptr;
  const WatchingTerminal* watching = nullptr;
  std::size_t main_pile = 0;
  std::size_t kept = 0;
  auto source = [&]() -> std::optional<PcKey> {
    if (current != nullptr) {
      const Facts& f = current->facts;
      const std::size_t pile = pile_size(f, Pile::main);
      // Fewer bet actions kept with the same cards left: one was taken back (a Deal deals).
      if (f.take_back.size() < kept && pile == main_pile) ++run.take_backs;
      kept = f.take_back.size();
      run.most_kept = std::max(run.most_kept, kept);
      if (pile + 2 == main_pile) ++run.turns;
      if (main_pile == 0 && pile >= 50) ++run.reshuffles;
      main_pile = pile;
      run.most_stakes = std::max(run.most_stakes, f.bet.size() + f.barred_bet.size());
    }
    return stream.next(quit_question_waiting(watching->last_frame()));
  };
  WatchingTerminal terminal(source);
  watching = &terminal;
  MersenneSource random(seed);

  auto fail = [&](const std::string& what) {
    std::ostringstream out;
    out << what << "\n  seed " << seed << ", after keystroke " << terminal.keys()
        << "\n  replay: TAVORN_SOAK_SEED=" << seed << " TAVORN_SOAK_KEYS=" << terminal.keys()
        << " tavorn_tests --gtest_filter='Soak.RandomKeystrokes'\n  last keys:";
    for (PcKey k : stream.recent()) out << " " << describe(k);
    out << "\n  screen:\n" << table_rows(terminal.last_frame().screen);
    run.failure = out.str();
  };

  for (bool ended = false; !ended && run.failure.empty();) {
    Console console(terminal);
    Facts facts;
    Table table{console, facts, random};
    use_shipped_texts(table);
    current = &table;
    main_pile = 0;
    kept = 0;
    terminal.watch(&table);
    ++run.tables;
    try {
      run_table(table);
      // Quit: every window closed and the table area blank.
      if (!console.open_windows().empty())
        fail("windows " + window_list(console.open_windows()) + " still open after quitting");
      for (int r = 0; r < kTableRows && run.failure.empty(); ++r)
        if (console.row_text(r) != std::string(kTableCols, ' '))
          fail("row " + std::to_string(r) + " not cleared after quitting");
    } catch (const InputEnded&) {
      ended = true;
    } catch (const WatchFailed& e) {
      fail(e.what);
    } catch (const ConsoleError& e) {
      fail(std::string("console error: ") + e.what());
    }
    terminal.watch(nullptr);
    current = nullptr;
  }
  run.keys = terminal.keys();
  run.main_menu_waits = terminal.main_menu_waits();
  run.bells = terminal.bells();
  return run;
}

TEST(Soak, RandomKeystrokes) {
  const std::uint64_t seed = env_number("TAVORN_SOAK_SEED", kDefaultSeed);
  const std::size_t keys = env_number("TAVORN_SOAK_KEYS", kDefaultKeys);
  SoakRun run = soak(seed, keys);
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.keys, keys);
  std::printf(
      "soak: seed %llu, %zu keystrokes, %zu tables, %zu main menu waits, %zu turns, %zu "
      "reshuffles, %zu bells, at most %zu stakes on the layout, %zu take-backs, at most %zu bet "
      "actions kept\n",
      static_cast<unsigned long long>(seed), run.keys, run.tables, run.main_menu_waits, run.turns,
      run.reshuffles, run.bells, run.most_stakes, run.take_backs, run.most_kept);
  // A stream that never reached the deep paths would prove little.
  if (keys >= 100'000) {
    EXPECT_GT(run.tables, 1u);
    EXPECT_GT(run.reshuffles, 0u);
    EXPECT_GT(run.most_stakes, 5u);
    EXPECT_GT(run.take_backs, 0u);
  }
}

TEST(Soak, TheWatchCatchesABrokenTable) {
  // The checks must be able to fail: a stake that appears from nowhere, a stray window.
  std::vector<PcKey> script = {{kEnter, 0}};
  std::size_t next = 0;
  WatchingTerminal terminal([&]() -> std::optional<PcKey> {
    if (next == script.size()) return std::nullopt;
    return script[next++];
  });
  MersenneSource random(7);
  Console console(terminal);
  Facts facts;
  Table table{console, facts, random};
  terminal.watch(&table);
  EXPECT_THROW(run_table(table), InputEnded);
  EXPECT_EQ(check_table(table, terminal.last_frame()), "");
  EXPECT_TRUE(main_menu_waiting(terminal.last_frame()));

  facts.bet.add_front(Bet{1, 5, 10, Copper::normal, Size::full, 0});
  EXPECT_EQ(check_table(table, terminal.last_frame()),
            "money does not balance: 10 on the table, 0 taken away");
  facts.bet.clear();

  // A bet action kept whose copy, put back, would bring a stake from nowhere.
  TakeBack from_nowhere{1, Move::normal, 5, copy_bet_facts(facts)};
  from_nowhere.before.bet.push_back(Bet{1, 5, 10, Copper::normal, Size::full, 0});
  facts.take_back.push_back(from_nowhere);
  EXPECT_EQ(check_table(table, terminal.last_frame()),
            "bet action 1 kept to take back does not hold together: money does not balance: 10 "
            "on the table, 0 taken away");
  facts.take_back.clear();

  open_full_window(console, "");
  console.select_window(100);
  Frame frame{console.compose(), terminal.last_frame().cursor_row, 1};
  const std::string broken = check_table(table, frame);
  EXPECT_EQ(broken.rfind("the main menu waits with windows [", 0), 0u) << broken;
  EXPECT_NE(broken.find(" 15 100] open"), std::string::npos) << broken;
}

// A whole game to the end of a deck and past its reshuffle, every keystroke checked.
TEST(Soak, ScriptedFullGame) {
  EXPECT_EQ(play_full_game(std::string(TAVORN_SOURCE_DIR) + "/data"), "");
}

}  // namespace
}  // namespace tavorn
