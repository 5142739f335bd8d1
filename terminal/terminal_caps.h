// What the table needs to know of a terminal type, read once from its terminfo description: the
// strings that move the cursor, set attributes and clear the screen, the modes entered and left,
// the number of colours and the line-drawing set. Plain data, so that the screen writer can be
// tested with capabilities made up by hand.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_translate.h"

namespace tavorn {

// Every capability the table reads, listed once: the field, the name terminfo gives it, and how
// it is read.
//   plain     without its padding marks ($<5>); empty where the entry has none
//   as_given  as the entry has it: a key's bytes, the line-drawing pairs, a mode's string
//   numbered  a string with parameters, kept as the entry has it where numbers alone expand it
//             safely (expand_capability gives its bytes), else empty
// clear, sgr0, bold and rev clear the screen and set attributes (rev is standout, smso, where the
// entry has no reverse video); smacs, rmacs and enacs switch to the line-drawing set, back, and
// enable it; civis and cnorm hide and show the cursor; cr, cub1, cuf1, cuu1, cud1, ri, ht and
// cbt are single moves, cup, hpa, vpa, cub, cuf, cuu and cud moves with parameters; sc and rc save
// and restore the cursor; smcup, rmcup, smkx and rmkx enter and leave the full-screen and keypad
// modes; kmous is a mouse report's start; u7 asks where the cursor stands; setaf and setab set
// colours; XM turns mouse reporting on (1) and off (0), BE and BD bracketed paste; acsc pairs a
// VT100 line-drawing character with the terminal's own.
#define TAVORN_STRING_CAPABILITIES(X) \
  X(clear, "clear", plain)            \
  X(sgr0, "sgr0", plain)              \
  X(bold, "bold", plain)              \
  X(rev, "rev", plain)                \
  X(smacs, "smacs", plain)            \
  X(rmacs, "rmacs", plain)            \
  X(enacs, "enacs", plain)            \
  X(civis, "civis", plain)            \
  X(cnorm, "cnorm", plain)            \
  X(cr, "cr", plain)                  \
  X(cub1, "cub1", plain)              \
  X(cuf1, "cuf1", plain)              \
  X(cuu1, "cuu1", plain)              \
  X(cud1, "cud1", plain)              \
  X(ri, "ri", plain)                  \
  X(sc, "sc", plain)                  \
  X(rc, "rc", plain)                  \
  X(ht, "ht", plain)                  \
  X(cbt, "cbt", plain)                \
  X(bel, "bel", plain)                \
  X(smcup, "smcup", plain)            \
  X(rmcup, "rmcup", plain)            \
  X(smkx, "smkx", plain)              \
  X(rmkx, "rmkx", plain)              \
  X(smso, "smso", plain)              \
  X(u7, "u7", plain)                  \
  X(kmous, "kmous", as_given)         \
  X(be, "BE", as_given)               \
  X(bd, "BD", as_given)               \
  X(acsc, "acsc", as_given)           \
  X(cup, "cup", numbered)             \
  X(hpa, "hpa", numbered)             \
  X(vpa, "vpa", numbered)             \
  X(cub, "cub", numbered)             \
  X(cuf, "cuf", numbered)             \
  X(cuu, "cuu", numbered)             \
  X(cud, "cud", numbered)             \
  X(setaf, "setaf", numbered)         \
  X(setab, "setab", numbered)         \
  X(xm, "XM", numbered)

// The numbers and flags, likewise:
//   count  a number, 0 where the entry has none; is_set  a number the entry gives above 0;
//   flag   a boolean capability.
// colors is the number of colours (0 where the entry cannot set both colours); it the tab stops
// the terminal starts with, every it columns; am: writing the last column wraps; xenl: the wrap
// waits for the next character; U8: the line-drawing set does nothing while the terminal speaks
// UTF-8.
#define TAVORN_NUMBER_CAPABILITIES(X)   \
  X(int, colours, "colors", count)      \
  X(int, tab_width, "it", count)        \
  X(bool, auto_margins, "am", flag)     \
  X(bool, newline_glitch, "xenl", flag) \
  X(bool, acs_not_in_utf8, "U8", is_set)

struct TerminalCaps {
#define TAVORN_STRING_FIELD(field, name, reading) std::string field;
  TAVORN_STRING_CAPABILITIES(TAVORN_STRING_FIELD)
#undef TAVORN_STRING_FIELD
#define TAVORN_NUMBER_FIELD(type, field, name, reading) type field{};
  TAVORN_NUMBER_CAPABILITIES(TAVORN_NUMBER_FIELD)
#undef TAVORN_NUMBER_FIELD
  // The keys' strings the entry gives, each with the PC key it stands for, in the order of
  // terminfo_keys(); a key the entry leaves out is not there.
  std::vector<KeySequence> keys;
};

// Reads the description of terminal type `type` from the terminfo database. Nothing when the
// database has no such type, or has it but as no screen to draw on: a generic type or a printing
// terminal (then *no_screen is set).
std::optional<TerminalCaps> read_terminfo(const char* type, bool* no_screen = nullptr);

// Why the table cannot be drawn on a terminal of this description (no cursor addressing, no way
// to clear the screen), as a line for the user; nothing when it can.
std::optional<std::string> refusal(const TerminalCaps& caps, const std::string& type_name);

// The bytes of a capability with parameters, padding removed; empty for an empty capability.
std::string expand_capability(const std::string& capability, int p1, int p2 = 0);

// A terminfo string without its padding marks.
std::string without_padding(const char* s);

}  // namespace tavorn
