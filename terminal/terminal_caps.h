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

struct TerminalCaps {
  // Strings without parameters, their padding marks ($<5>) removed; empty where the terminal
  // has none. rev is standout (smso) where the entry has no reverse video.
  std::string clear, sgr0, bold, rev, smacs, rmacs, enacs, civis, cnorm, cr, cub1, cuf1, cuu1, cud1, ri, sc, rc, ht, cbt,
      bel, smcup, rmcup, smkx, rmkx, smso, kmous;
  // The keys' strings the entry gives, each with the PC key it stands for, in the order of
  // terminfo_keys(); a key the entry leaves out is not there.
  std::vector<KeySequence> keys;
  // Strings with parameters, as terminfo has them; expand_capability gives their bytes.
  // XM turns mouse reporting on (1) and off (0), where the entry says how.
  std::string cup, hpa, vpa, cub, cuf, cuu, cud, setaf, setab, xm;
  // u7 asks where the cursor stands.
  std::string u7;
  // BE and BD turn bracketed paste on and off, where the entry says how.
  std::string be, bd;
  // The line-drawing set: pairs of a VT100 line-drawing character and the terminal's own.
  std::string acsc;
  int colours = 0;              // colors; 0 for none
  int tab_width = 0;            // it: the tab stops the terminal starts with, every it columns
  bool auto_margins = false;    // am: writing the last column wraps
  bool newline_glitch = false;  // xenl: the wrap waits for the next character
  bool acs_not_in_utf8 =
      false;  // U8: the line-drawing set does nothing while the terminal speaks UTF-8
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
