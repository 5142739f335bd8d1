#include "app/command_line.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "table/console.h"
#include "table/printable.h"

namespace tavorn {

namespace {

#ifndef TAVORN_VERSION
#define TAVORN_VERSION "unknown"
#endif

constexpr int kBadArgument = 2;
constexpr int kUnwritten = 1;

// The number of a --seed=N argument: decimal digits only, within 64 bits.
std::optional<std::uint64_t> seed_argument(std::string_view arg) {
  constexpr std::string_view kPrefix = "--seed=";
  if (arg.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view digits = arg.substr(kPrefix.size());
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: tavorn [--new | --no-save] [--no-mouse] [--seed=N] | --stats | --help | --version\n"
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
      "  Esc                leave a menu; in the main menu, quit (answer y)\n"
      "  F1                 the help text, from the main menu\n"
      "  Up, Down, PgUp, PgDn, Home, End, Esc   in the help and symbol texts\n"
      "  Up, Down, PgUp, PgDn   in a bet list taller than its window; other keys go on\n"
      "\n"
      "The help text TAVORN.HLP and the symbol legend TAVORN.SMB are looked for\n"
      "in these places, in order:\n"
      "  the current directory\n";
  // The very list the console goes through, so that the text cannot tell of other places.
  for (const std::string& dir : default_text_directories()) text += "  " + printable(dir) + "\n";
  text +=
      "\n"
      "Options:\n"
      "  --new       start a fresh table; it replaces the kept one once it is saved\n"
      "  --no-save   play a table that is neither read nor kept\n"
      "  --stats     print a summary of the kept table's history and exit\n"
      "  --no-mouse  leave the mouse to the terminal (without it, Shift with a drag\n"
      "              still selects text in most terminals)\n"
      "  --seed=N    a fresh table shuffles from the number N, so that a game can be\n"
      "              played again; a kept table goes on with its own shuffles\n"
      "  --help      show this text and exit\n"
      "  --version   show the version and exit\n";
  return text;
}

std::optional<int> judge_command_line(int argc, char** argv, std::string& out, std::string& err,
                                      Options& options) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--no-mouse") {
      options.mouse = false;
    } else if (arg == "--new") {
      options.fresh = true;
    } else if (arg == "--no-save") {
      options.keep = false;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (auto seed = seed_argument(arg)) {
      options.seed = *seed;
    } else if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
      // The option is known; its number is what is wrong, so say so rather than "unknown".
      err = "tavorn: bad seed in '" + printable(arg) +
            "': N is a whole number from 0 to 18446744073709551615\n\n" + usage_text();
      return kBadArgument;
    } else {
      err = "tavorn: unknown argument '" + printable(arg) + "'\n\n" + usage_text();
      return kBadArgument;
    }
  }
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
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  if (!status) return status;
  // A usage or a version that could not be written (a full disk, a closed descriptor) is a
  // failure, so that a script reading them does not take nothing for the answer.
  const bool unwritten = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (*status == 0 && unwritten) return kUnwritten;
  return status;
}

}  // namespace tavorn
