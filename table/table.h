// The context every drawing or waiting operation of the table takes: the console it draws on, the
// facts it reads and changes, the random source the shuffle draws its coins from and where its
// texts are looked for. A test
// builds its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/console.h"
#include "table/facts.h"
#include "table/kept_turn.h"
#include "table/random_source.h"

namespace tavorn {

// The fixed windows of the table.
inline constexpr int kTableWindow = 10;   // the bet grid or the money amounts
inline constexpr int kCueWindow = 11;     // the cue sheet
inline constexpr int kMenuBackdrop = 13;  // the menu column beneath the main menu
inline constexpr int kStatusWindow = 14;  // the one-row status line
inline constexpr int kFullWindow = 15;    // over the whole table: welcome, texts, bet lists

// The PC text attributes the table draws in.
inline constexpr std::uint8_t kWhiteOnBlack = 15;  // bright white on black: text and frames
inline constexpr std::uint8_t kBlackOnGrey = 112;  // black on light grey: the menu highlight
inline constexpr std::uint8_t kGreyOnBlack = 7;    // light grey on black: a menu's frame
inline constexpr std::uint8_t kNoFrame = 0;        // a window without a frame

// Writes a new text on the status line: the line break before it pushes the old text out of the
// one row.
void show_status(Console& console, std::string_view text);
// Writes text after what the status line shows now (the shuffle's progress marks).
void append_status(Console& console, std::string_view text);

// Opens the four fixed windows of the table: 10 the bet grid, 11 the cue sheet, 13 the menu
// column's backdrop, 14 the status line.
void open_table_windows(Console& console);
// Opens the status line (window 14) alone, the last of the fixed windows.
void open_status_window(Console& console);

// Makes the table window (10) current and blank, for the bet grid or the money view to be drawn
// in it afresh.
void clear_table_window(Console& console);

// Opens window 15 over the whole table with the title in its top edge and makes it current.
void open_full_window(Console& console, std::string_view title);

// Told each time an action of the table is complete (a deal, a bet action, a player leaving, a
// pass of the main menu), before the frame that shows its result: the kept table saves there.
// Abstract, so that the table's code knows nothing of where or whether it is kept.
class Keeper {
 public:
  virtual ~Keeper() = default;
  virtual void action_done(const Facts& facts) = 0;
  // Told by the deal of the turn it has just dealt and settled, before that action is done: the
  // next action_done saves the table with this turn in its history.
  virtual void turn_dealt(const DealtTurn& turn) = 0;
  // A notice for the status line of the next main menu (the table was resumed, cannot be kept),
  // each given once; "" when there is none.
  virtual std::string take_notice() { return ""; }
  // The turns of the table as it keeps them, oldest first, this run's among them: those of earlier
  // runs from where it is kept, or this run's alone when it is kept nowhere. Empty for none.
  virtual std::vector<KeptTurn> kept_turns() { return {}; }
};

struct Table {
  Console& console;
  Facts& facts;
  RandomSource& random;
  Keeper* keeper = nullptr;  // none: the table is kept nowhere
  // Where the bare name of a text file (the help, the symbols) is looked for after the current
  // directory, in order; unset: where the program's texts are installed. A test sets its own (an
  // empty list: the current directory only).
  std::optional<std::vector<std::string>> text_directories{};
};

// The status text of a menu about to wait: the table's notice once, else the prompt.
inline std::string prompt_or_notice(Table& table, std::string_view prompt) {
  std::string& notice = table.facts.notice;
  std::string text = notice.empty() ? std::string(prompt) : std::move(notice);
  notice.clear();
  return text;
}

// Tells the table's keeper, if it has one, the turn just dealt.
inline void turn_dealt(Table& table, const DealtTurn& turn) {
  if (table.keeper != nullptr) table.keeper->turn_dealt(turn);
}

// Tells the table's keeper, if it has one, that an action is complete.
inline void action_done(Table& table) {
  if (table.keeper != nullptr) table.keeper->action_done(table.facts);
}

}  // namespace tavorn
