// One whole scripted game: bets by two players, every turn of a deck, the hock card and the
// reshuffle, the bet lists, the money view, both viewers and the quit, with the table checked
// before every keystroke. The soak tests run it, and CI runs it under valgrind as its own small
// program (tests/full_game.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_table.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "tests/support/table_watch.h"

namespace tavorn {

inline std::vector<PcKey> full_game_script() {
  using pc::kDown, pc::kEnd, pc::kEnter, pc::kEsc, pc::kF1, pc::kHome, pc::kUp;
  std::vector<PcKey> script;
  auto key = [&](std::uint8_t ch, int times = 1) {
    for (int i = 0; i < times; ++i) script.push_back(PcKey{ch, 0});
  };
  auto scan = [&](std::uint8_t s, int times = 1) {
    for (int i = 0; i < times; ++i) script.push_back(PcKey{0, s});
  };
  key(kEnter);  // the first shuffle is done
  // Player 1 (highlighted first): Normal Bets on Ace, Coppered Bets on King, Halved Bets on Ace.
  key(kEnter, 3);
  scan(kDown);
  key(kEnter);
  scan(kEnd);
  key(kEnter);
  scan(kDown);
  key(kEnter);
  scan(kHome);
  key(kEnter);
  key(kEsc);
  // Player 2: Betting Unit, the last unit; Normal Bets on Seven; Barred Bets on Seven; done.
  scan(kDown);
  key(kEnter);
  scan(kEnd);
  key(kEnter);
  scan(kEnd);
  key(kEnter);
  scan(kHome);
  key(kEnter);
  scan(kDown, 6);
  key(kEnter);
  scan(kDown, 3);
  key(kEnter, 2);
  key(kEsc);
  // Deal the whole deck: 25 turns, then the hock card and the reshuffle, which waits for a key.
  scan(kHome);
  key(kEnter, 27);
  // Bet Amts (both lists), Winnings, Symbols, F1 with a scroll, then quit.
  scan(kEnd);
  scan(kUp);
  key(kEnter, 3);
  scan(kEnd);
  key(kEnter);
  scan(kUp, 3);
  key(kEnter);
  key(kEsc);
  scan(kF1);
  scan(kDown);
  key(kEsc, 2);
  key('y');
  return script;
}

// Plays the scripted game with the texts of `text_dir`; gives "" when it went as it should,
// else what went wrong.
inline std::string play_full_game(const std::string& text_dir) {
  const std::vector<PcKey> script = full_game_script();
  std::size_t next = 0;
  WatchingTerminal terminal([&]() -> std::optional<PcKey> {
    if (next == script.size()) return std::nullopt;
    return script[next++];
  });
  MersenneSource random(1851);
  Console console(terminal);
  Facts facts;
  Table table{console, facts, random};
  table.text_directories = std::vector<std::string>{text_dir};
  terminal.watch(&table);
  try {
    run_table(table);
  } catch (const WatchFailed& e) {
    return e.what + " after keystroke " + std::to_string(terminal.keys());
  } catch (const InputEnded&) {
    return "the table did not quit at the end of the script";
  } catch (const ConsoleError& e) {
    return std::string("console error: ") + e.what();
  }
  if (terminal.keys() != script.size()) return "the table quit before the script's end";
  if (!console.open_windows().empty()) return "windows left open after quitting";
  if (std::string broken = check_state(facts); !broken.empty()) return broken;
  // Past the reshuffle: a fresh deal with the soda turned up.
  if (pile_size(facts, Pile::main) != 50 || facts.top_cards.has_value())
    return "the deck was not dealt out and reshuffled";
  return "";
}

}  // namespace tavorn
