#include "display/viewers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

const std::string kPrompt = " Up/Down scrolls;  Esc returns to game ";

// The two viewers, as the table offers them.
struct Viewer {
  const char* name;
  std::function<void(Table&)> show;
  const char* file;
  const char* title;
  const char* message;
};

const std::vector<Viewer> kViewers = {
    {"help", show_help_file, "TAVORN.HLP", " Faro Help File ",
     " TAVORN.HLP not found, press Enter "},
    {"symbols", show_symbols_file, "TAVORN.SMB", " Faro Display Symbols ",
     " TAVORN.SMB not found, press Enter "},
};

// A table with its status line (window 14) open, in a fresh empty directory where no text is
// found but the ones a test writes.
class ViewFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "tavorn-view-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    t.table.text_directories = std::vector<std::string>{};
    open_status_window(t.console);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Runs `show` until the scripted keys are used up, as if the user stopped typing there.
  void run_until_keys_end(const std::function<void(Table&)>& show) {
    EXPECT_THROW(show(t.table), InputEnded);
  }

  fs::path old_cwd_;
  fs::path dir_;
  TestTable t;
};

TEST_F(ViewFile, ShowsTheTextUnderItsTitleWithThePromptUntilEsc) {
  for (const Viewer& v : kViewers) {
    SCOPED_TRACE(v.name);
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "text line " + std::to_string(i) + "\n";
    std::ofstream(v.file) << text;

    TestTable viewing;
    viewing.table.text_directories = std::vector<std::string>{};
    open_status_window(viewing.console);
    viewing.terminal.down().down();
    EXPECT_THROW(v.show(viewing.table), InputEnded);
    EXPECT_EQ(viewing.console.open_windows(), (std::vector<int>{14, 15}));
    EXPECT_NE(viewing.row(0).find(v.title), std::string::npos);
    EXPECT_EQ(viewing.row(1), "\xB3" + padded("text line 3", 38) + "\xB3");
    EXPECT_EQ(viewing.row(13), "\xB3" + padded("text line 15", 38) + "\xB3");
    EXPECT_EQ(viewing.row(15), padded(kPrompt));
    EXPECT_EQ(viewing.terminal.bells(), 0);

    TestTable leaving;
    leaving.table.text_directories = std::vector<std::string>{};
    open_status_window(leaving.console);
    leaving.terminal.pgdn().esc();
    v.show(leaving.table);
    EXPECT_EQ(leaving.terminal.keys_left(), 0u);
    EXPECT_EQ(leaving.console.open_windows(), std::vector<int>{14});
    EXPECT_EQ(leaving.console.current_window(), 14);
    EXPECT_EQ(leaving.row(0), padded(""));
    EXPECT_EQ(leaving.row(15), padded(kPrompt));  // the prompt stays until the next user
  }
}

TEST_F(ViewFile, AnEmptyFileOpensAnEmptyViewer) {
  std::ofstream("TAVORN.HLP").flush();
  t.terminal.down();
  run_until_keys_end(show_help_file);
  EXPECT_EQ(t.console.current_window(), 15);
  for (int r = 1; r <= 13; ++r) EXPECT_EQ(t.row(r, 1, 38), padded("", 38)) << r;
  EXPECT_EQ(t.terminal.bells(), 0);
  EXPECT_EQ(t.row(15), padded(kPrompt));
}

TEST_F(ViewFile, AMissingFileIsReportedAndTheTypedLineIgnored) {
  for (const Viewer& v : kViewers) {
    SCOPED_TRACE(v.name);
    // While the user types: the titled window stands empty, the message and what is typed
    // are in the status line, the bell has rung once.
    TestTable typing;
    typing.table.text_directories = std::vector<std::string>{};
    open_status_window(typing.console);
    typing.terminal.text("ok");
    EXPECT_THROW(v.show(typing.table), InputEnded);
    EXPECT_EQ(typing.console.open_windows(), (std::vector<int>{15, 14}));
    EXPECT_NE(typing.row(0).find(v.title), std::string::npos);
    for (int r = 1; r <= 13; ++r) EXPECT_EQ(typing.row(r, 1, 38), padded("", 38)) << r;
    EXPECT_EQ(typing.row(15), padded(std::string(v.message) + "ok"));
    EXPECT_EQ(typing.terminal.bells(), 1);

    // Enter ends it: window 15 is closed and the status line is current again.
    TestTable done;
    done.table.text_directories = std::vector<std::string>{};
    open_status_window(done.console);
    done.terminal.text("ok").enter();
    v.show(done.table);
    EXPECT_EQ(done.terminal.keys_left(), 0u);
    EXPECT_EQ(done.console.open_windows(), std::vector<int>{14});
    EXPECT_EQ(done.console.current_window(), 14);
    EXPECT_EQ(done.row(0), padded(""));
    EXPECT_EQ(done.terminal.bells(), 1);
  }
}

// "not found" is for a missing file alone; a file that is there but cannot be shown says why,
// and none of them makes the table wait for more than the Enter.
TEST_F(ViewFile, SaysWhyAFileThatIsThereCannotBeShown) {
  struct Case {
    const char* what;
    std::function<void()> make;  // makes TAVORN.HLP in the current directory
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no file", [] {}, " TAVORN.HLP not found, press Enter "},
      {"a link to nothing", [] { fs::create_symlink("nowhere", "TAVORN.HLP"); },
       " TAVORN.HLP not found, press Enter "},
      {"a directory", [] { fs::create_directory("TAVORN.HLP"); },
       " TAVORN.HLP not a file, press Enter "},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("TAVORN.HLP", 0600), 0); },
       " TAVORN.HLP not a file, press Enter "},
      {"a device", [] { fs::create_symlink("/dev/zero", "TAVORN.HLP"); },
       " TAVORN.HLP not a file, press Enter "},
      {"a symbolic link loop",
       [] {
         fs::create_symlink("TAVORN.HLP", "LOOP");
         fs::create_symlink("LOOP", "TAVORN.HLP");
       },
       " TAVORN.HLP unreadable, press Enter "},
      // Unreadable even for root: the reading process's own memory, which gives EIO at 0.
      {"a file that fails to read", [] { fs::create_symlink("/proc/self/mem", "TAVORN.HLP"); },
       " TAVORN.HLP unreadable, press Enter "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all("TAVORN.HLP", ignored);
    fs::remove_all("LOOP", ignored);
    c.make();
    TestTable table;
    table.table.text_directories = std::vector<std::string>{};
    open_status_window(table.console);
    table.terminal.enter();
    show_help_file(table.table);
    EXPECT_EQ(table.terminal.bells(), 1);
    EXPECT_EQ(table.row(15), padded(c.message));
    EXPECT_EQ(table.console.open_windows(), std::vector<int>{14});
  }
}

TEST_F(ViewFile, SaysAFileWithoutReadPermissionIsUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::ofstream("TAVORN.SMB") << "secret\n";
  fs::permissions("TAVORN.SMB", fs::perms::none);
  t.terminal.enter();
  show_symbols_file(t.table);
  EXPECT_EQ(t.row(15), padded(" TAVORN.SMB unreadable, press Enter "));
}

TEST(FileMessage, NamesTheLimitInTheLargestWholeUnitBelowIt) {
  EXPECT_EQ(file_message("TAVORN.HLP", TextFileProblem::too_large, largest_text(kTextBudget)),
            " TAVORN.HLP over 60 MiB, press Enter ");
  EXPECT_EQ(file_message("TAVORN.SMB", TextFileProblem::too_large, 1023),
            " TAVORN.SMB over 1023 bytes, press Enter ");
}

TEST_F(ViewFile, TriesTheFileAgainEachTime) {
  t.terminal.enter();
  show_help_file(t.table);
  EXPECT_EQ(t.terminal.bells(), 1);
  std::ofstream("TAVORN.HLP") << "now it is here\n";
  t.terminal.down();
  run_until_keys_end(show_help_file);
  EXPECT_EQ(t.row(1, 1, 38), padded("now it is here", 38));
  EXPECT_EQ(t.terminal.bells(), 1);
}

}  // namespace
}  // namespace tavorn
