// A whole table for a test: a scripted terminal, scripted fractions, a console and the facts.
#pragma once

#include <string>

#include "table/console.h"
#include "table/facts.h"
#include "table/table.h"
#include "tests/support/scripted_terminal.h"

namespace tavorn {

// True in a build with AddressSanitizer, whose shadow memory rules out a limit on the address
// space and which runs everything several times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Text padded with blanks to n columns, as a row of the screen shows it.
inline std::string padded(std::string text, std::size_t n = kTableCols) {
  if (text.size() < n) text.append(n - text.size(), ' ');
  return text;
}

struct TestTable {
  ScriptedTerminal terminal;
  ScriptedRandom random{0.0};
  Console console{terminal};
  Facts facts;
  Table table{console, facts, random};

  // A row of the composed screen, columns [col, col + len), as code page 437 bytes.
  std::string row(int r, int col = 0, int len = kTableCols) const {
    return console.row_text(r, col, len);
  }
};

}  // namespace tavorn
