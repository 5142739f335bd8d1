#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/support/text_files.h"
#include "text/text_file.h"
#include "text/text_viewer.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

// Runs a test in a fresh empty directory and goes back to where it was afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "tavorn-text-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  static void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path old_cwd_;
  fs::path dir_;
  TestTable t;
};

using LoadTextFile = InTempDir;

TEST_F(LoadTextFile, GivesTheWholeFileUnchanged) {
  const std::string content("line one\r\n\x1B[2J\tand\0more\xFF\n", 24);
  write_file("TAVORN.HLP", content);
  t.table.text_directories = std::vector<std::string>{};
  EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), content);
  write_file("EMPTY", "");
  EXPECT_EQ(load_text_file(t.table, "EMPTY"), "");
}

TEST_F(LoadTextFile, FailsForAMissingFile) {
  t.table.text_directories = std::vector<std::string>{};
  EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), std::nullopt);
  EXPECT_EQ(load_text_file(t.table, ""), std::nullopt);
}

TEST_F(LoadTextFile, FailsForWhatIsNotAReadableRegularFile) {
  struct Case {
    const char* what;
    std::function<void()> make;  // makes TAVORN.HLP in the current directory
  };
  const std::vector<Case> cases = {
      {"directory", [] { fs::create_directory("TAVORN.HLP"); }},
      {"fifo", [] { ASSERT_EQ(::mkfifo("TAVORN.HLP", 0600), 0); }},
      {"endless device", [] { fs::create_symlink("/dev/zero", "TAVORN.HLP"); }},
      {"dangling symlink to a directory path",
       [] { fs::create_symlink("nowhere/at/all", "TAVORN.HLP"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all("TAVORN.HLP", ignored);
    c.make();
    t.table.text_directories = std::vector<std::string>{};
    EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), std::nullopt);
  }
}

TEST_F(LoadTextFile, FailsForAFileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file("TAVORN.HLP", "secret\n");
  fs::permissions("TAVORN.HLP", fs::perms::none);
  t.table.text_directories = std::vector<std::string>{};
  EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), std::nullopt);
}

TEST_F(LoadTextFile, LooksInTheCurrentDirectoryFirstThenInTheTextDirectories) {
  fs::create_directories("installed");
  fs::create_directories("beside");
  write_file("installed/TAVORN.SMB", "installed\n");
  write_file("beside/TAVORN.SMB", "beside\n");
  write_file("beside/TAVORN.HLP", "beside help\n");
  t.table.text_directories =
      std::vector<std::string>{(dir_ / "installed").string(), (dir_ / "beside").string()};

  EXPECT_EQ(load_text_file(t.table, "TAVORN.SMB"), "installed\n");
  EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), "beside help\n");
  write_file("TAVORN.SMB", "here\n");
  EXPECT_EQ(load_text_file(t.table, "TAVORN.SMB"), "here\n");
  // A name with a directory in it names that file only.
  EXPECT_EQ(load_text_file(t.table, "./TAVORN.HLP"), std::nullopt);
}

TEST_F(LoadTextFile, AnUnreadableEntryStandsInsteadOfFallingThrough) {
  fs::create_directories("installed");
  write_file("installed/TAVORN.HLP", "installed\n");
  fs::create_directory("TAVORN.HLP");
  t.table.text_directories = std::vector<std::string>{(dir_ / "installed").string()};
  EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP"), std::nullopt);
}

TEST_F(LoadTextFile, ByDefaultFindsTheTextsBesideTheProgram) {
  // The build copies the texts beside the programs it builds, the tests included.
  for (const char* name : {"TAVORN.HLP", "TAVORN.SMB"}) {
    SCOPED_TRACE(name);
    auto text = load_text_file(t.table, name);
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
  }
}

// The bytes this process has read from files so far, as the kernel counts them.
std::size_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    std::size_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST_F(LoadTextFile, ReadsATextThatFitsItsBudgetAndRefusesOneByteMore) {
  EXPECT_GT(largest_text(kTextBudget), std::size_t{50} << 20);
  // Line breaks alone: the most rows a text of that size can have, so the largest index.
  for (std::size_t budget : {std::size_t{1} << 12, std::size_t{100'000}, kTextBudget}) {
    SCOPED_TRACE(budget);
    const std::size_t largest = largest_text(budget);
    const std::size_t most_index = (largest / 128 + 1) * sizeof(std::size_t);
    EXPECT_LE(largest + most_index, budget);
    EXPECT_GT(largest + most_index + 256, budget);  // and the text gets all the rest
    if (budget == kTextBudget) continue;
    t.table.text_directories = std::vector<std::string>{};
    write_file("TAVORN.HLP", std::string(largest, '\n'));
    EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP", budget), std::string(largest, '\n'));
    write_file("TAVORN.HLP", std::string(largest + 1, '\n'));
    EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP", budget), std::nullopt);
  }
}

TEST_F(LoadTextFile, ReadsAFileThatReportsNoSizeOnlyUpToTheBudget) {
  t.table.text_directories = std::vector<std::string>{};
  // /proc files report a size of 0: one that is small is read whole.
  fs::create_symlink("/proc/self/status", "TAVORN.SMB");
  const std::optional<std::string> status = load_text_file(t.table, "TAVORN.SMB");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->rfind("Name:", 0), 0u) << *status;

  // The page map of the process's whole address space: terabytes behind a size of 0.
  fs::create_symlink("/proc/self/pagemap", "TAVORN.HLP");
  for (std::size_t budget : {std::size_t{1} << 20, kTextBudget}) {
    SCOPED_TRACE(budget);
    const std::size_t before = bytes_read_so_far();
    EXPECT_EQ(load_text_file(t.table, "TAVORN.HLP", budget), std::nullopt);
    const std::size_t read = bytes_read_so_far() - before;
    EXPECT_LE(read, budget);
  }
}

// The viewer in window 15, the place the table uses it: inside 13 rows of 38 columns at screen
// rows 1-13, columns 1-38.
class ViewText : public ::testing::Test {
 protected:
  static constexpr int kRows = 13;
  static constexpr int kCols = 38;

  void view(std::string_view text) {
    open_full_window(t.console, " Test ");
    t.terminal.esc();
    view_text(t.console, text);
  }
  // Inside row r (0-12) of the viewer as code page 437 bytes.
  std::string inside(int r) const { return t.row(r + 1, 1, kCols); }
  static std::string padded(std::string s) {
    s.resize(kCols, ' ');
    return s;
  }

  TestTable t;
};

// "line 01", "line 02", ...
std::string line_text(int n) {
  return (n < 10 ? "line 0" : "line ") + std::to_string(n);
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += line_text(i) + "\n";
  return text;
}

TEST_F(ViewText, ScrollsALongTextWithTheKeys) {
  struct Case {
    // u d p(gup) n (pgdn) h(ome) e(nd), x a character key, f F1; the mouse: w and W the wheel
    // down and up, r a report of the wheel's release, l a left click
    const char* keys;
    int top;  // the line shown in the first row
  };
  const std::vector<Case> cases = {
      {"", 1},     {"dd", 3},  {"ddu", 2}, {"u", 1},   {"n", 14},    {"nnn", 18},
      {"e", 18},   {"ed", 18}, {"eh", 1},  {"ep", 5},  {"dnp", 2},   {"xf", 1},
      {"w", 4},    {"ww", 7},  {"wwW", 4}, {"ddW", 1}, {"ddddW", 2}, {"wwwwwww", 18},
      {"ewW", 15}, {"W", 1},   {"dl", 2},  {"wlw", 7}, {"r", 1},     {"wr", 4},
  };
  const std::string text = numbered_lines(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TestTable fresh;
    open_full_window(fresh.console, " Test ");
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case 'u':
          fresh.terminal.up();
          break;
        case 'd':
          fresh.terminal.down();
          break;
        case 'p':
          fresh.terminal.pgup();
          break;
        case 'n':
          fresh.terminal.pgdn();
          break;
        case 'h':
          fresh.terminal.home();
          break;
        case 'e':
          fresh.terminal.end();
          break;
        case 'f':
          fresh.terminal.f1();
          break;
        case 'w':
          fresh.terminal.wheel_down(5, 5);
          break;
        case 'W':
          fresh.terminal.wheel_up(5, 5);
          break;
        case 'r':
          fresh.terminal.mouse(MouseEvent::Button::wheel_down, 5, 5, true);
          break;
        case 'l':
          fresh.terminal.click(5, 5);
          break;
        default:
          fresh.terminal.key(static_cast<std::uint8_t>(*k));
          break;
      }
    }
    fresh.terminal.esc();
    view_text(fresh.console, text);
    EXPECT_EQ(fresh.terminal.keys_left(), 0u);
    EXPECT_EQ(fresh.row(1, 1, kCols), padded(line_text(c.top)));
    EXPECT_EQ(fresh.row(kRows, 1, kCols), padded(line_text(c.top + kRows - 1)));
  }
}

TEST_F(ViewText, ARightClickLeavesAsEscDoes) {
  t.terminal.down().right_click(3, 3).key('x');
  view(numbered_lines(30));  // with an Esc after the x
  EXPECT_EQ(t.terminal.keys_left(), 2u);
  EXPECT_EQ(inside(0), padded(line_text(2)));
  EXPECT_EQ(t.terminal.bells(), 0);
}

TEST_F(ViewText, AReleaseAfterTheWheelsReleaseCompletesNoRightPress) {
  // The wheel's release lets go of the right button pressed before it, so the release of no
  // named button that follows completes nothing: only the Esc leaves.
  t.terminal.mouse(MouseEvent::Button::right, 3, 3)
      .mouse(MouseEvent::Button::wheel_down, 3, 3, true)
      .mouse(MouseEvent::Button::none, 3, 3, true);
  view(numbered_lines(30));  // with an Esc after them
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  EXPECT_EQ(inside(0), padded(line_text(1)));
}

TEST_F(ViewText, AnEmptyTextShowsNothingAndEscReturns) {
  t.terminal.down().end();
  view("");
  EXPECT_EQ(t.terminal.keys_left(), 0u);
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(inside(r), padded("")) << r;
}

TEST_F(ViewText, AShortTextDoesNotScroll) {
  t.terminal.down().pgdn().end();
  view("only\nthree\nlines");
  EXPECT_EQ(inside(0), padded("only"));
  EXPECT_EQ(inside(2), padded("lines"));
  EXPECT_EQ(inside(3), padded(""));
}

TEST_F(ViewText, EndsLinesAtLfAndCrLfAndExpandsTabs) {
  view("ab\r\ncd\tx\n\tend\r\n1234567\t8\ta\rb\n\n");
  EXPECT_EQ(inside(0), padded("ab"));
  EXPECT_EQ(inside(1), padded("cd      x"));
  EXPECT_EQ(inside(2), padded("        end"));
  EXPECT_EQ(inside(3), padded("1234567 8       a\rb"));  // a lone CR is a glyph
  EXPECT_EQ(inside(4), padded(""));
  EXPECT_EQ(inside(5), padded(""));
}

TEST_F(ViewText, WrapsLinesLongerThanTheWindow) {
  const std::string full(38, '#');
  const std::string long_line = std::string(38, 'a') + std::string(7, 'b');
  const std::string tab_at_edge = std::string(36, 'c') + "\tz";
  // A line of exactly the window's width takes one row, with no empty row after it.
  view(long_line + "\n" + full + "\r\n" + tab_at_edge + "\nafter\n");
  EXPECT_EQ(inside(0), std::string(38, 'a'));
  EXPECT_EQ(inside(1), padded("bbbbbbb"));
  EXPECT_EQ(inside(2), full);
  EXPECT_EQ(inside(3), padded(std::string(36, 'c')));
  EXPECT_EQ(inside(4), padded("z"));
  EXPECT_EQ(inside(5), padded("after"));
}

TEST_F(ViewText, ScrollsByScreenRowsOfWrappedLines) {
  // 20 lines of 76 characters are 40 rows; End shows the last 13.
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += std::string(38, static_cast<char>('A' + i)) +
            std::string(38, static_cast<char>('a' + i)) + "\n";
  t.terminal.end();
  view(text);
  EXPECT_EQ(inside(0), std::string(38, 'n'));  // row 27: the second half of line 14
  EXPECT_EQ(inside(12), std::string(38, 't'));
}

TEST_F(ViewText, ShowsControlBytesAsCellsNotAsControls) {
  const std::string bytes("\x1B[2J\x07\x01\x00\x0B\x0C\x7F\xFF", 11);
  view(bytes + "\n");
  EXPECT_EQ(inside(0), padded(bytes));
  // The terminal is handed the same raw bytes as cells.
  EXPECT_EQ(t.terminal.last_frame()[1][1].ch, 0x1B);
  EXPECT_EQ(t.terminal.last_frame()[1][6].ch, 0x01);
}

TEST_F(ViewText, LeavesTheTextAndItsWindowAlone) {
  std::string text = numbered_lines(20);
  const std::string before = text;
  open_full_window(t.console, " Test ");
  const std::string top_edge = t.row(0), bottom_edge = t.row(14);
  t.terminal.end().esc();
  view_text(t.console, text);
  EXPECT_EQ(text, before);
  EXPECT_EQ(t.console.current_window(), 15);
  EXPECT_EQ(t.row(0), top_edge);  // the frame and title are not drawn over
  EXPECT_EQ(t.row(14), bottom_edge);
}

TEST_F(ViewText, ScrollsAHugeTextToItsEndAndBack) {
  // About 23 MB in 600000 lines of the window's width; the last screen and the first are both
  // reachable.
  std::string text;
  text.reserve(600000 * 41);
  for (int i = 1; i <= 600000; ++i) {
    std::string n = std::to_string(i);
    text += "row " + std::string(6 - n.size(), '0') + n + " " + std::string(27, '.') + "\n";
  }
  t.terminal.end().up().pgdn().pgup().home().end();
  view(text);
  EXPECT_EQ(inside(0).substr(0, 10), "row 599988");
  EXPECT_EQ(inside(12).substr(0, 10), "row 600000");
}

// The screen rows of a text as the viewer lays them out, each padded to the width, built cell by
// cell from the whole text: what the viewer must show, however it finds its rows.
std::vector<std::string> laid_out(std::string_view text, int width) {
  std::vector<std::string> rows;
  std::string row;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
      open = false;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (static_cast<int>(row.size()) >= width) {
      rows.push_back(row);
      row.clear();
    }
    open = true;
    if (c == '\t')
      row.resize(std::min<std::size_t>(static_cast<std::size_t>(width), (row.size() / 8 + 1) * 8),
                 ' ');
    else
      row += c;
  }
  if (open) rows.push_back(row);
  for (std::string& r : rows) r.resize(static_cast<std::size_t>(width), ' ');
  return rows;
}

// Random texts of a few thousand rows, made of the bytes that decide the layout.
std::string random_text(std::mt19937& rng) {
  const std::string bytes = "abcdefgh  \t\t\n\n\n\r\x01\xFF";
  std::string text;
  const std::size_t size = 2000 + rng() % 6000;
  while (text.size() < size) {
    if (rng() % 50 == 0)
      text += std::string(rng() % 300, "xy\n"[rng() % 3]);  // a long line, or many empty ones
    else
      text += bytes[rng() % bytes.size()];
  }
  return text;
}

TEST(ViewTextLayout, ShowsEveryRowAsTheWholeTextLaidOutAtOnceWould) {
  std::mt19937 rng(2718);
  struct Key {
    char name;
    std::uint8_t scan;
  };
  const Key keys[] = {{'u', pc::kUp},   {'d', pc::kDown}, {'p', pc::kPgUp},
                      {'n', pc::kPgDn}, {'h', pc::kHome}, {'e', pc::kEnd}};
  for (int round = 0; round < 60; ++round) {
    const std::string text = random_text(rng);
    const int width = 1 + static_cast<int>(rng() % 38);
    const int height = 1 + static_cast<int>(rng() % 13);
    const std::vector<std::string> rows = laid_out(text, width);
    const std::size_t page = static_cast<std::size_t>(height);
    const std::size_t last_top = rows.size() > page ? rows.size() - page : 0;

    TestTable t;
    t.console.open_window(kFullWindow, kWhiteOnBlack, kWhiteOnBlack, "", 0, 0, height + 2,
                          width + 2);
    std::vector<std::size_t> tops = {0};  // the first row shown before each key
    std::string trace;
    for (int k = 0; k < 40; ++k) {
      const Key key = keys[rng() % std::size(keys)];
      t.terminal.scan(key.scan);
      trace += key.name;
      std::size_t top = tops.back();
      switch (key.name) {
        case 'u':
          top = top > 0 ? top - 1 : 0;
          break;
        case 'd':
          top = std::min(top + 1, last_top);
          break;
        case 'p':
          top = top > page ? top - page : 0;
          break;
        case 'n':
          top = std::min(top + page, last_top);
          break;
        case 'h':
          top = 0;
          break;
        default:
          top = last_top;
          break;
      }
      tops.push_back(top);
    }
    t.terminal.esc();
    t.terminal.keep_frames();
    view_text(t.console, text);

    std::ostringstream what;
    what << "round " << round << ", " << rows.size() << " rows of " << width << " in " << height
         << ", keys " << trace;
    SCOPED_TRACE(what.str());
    const std::vector<Screen>& frames = t.terminal.kept_frames();
    ASSERT_EQ(frames.size(), tops.size());
    for (std::size_t f = 0; f < frames.size(); ++f)
      for (int r = 0; r < height; ++r) {
        const std::size_t index = tops[f] + static_cast<std::size_t>(r);
        const std::string want =
            index < rows.size() ? rows[index] : std::string(static_cast<std::size_t>(width), ' ');
        std::string got;
        for (int c = 0; c < width; ++c) got += static_cast<char>(frames[f][r + 1][c + 1].ch);
        ASSERT_EQ(got, want) << "frame " << f << ", row " << r;
      }
  }
}

// The viewer reading a file piece by piece shows, key after key, the very screens it shows for
// the file's whole text: over a table of files, with pieces as large as the program's and with
// pieces of a few rows, whose edges fall inside lines, between a CR and its LF and inside tabs;
// scrolled from the top, and from End at once, where the rows are read back from the end of the
// file (up from there over many pieces, and over a line longer than the viewer reads back).
using ViewTextFile = InTempDir;

// The characters of a frame's table area, a row a line.
std::string shown_text(const Screen& screen) {
  std::string text;
  for (int r = 0; r < kTableRows; ++r) {
    for (int c = 0; c < kTableCols; ++c) text += static_cast<char>(screen[r][c].ch);
    text += '\n';
  }
  return text;
}

TEST_F(ViewTextFile, ShowsTheScreensTheWholeTextShows) {
  std::mt19937 rng(1618);
  std::string mixed;  // many pieces' worth of all that lays out rows
  while (mixed.size() < 300'000) {
    static const char* const kParts[] = {"\r\n", "\n", "\t", "\r", "a", "bb", "\x01", "\xFF", "\0"};
    const std::size_t run = rng() % 90;
    mixed += std::string(run, static_cast<char>('A' + rng() % 26));
    const char* part = kParts[rng() % std::size(kParts)];
    mixed.append(part, std::string_view(part).empty() ? 1 : std::string_view(part).size());
  }
  auto lines = [](int n, int width) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += std::string(static_cast<std::size_t>(width), 'a' + i % 26) + "\n";
    return text;
  };
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one line", "one line\n"},
      {"no final line break", "first\nsecond, without an end"},
      {"long lines", std::string(5000, 'x') + "\n" + std::string(77, 'y') + "\n\t\tz"},
      {"CR LF", "one\r\ntwo\r\n\r\nthree\r\r\n" + std::string(37, 'w') + "\r\n"},
      {"binary bytes", std::string("\0\x01\x1B[2J\xFF\x7F\x9B", 9) + "\n\x0C\x08\a"},
      {"exactly one page", lines(13, 38)},
      {"one row more", lines(14, 38)},
      {"many pieces", mixed},
      {"a line longer than the viewer reads back",
       std::string(17 << 20, 'x') + "\n" + lines(30, 38)},
      // Rows of 40 bytes: a piece of 199 bytes ends between a CR and its LF.
      {"full rows ended by CR LF",
       [] {
         std::string text;
         for (int i = 0; i < 100; ++i) text += std::string(38, 'r') + "\r\n";
         return text;
       }()},
  };
  // The keys of each way through a file, Esc last.
  struct Keys {
    const char* what;
    std::function<void(ScriptedTerminal&)> type;
  };
  const Keys ways[] = {
      {"from the top",
       [](ScriptedTerminal& t) {
         t.down(3).pgdn().pgdn().end().up().pgup().wheel_down(5, 5).end().home().down(2);
         t.pgdn().wheel_up(5, 5).esc();
       }},
      {"from End at once",
       [](ScriptedTerminal& t) {
         t.end().up().pgup().pgup().pgup().pgup().wheel_up(5, 5).down().pgdn().end().home();
         t.end().pgup().up().up().esc();
       }},
  };
  for (const Case& c : cases) {
    write_file("TEXT", c.content);
    for (std::size_t piece : {std::size_t{64} << 10, std::size_t{161}, std::size_t{199}}) {
      for (const Keys& way : ways) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece) + ", " +
                     way.what);
        auto frames = [&](bool streaming) {
          TestTable v;
          v.table.text_directories = std::vector<std::string>{};
          open_full_window(v.console, " Test ");
          way.type(v.terminal);
          v.terminal.keep_frames();
          if (streaming) {
            std::optional<TextFile> file = open_text_file("TEXT", {});
            EXPECT_TRUE(file);
            if (file) view_text(v.console, *file, piece);
          } else {
            std::optional<std::string> text = load_text_file(v.table, "TEXT");
            EXPECT_EQ(text, c.content);
            if (text) view_text(v.console, *text);
          }
          return v.terminal.kept_frames();
        };
        const std::vector<Screen> whole = frames(false);
        const std::vector<Screen> streamed = frames(true);
        ASSERT_EQ(streamed.size(), whole.size());
        EXPECT_EQ(whole.size(), 16u);
        for (std::size_t f = 0; f < whole.size(); ++f) {
          ASSERT_EQ(shown_text(streamed[f]), shown_text(whole[f])) << "frame " << f;
          ASSERT_EQ(streamed[f], whole[f]) << "frame " << f;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavorn
