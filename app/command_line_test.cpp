/*
 * Checks the argument handling at two levels. Tests of the judging call judge_command_line in this
 * process through handle() and compare the status, the two texts and the options it leaves. The
 * last tests run the built program, through a shell with its streams sent to files or on a
 * pseudo-terminal, to check what is seen from outside: the exit status, the bytes written, the
 * terminal's settings and a failed write.
 */
#include "app/command_line.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/built_program.h"
#include "tests/support/pty_program.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/usage_places.h"
#include "text/text_file.h"

namespace tavorn {
namespace {

// What one run gave. An empty status means that the table should start when it comes from
// handle(), and that the program did not exit normally when it comes from run_program(), which
// leaves `options` at its defaults.
struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
  Options options;
};

// Builds an argv like the one main gets: a program name first, since judging starts at index 1,
// and a null after the last, not counted in argc. The pointers lead into the strings of `args`, so
// they are taken only after the insert, which may move the strings.
Outcome handle(std::vector<std::string> args) {
  args.insert(args.begin(), "tavorn");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome o;
  o.status =
      judge_command_line(static_cast<int>(args.size()), argv.data(), o.out, o.err, o.options);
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
  // The cases take both ends of the seed's range, both ways of writing it, and a repeated seed,
  // where the last one counts: 7 then 9 gives 9.
  for (const Case& c : std::vector<Case>{
           {{}, true, std::nullopt},
           {{"--no-mouse"}, false, std::nullopt},
           {{"--seed=0"}, true, 0},
           {{"--seed=18446744073709551615", "--no-mouse"}, false, UINT64_MAX},
           {{"--seed", "42"}, true, 42},
           {{"--no-mouse", "--seed", "7", "--seed=9"}, false, 9},
       }) {
    Outcome o = handle(c.args);
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.front());
    EXPECT_EQ(o.status, std::nullopt);
    EXPECT_EQ(o.options.mouse, c.mouse);
    EXPECT_EQ(o.options.seed, c.seed);
  }
}

TEST(CommandLine, AsciiStartsTheTableInPlainCharacters) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false}, {{"--ascii"}, true}, {{"--no-mouse", "--ascii"}, true}};
  for (const auto& [args, ascii] : cases) {
    Outcome o = handle(args);
    EXPECT_EQ(o.status, std::nullopt);
    EXPECT_EQ(o.options.ascii, ascii);
  }
  EXPECT_NE(usage_text().find("--ascii"), std::string::npos);
}

TEST(CommandLine, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* arg : {"--help", "-h"}) {
    SCOPED_TRACE(arg);
    Outcome o = handle({arg});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, usage_text());
    EXPECT_EQ(o.err, "");
  }
  const std::string usage = usage_text();
  for (const char* word : {"Usage: tavorn", "Faro", "F1, ?", "Esc, Ctrl-C", "Ctrl-L", "q ", "u, U",
                           "TAVORN.HLP", "TAVORN.SMB", "current directory", "-h, --help",
                           "-V, --version", "--seed N", "--seed=N", "right click"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  // A terminal's width, every line.
  std::size_t start = 0;
  // Measures the bytes between one newline and the next; text after the last newline would not be
  // measured. The directory lines count too.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
}

// The version itself depends on the build, so only the "tavorn " before it is compared here.
TEST(CommandLine, VersionPrintsTheVersionOnStandardOutput) {
  for (const char* arg : {"--version", "-V"}) {
    SCOPED_TRACE(arg);
    Outcome o = handle({arg});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("tavorn ", 0), 0u) << o.out;
    EXPECT_EQ(o.err, "");
  }
}

TEST(CommandLine, HelpListsThePlacesTheTextsAreLookedForIn) {
  std::vector<std::string> expected = {"  the current directory"};
  for (const std::string& dir : default_text_directories()) expected.push_back("  " + dir);
  EXPECT_EQ(places_in_usage(usage_text()), expected);
  // Beside the program (here the test program, built beside the table) and share/tavorn there.
  const std::string beside = std::filesystem::path(kBinary).parent_path().string();
  const std::vector<std::string> dirs = default_text_directories();
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), beside), dirs.end());
  EXPECT_NE(std::find(dirs.begin(), dirs.end(),
                      std::filesystem::path(beside).parent_path().string() + "/share/tavorn"),
            dirs.end());
}

TEST(CommandLine, ABadArgumentIsReportedWithoutItsControlBytes) {
  // The argument would set a terminal's title, clear its screen and end in the two-byte UTF-8 form
  // of the control character U+009B. Each such byte must come out as a visible \x escape, while
  // the printable characters between them stay.
  Outcome o = handle({"\x1b]0;owned\x07\x1b[2J\xc2\x9b"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(
      o.err,
      "tavorn: unknown argument '\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b' (try 'tavorn --help')\n");
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
}

// A bad argument gets one line on standard error that names it and points to the usage, and
// nothing on standard output, whatever came before it.
TEST(CommandLine, BadArgumentsAreRefusedInOneLineOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string see = " (try 'tavorn --help')\n";
  const std::string whole = "N is a whole number from 0 to 18446744073709551615";
  // Some cases guard a rule of the scan: -hV is not split into -h and -V, --seeds=2 is not taken
  // for a seed by its first letters, and -1 after --seed is read as its number, not as an option.
  // The seed 18446744073709551616 is one above UINT64_MAX and also has 20 digits, so it gets past
  // the length check and must be stopped by the overflow check.
  for (const Case& c : std::vector<Case>{
           {{"--bogus"}, "tavorn: unknown option '--bogus'" + see},
           {{"-x"}, "tavorn: unknown option '-x'" + see},
           {{"-hV"}, "tavorn: unknown option '-hV'" + see},
           {{"table"}, "tavorn: unknown argument 'table'" + see},
           {{""}, "tavorn: unknown argument ''" + see},
           {{"--help", "--bogus"}, "tavorn: unknown option '--bogus'" + see},
           {{"--version", "extra"}, "tavorn: unknown argument 'extra'" + see},
           {{"--seed=1", "--seeds=2"}, "tavorn: unknown option '--seeds=2'" + see},
           {{"--seed=12x"}, "tavorn: bad seed '12x': " + whole + see},
           {{"--seed", "12x"}, "tavorn: bad seed '12x': " + whole + see},
           {{"--seed="}, "tavorn: bad seed '': " + whole + see},
           {{"--seed=-1"}, "tavorn: bad seed '-1': " + whole + see},
           {{"--seed", "-1"}, "tavorn: bad seed '-1': " + whole + see},
           {{"--seed=+5"}, "tavorn: bad seed '+5': " + whole + see},
           {{"--seed=18446744073709551616"},
            "tavorn: bad seed '18446744073709551616': " + whole + see},
           {{"--seed"},
            "tavorn: --seed needs a number N, a whole number from 0 to "
            "18446744073709551615" +
                see},
           {{"--no-mouse", "--seed"},
            "tavorn: --seed needs a number N, a whole number from 0 to "
            "18446744073709551615" +
                see},
       }) {
    Outcome o = handle(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

// Runs the built program with one argument; gives its exit status, stdout and stderr. Standard
// output goes to `out_to` when one is given.
Outcome run_program(const std::string& arg, const std::string& out_to = "") {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time from writing over each other's
  // files.
  fs::path out = fs::temp_directory_path() / ("tavorn-cl-out-" + std::to_string(::getpid()));
  fs::path err = fs::temp_directory_path() / ("tavorn-cl-err-" + std::to_string(::getpid()));
  // `arg` goes into the shell command unquoted, so it must be a plain word. Standard input is
  // /dev/null, so reading it ends at once.
  std::string command = shell_quoted(kBinary) + " " + arg + " >'" +
                        (out_to.empty() ? out.string() : out_to) + "' 2>'" + err.string() +
                        "' </dev/null";
  int raw = std::system(command.c_str());
  Outcome o;
  // std::system gives a wait status, not an exit code, and -1 when no shell could be started.
  if (raw != -1 && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  // A file that cannot be opened reads as an empty string, which is what `out` gives when the
  // output went to `out_to` instead.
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
  // Stops the test on a short text, as index 7 and back() below need their characters to be there.
  // Nine is the shortest that fits: the 7 of "tavorn ", one of the version and the newline.
  ASSERT_GT(version.out.size(), 8u);
  EXPECT_EQ(version.out.substr(0, 7), "tavorn ");
  // A digit shows that the build gave a version; the fallback "unknown" would fail here.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.out[7]))) << version.out;
  EXPECT_EQ(version.out.back(), '\n');
  // The first newline is also the last character, so the text is one line.
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);

  Outcome bad = run_program("--colour");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "tavorn: unknown option '--colour' (try 'tavorn --help')\n");
}

// A bad argument ends the program before the terminal is touched: on a terminal it could draw
// on, the one line is all that reaches it, and its settings stay as they were.
TEST(CommandLine, ABadArgumentOnATerminalLeavesTheTerminalUntouched) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {{"--colour"}, "tavorn: unknown option '--colour' (try 'tavorn --help')"},
           {{"--no-mouse", "--seed", "x"},
            "tavorn: bad seed 'x': N is a whole number from 0 to 18446744073709551615 (try "
            "'tavorn --help')"},
       }) {
    SCOPED_TRACE(c.args.front());
    ScratchDir dir;
    PtyStart start;
    start.args = c.args;
    PtyProgram program(kBinary, dir.path().string(), environment({.state = dir.path()}), 25, 80,
                       start);
    ASSERT_TRUE(program.started());
    const std::optional<int> status = program.finish();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    // The terminal turns the program's newline into a carriage return and a newline.
    EXPECT_EQ(program.output(), c.line + "\r\n");
    const termios before = program.settings_before(), after = program.settings_after();
    // The local and input flags hold echo, line-by-line input and the handling of control keys,
    // which a full-screen program changes.
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
  }
}

TEST(CommandLine, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* arg : {"--help", "--version", "-h", "-V"}) {
    SCOPED_TRACE(arg);
    // Writes to /dev/full fail with no space left. The version line is short enough to wait in
    // stdio's buffer, so its failure shows only when the stream is flushed.
    Outcome o = run_program(arg, "/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tavorn: cannot write to standard output: No space left on device\n");
  }
}

}  // namespace
}  // namespace tavorn
