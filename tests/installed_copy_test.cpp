// The built program copied under a prefix of its own, laid out as `cmake --install --prefix`
// lays it out (bin/tavorn, share/tavorn/TAVORN.HLP): its --help names the places beside the copy,
// and the copy finds its help text there from any working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/built_program.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/usage_places.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

// Starts `command` in a tmux pane in `dir`, opens the help and finds `help_line` in it, then quits.
void starts_shows_help_and_quits(const fs::path& dir, const std::string& command,
                                 const std::string& help_line) {
  TmuxPane pane(dir, 80, 25, command);
  ASSERT_TRUE(pane.wait_for_text("Done shuffling")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
  pane.keys("F1");
  ASSERT_TRUE(pane.wait_for_text(help_line)) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text("Arrows/Enter=Pick")) << pane.screen();
  ASSERT_NO_FATAL_FAILURE(quit_from_main_menu(pane));
}

TEST(InstalledCopy, HelpNamesThePlacesBesideTheCopyAndTheCopyFindsItsTextThere) {
  ScratchDir dir;
  const fs::path prefix = fs::canonical(dir.path()) / "prefix";
  const fs::path copy = prefix / "bin" / "tavorn";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "tavorn");
  fs::create_directories(dir.path() / "elsewhere");
  fs::copy_file(kBinary, copy);
  std::ofstream(prefix / "share" / "tavorn" / "TAVORN.HLP") << "The help of the copy\n";

  int status = -1;
  const std::string usage = shell(shell_quoted(copy.string()) + " --help", &status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> places = places_in_usage(usage);
  // The current directory, the data directory the build was configured with, then beside the
  // copy, not beside the program it was copied from.
  ASSERT_EQ(places.size(), 4u) << usage;
  EXPECT_EQ(places[0], "  the current directory");
  EXPECT_EQ(places[2], "  " + (prefix / "bin").string());
  EXPECT_EQ(places[3], "  " + (prefix / "share" / "tavorn").string());

  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  if (fs::exists(fs::path(places[1].substr(2)) / "TAVORN.HLP"))
    GTEST_SKIP() << "a help text installed in " << places[1] << " would be found first";
  starts_shows_help_and_quits(dir.path() / "elsewhere", shell_quoted(copy.string()),
                              "The help of the copy");
}

// The program as a package puts it in place: CI unpacks the .deb with `dpkg-deb -x` and names
// the unpacked program in TAVORN_PACKAGED_PROGRAM. It tells its version, finds the packaged help
// text beside it from any working directory, and starts and quits through a real terminal.
TEST(InstalledCopy, TheUnpackedPackageStartsFindsItsHelpAndQuits) {
  const char* packaged = std::getenv("TAVORN_PACKAGED_PROGRAM");
  if (packaged == nullptr || *packaged == '\0')
    GTEST_SKIP() << "TAVORN_PACKAGED_PROGRAM names no unpacked package";
  const fs::path program = fs::absolute(packaged);
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  ASSERT_TRUE(
      fs::is_regular_file(program.parent_path() / ".." / "share" / "tavorn" / "TAVORN.HLP"));

  int status = -1;
  EXPECT_EQ(shell(shell_quoted(program.string()) + " --version", &status),
            "tavorn " + std::string(TAVORN_VERSION) + "\n");
  EXPECT_EQ(status, 0);

  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directories(dir.path() / "state");
  starts_shows_help_and_quits(
      dir.path() / "elsewhere",
      "env XDG_STATE_HOME=" + shell_quoted((dir.path() / "state").string()) + " " +
          shell_quoted(program.string()),
      "FARO TABLE -- HELP");
}

}  // namespace
}  // namespace tavorn
