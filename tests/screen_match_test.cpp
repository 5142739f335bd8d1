// What the terminal shows is what the table holds: the real program plays a short game in tmux
// under several terminal types, and after every step the pane, read back cell by cell with its
// characters and colours, must show the screen that the same seed and the same keys give the
// table run in-process with a scripted terminal. After quitting, the pane must be as the user's
// shell had it: empty, the cursor at the top left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/run_table.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "table/table.h"
#include "terminal/cell_style.h"
#include "terminal/cp437.h"
#include "tests/support/built_program.h"
#include "tests/support/pane_grid.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

using namespace std::chrono_literals;

// One way of running the program: the terminal type it is told, its locale and any other
// setting of its environment, whether tmux keeps an alternate screen for it, and the colours
// that the terminal type (or the setting) lets it show.
struct TerminalCase {
  const char* name;
  const char* term;
  const char* locale;
  const char* env;
  bool utf8;
  ColourMode colours;
  bool alternate_screen;
  std::uint64_t seed;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << "TERM=" << c.term << " LC_ALL=" << c.locale << " " << c.env << " --seed=" << c.seed
      << (c.alternate_screen ? "" : ", tmux's alternate screen off");
}

const TerminalCase kCases[] = {
    {"Xterm256", "xterm-256color", "C.UTF-8", "", true, ColourMode::sixteen, true, 7},
    {"Tmux256", "tmux-256color", "C.UTF-8", "", true, ColourMode::sixteen, true, 11},
    {"Screen", "screen", "C.UTF-8", "", true, ColourMode::eight, true, 13},
    {"ScreenAscii", "screen", "C", "", false, ColourMode::eight, true, 17},
    {"Linux", "linux", "C.UTF-8", "", true, ColourMode::eight, true, 19},
    {"LinuxAscii", "linux", "C", "", false, ColourMode::eight, true, 41},
    {"Vt100", "vt100", "C.UTF-8", "", true, ColourMode::none, true, 43},
    {"Vt100Ascii", "vt100", "C", "", false, ColourMode::none, true, 23},
    {"Xterm256NoAlternateScreen", "xterm-256color", "C.UTF-8", "", true, ColourMode::sixteen, false,
     29},
    {"Xterm", "xterm", "C.UTF-8", "", true, ColourMode::eight, true, 31},
    {"Xterm256NoColor", "xterm-256color", "C.UTF-8", "NO_COLOR=1", true, ColourMode::none, true,
     37},
};

// One step of the game: a key (by tmux's name, and as the PC gives it), typed `times` times at
// once, or a new pane size.
struct Step {
  const char* what;
  const char* tmux_key = nullptr;
  PcKey key{};
  int times = 1;
  int width = 0;
  int height = 0;
};

constexpr PcKey kEnter{pc::kEnter, 0};
constexpr PcKey kEsc{pc::kEsc, 0};
constexpr PcKey kUp{0, pc::kUp};
constexpr PcKey kDown{0, pc::kDown};

const Step kGame[] = {
    {"Enter after shuffling", "Enter", kEnter},
    {"Down to Player 2", "Down", kDown},
    {"Up to Player 1", "Up", kUp},
    {"Up to Deal", "Up", kUp},
    {"Deal", "Enter", kEnter},
    {"13 Downs at once: round to Deal", "Down", kDown, 13},
    {"five Deals at once", "Enter", kEnter, 5},
    {"Down to Player 1", "Down", kDown},
    {"Player 1: the Bet Action menu", "Enter", kEnter},
    {"Normal Bets: the rank picker", "Enter", kEnter},
    {"Down to the next rank", "Down", kDown},
    {"the rank picked: the bet placed", "Enter", kEnter},
    {"Esc leaves the Bet Action menu", "Escape", kEsc},
    {"Up to Deal", "Up", kUp},
    {"Up to Winnings", "Up", kUp},
    {"Up to Bet Amts", "Up", kUp},
    {"Bet Amts: the player bets", "Enter", kEnter},
    {"Bet Amts: the barred bets", "Enter", kEnter},
    {"Bet Amts closed", "Enter", kEnter},
    {"Up to Bet Grid", "Up", kUp},
    {"Up to Symbols", "Up", kUp},
    {"Symbols opened", "Enter", kEnter},
    {"Symbols scrolled", "Down", kDown},
    {"Symbols closed", "Escape", kEsc},
    {"F1: the help text", "F1", PcKey{0, pc::kF1}},
    {"help scrolled a page", "PageDown", PcKey{0, pc::kPgDn}},
    {"help closed", "Escape", kEsc},
    {"resized to 100 x 30", nullptr, {}, 0, 100, 30},
    {"resized to 60 x 20", nullptr, {}, 0, 60, 20},
    {"resized to 30 x 10, too small", nullptr, {}, 0, 30, 10},
    {"resized back to 60 x 20", nullptr, {}, 0, 60, 20},
    {"Esc: the quit question", "Escape", kEsc},
    {"y: quit", "y", PcKey{'y', 0}},
};

constexpr int kWidth = 80;
constexpr int kHeight = 25;

// The frames the table shows, one before each keystroke it reads, with their cursors.
struct ExpectedRun {
  std::vector<Screen> frames;
  std::vector<std::pair<int, int>> cursors;
  bool quit = false;  // the table ended by itself after the last key
};

ExpectedRun run_in_process(std::uint64_t seed) {
  ScriptedTerminal terminal;
  for (const Step& step : kGame) {
    for (int i = 0; step.tmux_key != nullptr && i < step.times; ++i) {
      if (step.key.ch != 0)
        terminal.key(step.key.ch);
      else
        terminal.scan(step.key.scan);
    }
  }
  terminal.keep_frames();
  MersenneSource random(seed);
  Console console(terminal);
  Facts facts;
  Table table{console, facts, random};
  table.text_directories = std::vector<std::string>{std::string(TAVORN_SOURCE_DIR) + "/data"};
  ExpectedRun run;
  try {
    run_table(table);
    run.quit = true;
  } catch (const InputEnded&) {
  }
  run.frames = terminal.kept_frames();
  run.cursors = terminal.kept_cursors();
  return run;
}

// The letter of the VT100 line-drawing set for a glyph; 0 for none. Written out here rather than
// taken from the writer, so that a wrong letter there shows as a wrong cell.
char vt100_letter(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::none:
      return 0;
    case LineGlyph::hline:
      return 'q';
    case LineGlyph::vline:
      return 'x';
    case LineGlyph::ulcorner:
      return 'l';
    case LineGlyph::urcorner:
      return 'k';
    case LineGlyph::llcorner:
      return 'm';
    case LineGlyph::lrcorner:
      return 'j';
    case LineGlyph::ltee:
      return 't';
    case LineGlyph::rtee:
      return 'u';
    case LineGlyph::ttee:
      return 'w';
    case LineGlyph::btee:
      return 'v';
    case LineGlyph::plus:
      return 'n';
  }
  return 0;
}

// What one cell of the table must look like in the pane.
struct Look {
  char32_t ch = U' ';
  bool line_drawing = false;
  int fg = kDefaultForeground;  // as seen, reverse video taken into account
  int bg = kDefaultBackground;
  bool bold = false;
};

class CellLooks {
 public:
  explicit CellLooks(const TerminalCase& c) : case_(c) {
    // The terminal's line-drawing set: pairs of a VT100 letter and what the terminal takes.
    if (!c.utf8) acsc_ = shell("tput -T " + shell_quoted(c.term) + " acsc 2>/dev/null");
  }

  Look of(const Cell& cell) const {
    Look look;
    if (case_.utf8) {
      look.ch = cp437_to_unicode(cell.ch);
    } else {
      const AsciiGlyph glyph = cp437_to_ascii(cell.ch);
      look.ch = static_cast<unsigned char>(glyph.ascii);
      if (const char letter = vt100_letter(glyph.line)) {
        for (std::size_t i = 0; i + 1 < acsc_.size(); i += 2) {
          if (acsc_[i] != letter) continue;
          look.ch = static_cast<unsigned char>(acsc_[i + 1]);
          look.line_drawing = true;
          break;
        }
      }
    }
    const CellStyle style = cell_style(cell.attr, case_.colours);
    const int fg = style.fg < 0 ? kDefaultForeground : style.fg;
    const int bg = style.bg < 0 ? kDefaultBackground : style.bg;
    look.fg = style.reverse ? bg : fg;
    look.bg = style.reverse ? fg : bg;
    look.bold = style.bold;
    return look;
  }

 private:
  const TerminalCase& case_;
  std::string acsc_;
};

std::string colour_name(int colour) {
  if (colour == kDefaultForeground) return "fg-default";
  if (colour == kDefaultBackground) return "bg-default";
  return std::to_string(colour);
}

std::string describe(char32_t ch, bool line, int fg, int bg, bool bold, bool other) {
  std::ostringstream s;
  s << "U+" << std::hex << static_cast<std::uint32_t>(ch) << std::dec;
  if (ch >= 0x20 && ch < 0x7F) s << " '" << static_cast<char>(ch) << "'";
  if (line) s << " line-drawing";
  s << " on " << colour_name(fg) << "/" << colour_name(bg);
  if (bold) s << " bold";
  if (other) s << " +other attributes";
  return s.str();
}

// Where the pane differs from the frame, the 40 x 16 table centred in a pane of width x height
// and blanks in the terminal's own colours around it; empty when it shows the frame.
std::vector<std::string> differences(const PaneGrid& pane, const Screen& frame,
                                     const CellLooks& looks, int width, int height) {
  std::vector<std::string> found;
  const int top = (height - kTableRows) / 2;
  const int left = (width - kTableCols) / 2;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const PaneCell& got = pane[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const bool in_table = r >= top && r < top + kTableRows && c >= left && c < left + kTableCols;
      Look want;
      if (in_table) want = looks.of(frame[r - top][c - left]);
      bool same;
      if (want.ch == U' ' && !want.line_drawing) {
        // A blank shows only its background.
        same = got.blank() && got.shown_bg() == want.bg;
      } else {
        same = got.ch == want.ch && got.line_drawing == want.line_drawing &&
               got.shown_fg() == want.fg && got.shown_bg() == want.bg && got.bold == want.bold &&
               !got.other;
      }
      if (same) continue;
      std::ostringstream s;
      s << "pane row " << r << " col " << c;
      if (in_table) s << " (table row " << r - top << " col " << c - left << ")";
      s << ": shows "
        << describe(got.ch, got.line_drawing, got.shown_fg(), got.shown_bg(), got.bold, got.other)
        << ", expected "
        << describe(want.ch, want.line_drawing, want.fg, want.bg, want.bold, false);
      found.push_back(s.str());
    }
  }
  return found;
}

// The cells of a pane that are not blanks in the terminal's own colours.
std::vector<std::string> cells_not_blank(const PaneGrid& grid) {
  std::vector<std::string> found;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const PaneCell& cell = grid[r][c];
      if (cell.blank() && cell.shown_bg() == kDefaultBackground) continue;
      found.push_back("pane row " + std::to_string(r) + " col " + std::to_string(c) + ": shows " +
                      describe(cell.ch, cell.line_drawing, cell.shown_fg(), cell.shown_bg(),
                               cell.bold, cell.other));
    }
  }
  return found;
}

std::string summary(const std::vector<std::string>& lines, std::size_t most = 12) {
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < most; ++i) out += "  " + lines[i] + "\n";
  if (lines.size() > most) out += "  ... " + std::to_string(lines.size() - most) + " more\n";
  return out;
}

class ScreenMatch : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ScreenMatch, EveryStepShowsTheTablesScreenAndQuittingLeavesThePaneEmpty) {
  const TerminalCase& c = GetParam();
  const ExpectedRun expected = run_in_process(c.seed);
  std::size_t keys = 0;
  for (const Step& step : kGame) keys += step.tmux_key != nullptr ? step.times : 0;
  ASSERT_TRUE(expected.quit) << "the scripted game does not end with quitting";
  ASSERT_EQ(expected.frames.size(), keys) << "one frame before each key";

  ScratchDir dir;
  PaneSettings settings;
  settings.quiet_end = true;
  if (!c.alternate_screen) settings.tmux_config = "set -g alternate-screen off";
  TmuxPane pane(dir.path(), kWidth, kHeight,
                "TERM=" + std::string(c.term) + " LC_ALL=" + c.locale + " " + c.env + " " +
                    shell_quoted(kBinary) + " --no-save --seed=" + std::to_string(c.seed),
                settings);
  const CellLooks looks(c);
  int width = kWidth, height = kHeight;

  // Polls the pane until it shows frame `index` (and its cursor); the differences seen last
  // when it never does.
  auto settle_on = [&](std::size_t index) {
    const Screen& frame = expected.frames[index];
    const int top = (height - kTableRows) / 2;
    const int left = (width - kTableCols) / 2;
    const std::pair<int, int> cursor{
        top + std::clamp(expected.cursors[index].first, 0, kTableRows - 1),
        left + std::clamp(expected.cursors[index].second, 0, kTableCols - 1)};
    std::vector<std::string> diff;
    const auto until = std::chrono::steady_clock::now() + 10s;
    do {
      diff = differences(parse_pane_capture(pane.screen_with_all_cells(), height, width), frame,
                         looks, width, height);
      const auto at = pane.cursor();
      const bool visible = pane.format("#{cursor_flag}") == "1";
      if (diff.empty() && at == cursor && visible) return diff;
      if (diff.empty()) {
        diff.push_back(std::string(visible ? "" : "hidden ") + "cursor at row " +
                       std::to_string(at.first) + " col " + std::to_string(at.second) +
                       ", expected a visible one at row " + std::to_string(cursor.first) + " col " +
                       std::to_string(cursor.second));
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return diff;
  };

  std::size_t sent = 0;
  {
    const auto diff = settle_on(0);
    ASSERT_TRUE(diff.empty()) << "at start:\n" << summary(diff) << pane.screen();
  }
  for (const Step& step : kGame) {
    if (step.tmux_key != nullptr) {
      std::string names;
      for (int i = 0; i < step.times; ++i) names += std::string(i ? " " : "") + step.tmux_key;
      pane.keys(names);
      sent += static_cast<std::size_t>(step.times);
    } else {
      pane.resize(step.width, step.height);
      width = step.width;
      height = step.height;
    }
    if (sent == keys) break;  // the last key quits
    if (width < kTableCols || height < kTableRows) {
      // The terminal's own notice stands in for the table.
      ASSERT_TRUE(pane.wait_for_text("at least 40 x 16")) << "after " << step.what << ":\n"
                                                          << pane.screen();
      continue;
    }
    const auto diff = settle_on(sent);
    ASSERT_TRUE(diff.empty()) << "after " << step.what << ":\n" << summary(diff) << pane.screen();
  }

  ASSERT_TRUE(pane.wait_for_quiet_end()) << pane.screen();
  EXPECT_EQ(pane.exit_status(), 0);
  EXPECT_TRUE(pane.terminal_settings_restored());
  // What the user's shell had before: an empty screen in the terminal's own colours, the cursor
  // at the top left, and the main screen, not the alternate one.
  std::vector<std::string> left_over;
  std::pair<int, int> at;
  const auto until = std::chrono::steady_clock::now() + 10s;
  do {
    left_over = cells_not_blank(parse_pane_capture(pane.screen_with_all_cells(), height, width));
    at = pane.cursor();
    if (left_over.empty() && at == std::make_pair(0, 0)) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_TRUE(left_over.empty()) << "after quitting, the pane is not empty:\n"
                                 << summary(left_over) << pane.screen();
  EXPECT_EQ(at, std::make_pair(0, 0)) << "after quitting, the cursor is not at the top left";
  // And the terminal's modes as a shell has them: the main screen, a visible cursor, no insert
  // mode, the cursor keys and the keypad in their normal modes, no mouse reports, no origin mode,
  // lines that wrap, and the whole screen to scroll.
  EXPECT_EQ(pane.format("alternate #{alternate_on}, cursor #{cursor_flag}, insert #{insert_flag}, "
                        "cursor keys #{keypad_cursor_flag}, keypad #{keypad_flag}, mouse "
                        "#{mouse_any_flag}, origin #{origin_flag}, wrap #{wrap_flag}, scrolling "
                        "#{scroll_region_upper}-#{scroll_region_lower}"),
            "alternate 0, cursor 1, insert 0, cursor keys 0, keypad 0, mouse 0, origin 0, wrap 1, "
            "scrolling 0-" +
                std::to_string(height - 1));
  // Text the user types now is echoed plain: the attributes and the character set are reset.
  pane.type("lqk");
  std::vector<std::string> typed;
  const auto echo_until = std::chrono::steady_clock::now() + 10s;
  do {
    const PaneGrid grid = parse_pane_capture(pane.screen_with_all_cells(), height, width);
    typed.clear();
    for (int col = 0; col < 3; ++col) {
      const PaneCell& cell = grid[0][static_cast<std::size_t>(col)];
      if (cell.ch == static_cast<unsigned char>("lqk"[col]) && !cell.line_drawing &&
          cell.shown_fg() == kDefaultForeground && cell.shown_bg() == kDefaultBackground &&
          !cell.bold && !cell.other)
        continue;
      typed.push_back("pane row 0 col " + std::to_string(col) + ": shows " +
                      describe(cell.ch, cell.line_drawing, cell.shown_fg(), cell.shown_bg(),
                               cell.bold, cell.other));
    }
    if (typed.empty()) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < echo_until);
  EXPECT_TRUE(typed.empty()) << "after quitting, typed text is not echoed plain:\n"
                             << summary(typed);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, ScreenMatch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavorn
