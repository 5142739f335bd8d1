#include "app/command_line.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/console.h"
#include "tests/support/usage_places.h"

namespace tavorn {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
  Options options;
};

Outcome handle(std::vector<std::string> args) {
  args.insert(args.begin(), "tavorn");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Outcome o;
  o.status = handle_command_line(static_cast<int>(args.size()), argv.data(), out, err, o.options);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(CommandLine, NoArgumentStartsTheTable) {
  Outcome o = handle({});
  EXPECT_EQ(o.status, std::nullopt);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, MouseAndSeedOptionsStartTheTableAsAsked) {
  struct Case {
    std::vector<std::string> args;
    bool mouse;
    std::optional<std::uint64_t> seed;
  };
  for (const Case& c : std::vector<Case>{
           {{}, true, std::nullopt},
           {{"--no-mouse"}, false, std::nullopt},
           {{"--seed=0"}, true, 0},
           {{"--seed=18446744073709551615", "--no-mouse"}, false, UINT64_MAX},
       }) {
    Outcome o = handle(c.args);
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.front());
    EXPECT_EQ(o.status, std::nullopt);
    EXPECT_EQ(o.options.mouse, c.mouse);
    EXPECT_EQ(o.options.seed, c.seed);
  }
}

TEST(CommandLine, HelpPrintsTheUsageOnStandardOutput) {
  Outcome o = handle({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, usage_text());
  EXPECT_EQ(o.err, "");
  for (const char* word : {"Usage: tavorn", "Faro", "F1", "Esc", "TAVORN.HLP", "TAVORN.SMB",
                           "current directory", "--version"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
}

TEST(CommandLine, HelpListsThePlacesTheConsoleLooksForTextsIn) {
  std::vector<std::string> expected = {"  the current directory"};
  for (const std::string& dir : default_text_directories()) expected.push_back("  " + dir);
  EXPECT_EQ(places_in_usage(usage_text()), expected);
  // Beside the program (here the test program, built beside the table) and share/tavorn there.
  const std::string beside = std::filesystem::path(TAVORN_BINARY).parent_path().string();
  const std::vector<std::string> dirs = default_text_directories();
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), beside), dirs.end());
  EXPECT_NE(std::find(dirs.begin(), dirs.end(),
                      std::filesystem::path(beside).parent_path().string() + "/share/tavorn"),
            dirs.end());
}

TEST(CommandLine, ABadArgumentIsReportedWithoutItsControlBytes) {
  Outcome o = handle({"\x1b]0;owned\x07\x1b[2J\xc2\x9b"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.rfind("tavorn: unknown argument '\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b'\n", 0), 0u)
      << o.err;
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
}

TEST(CommandLine, BadArgumentsAreRefusedOnStandardError) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"-x"},
                                             {"table"},
                                             {""},
                                             {"--help", "--bogus"},
                                             {"--version", "extra"},
                                             {"--seed=1", "--seeds=2"}}) {
    Outcome o = handle(args);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("tavorn: unknown argument '" + args.back() + "'\n", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(usage_text()), std::string::npos);
  }
}

TEST(CommandLine, ASeedThatIsNoNumberIsReportedAsABadSeed) {
  for (const char* arg : {"--seed=", "--seed=-1", "--seed=12x", "--seed=+5",
                          "--seed=18446744073709551616", "--seed"}) {
    Outcome o = handle({arg});
    SCOPED_TRACE(arg);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind(std::string("tavorn: bad seed in '") + arg +
                              "': N is a whole number from 0 to 18446744073709551615\n",
                          0),
              0u)
        << o.err;
    EXPECT_NE(o.err.find(usage_text()), std::string::npos);
  }
}

// Runs the built program with one argument; gives its exit status, stdout and stderr. Standard
// output goes to `out_to` when one is given.
Outcome run_program(const std::string& arg, const std::string& out_to = "") {
  namespace fs = std::filesystem;
  fs::path out = fs::temp_directory_path() / ("tavorn-cl-out-" + std::to_string(::getpid()));
  fs::path err = fs::temp_directory_path() / ("tavorn-cl-err-" + std::to_string(::getpid()));
  std::string command = std::string("'") + TAVORN_BINARY + "' " + arg + " >'" +
                        (out_to.empty() ? out.string() : out_to) + "' 2>'" + err.string() +
                        "' </dev/null";
  int raw = std::system(command.c_str());
  Outcome o;
  if (raw != -1 && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  o.out = slurp(out);
  o.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return o;
}

TEST(CommandLine, TheProgramExitsWithTheStatusOfItsArguments) {
  Outcome help = run_program("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage_text());
  EXPECT_EQ(help.err, "");

  Outcome version = run_program("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  ASSERT_GT(version.out.size(), 8u);
  EXPECT_EQ(version.out.substr(0, 7), "tavorn ");
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.out[7]))) << version.out;
  EXPECT_EQ(version.out.back(), '\n');
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);

  Outcome bad = run_program("--colour");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("tavorn: unknown argument '--colour'\n", 0), 0u) << bad.err;
}

TEST(CommandLine, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    Outcome o = run_program(arg, "/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "");
  }
}

}  // namespace
}  // namespace tavorn
