/*
 * Turns the program's arguments into an Options, or into a text and an exit status that end the
 * program at once. judge_command_line does the judging without touching a stream: it fills `out`,
 * `err` and `options` and gives a status, which is empty when the table should start.
 * handle_command_line calls it, writes the two texts with stdio and changes a status of 0 to a
 * failure when standard output could not take its text. The help text comes from usage_text, and a
 * seed goes through seed_number.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "table/printable.h"
#include "text/text_file.h"

namespace tavorn {

namespace {

#ifndef TAVORN_VERSION
#define TAVORN_VERSION "unknown"
#endif

// Exit statuses: this one for arguments that cannot be used, the next for a help or version text
// that was asked for properly but did not reach standard output.
constexpr int kBadArgument = 2;
constexpr int kUnwritten = 1;

// Where a bad argument sends the user, at the end of its one line.
constexpr std::string_view kSeeHelp = " (try 'tavorn --help')\n";

// A seed: decimal digits only, within 64 bits.
std::optional<std::uint64_t> seed_number(std::string_view digits) {
  // UINT64_MAX has 20 digits, so a longer string is refused unread, even one padded with leading
  // zeros. An empty string must be refused here, as the loop would let it through as 0.
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which would wrap silently. With value 1844674407370955161,
    // the digit 5 gives a limit of 1844674407370955161 and is taken, making UINT64_MAX; the digit
    // 6 gives a limit one lower and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: tavorn [--new | --no-save] [--no-mouse] [--ascii] [--seed N]\n"
      "       tavorn --stats | -h | --help | -V | --version\n"
      "\n"
      "A Faro table for the terminal: you deal for the house and bet for up to\n"
      "five players. The table needs a terminal of at least 40 x 16 cells.\n"
      "\n"
      "The table is kept: it is saved after every action, and the next start\n"
      "brings it back as it was left. It is kept in $XDG_STATE_HOME/tavorn/\n"
      "(when XDG_STATE_HOME is unset or not absolute, ~/.local/state/tavorn/).\n"
      "\n"
      "Keys:\n"
      "  Up, Down           move the highlight in a menu (Home, End: first, last)\n"
      "  Enter, Left, Right pick the highlighted item\n"
      "  Esc, Ctrl-C        leave a menu, a text or a list; in the main menu, quit\n"
      "                     (answer y)\n"
      "  q                  as Esc in the main menu, the help and symbol texts and\n"
      "                     the bet lists; the Queen in the rank menu\n"
      "  1 to 5, d, o, h    in the main menu, move the highlight to Player 1 to 5,\n"
      "                     Deal, Odds (of the next turn), History (of the deals)\n"
      "  A 2-9 T J Q K      in the rank menu, move the highlight to that rank (either\n"
      "                     case; 0 is the Ten and 1 the Ace too)\n"
      "  F1, ?              the help text, from the main menu\n"
      "  u, U               take back the last bet action since the Deal: the\n"
      "                     table's in the main menu, the player's in the Bet\n"
      "                     Action menu; again for the one before\n"
      "  Ctrl-L             draw the screen again\n"
      "  Ctrl-Z             suspend the table, from a shell; fg brings it back\n"
      "  Up, Down, PgUp, PgDn, Home, End   scroll the help and symbol texts\n"
      "  Up, Down, PgUp, PgDn   in a bet list taller than its window; other keys go on\n"
      "\n"
      "Mouse: a click picks an item when the button is let go over the item it\n"
      "was pressed on; a right click is Esc, and answers the quit question no;\n"
      "the wheel moves the highlight and scrolls the texts and a tall bet list.\n"
      "\n"
      "The help text TAVORN.HLP and the symbol legend TAVORN.SMB are looked for\n"
      "in these places, in order:\n"
      "  the current directory\n";
  // The very list the viewers go through, so that the text cannot tell of other places.
  for (const std::string& dir : default_text_directories()) text += "  " + printable(dir) + "\n";
  text +=
      "\n"
      "Options:\n"
      "  --new          start a fresh table; it replaces the kept one once it is\n"
      "                 saved\n"
      "  --no-save      play a table that is neither read nor kept\n"
      "  --stats        print a summary of the kept table's history and exit\n"
      "  --no-mouse     leave the mouse to the terminal (without it, Shift with a\n"
      "                 drag still selects text in most terminals)\n"
      "  --ascii        draw every glyph as a plain ASCII character (the symbol\n"
      "                 legend shows them as drawn), for fonts and terminals that\n"
      "                 draw the glyphs badly, logs and screen readers; a terminal\n"
      "                 that draws them two cells wide is noticed at start without it\n"
      "  --seed N       a fresh table shuffles from the number N (0 to\n"
      "                 18446744073709551615), so that a game can be played again;\n"
      "                 a kept table goes on with its own shuffles; also --seed=N\n"
      "  -h, --help     show this text and exit\n"
      "  -V, --version  show the version and exit\n";
  return text;
}

// Reads on past --help and --version, so a bad argument anywhere wins over both. On a refusal
// `options` keeps what the earlier arguments set, so it counts only when nothing is returned.
std::optional<int> judge_command_line(int argc, char** argv, std::string& out, std::string& err,
                                      Options& options) {
  bool help = false;
  bool version = false;
  // One line naming what is wrong, and where the options are told.
  auto refuse = [&](const std::string& why) {
    err = "tavorn: " + why + std::string(kSeeHelp);
    return kBadArgument;
  };
  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty argument, which matches no option and is refused as
    // unknown.
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version" || arg == "-V") {
      version = true;
    } else if (arg == "--no-mouse") {
      options.mouse = false;
    } else if (arg == "--new") {
      options.fresh = true;
    } else if (arg == "--no-save") {
      options.keep = false;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--ascii") {
      options.ascii = true;
    } else if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
      // --seed=N, or --seed and N as the next argument.
      const bool joined = arg != "--seed";
      if (!joined && (i + 1 >= argc || argv[i + 1] == nullptr))
        return refuse("--seed needs a number N, a whole number from 0 to 18446744073709551615");
      // The 7 skips "--seed=". In the other form ++i consumes the number, so the loop does not
      // judge it again; whatever stands there is taken as the number, so --seed --new is refused
      // as the bad seed '--new'.
      const std::string_view digits = joined ? arg.substr(7) : std::string_view(argv[++i]);
      const std::optional<std::uint64_t> seed = seed_number(digits);
      if (!seed)
        return refuse("bad seed '" + printable(digits) +
                      "': N is a whole number from 0 to 18446744073709551615");
      options.seed = *seed;
    } else {
      // One leading dash is enough to be called an option; an empty argument has none and is
      // called an argument.
      return refuse(
          std::string(arg.substr(0, 1) == "-" ? "unknown option '" : "unknown argument '") +
          printable(arg) + "'");
    }
  }
  // Help is looked at first, so it wins when both help and version are asked for.
  if (help) {
    out = usage_text();
    return 0;
  }
  if (version) {
    out = "tavorn " TAVORN_VERSION "\n";
    return 0;
  }
  return std::nullopt;
}

std::optional<int> handle_command_line(int argc, char** argv, Options& options) {
  std::string out, err;
  std::optional<int> status = judge_command_line(argc, argv, out, err, options);
  // A usage or a version that could not be written (a full disk, a closed descriptor) is a
  // failure, told on standard error, so that a script reading them does not take nothing for the
  // answer.
  int write_error = 0;
  // stdio buffers, so a failed write may show only at the flush; both are checked, and the first
  // errno is kept because later calls may change it.
  if (!out.empty() && std::fputs(out.c_str(), stdout) == EOF) write_error = errno;
  if (std::fflush(stdout) != 0 && write_error == 0) write_error = errno;
  // The stream's error flag carries no errno, so a general input/output error is reported.
  if (std::ferror(stdout) != 0 && write_error == 0) write_error = EIO;
  // Only a success is turned into a failure: a bad argument keeps its 2, and a table about to
  // start is not stopped by the state of standard output.
  if (write_error != 0 && status && *status == 0) {
    err = std::string("tavorn: cannot write to standard output: ") + std::strerror(write_error) +
          "\n";
    status = kUnwritten;
  }
  std::fputs(err.c_str(), stderr);
  return status;
}

}  // namespace tavorn
