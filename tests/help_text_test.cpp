// The help text and the symbol legend held to the program: what they state is run through the
// real code. The worked turn and the rounding table are parsed from the help and settled; the key
// table is parsed and every key pressed in every menu of the running table; every symbol the bet
// grid and the cue sheet can show is found by playing, and must be in the legend; the words the
// legend explains are the help's own.
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_table.h"
#include "betting/bet_action.h"
#include "betting/settle.h"
#include "deck/cue.h"
#include "deck/deck.h"
#include "display/bet_grid.h"
#include "display/bet_symbol.h"
#include "display/cue_window.h"
#include "tests/support/test_support.h"

namespace tavorn {
namespace {

constexpr int kViewerWidth = 38;  // the inside of the viewer window

std::string shipped(const char* name) {
  std::ifstream in(std::string(TAVORN_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A heading starts at the left edge with a capital and holds nothing but capitals, blanks and
// a little punctuation.
bool is_heading(const std::string& line) {
  if (line.empty() || line[0] < 'A' || line[0] > 'Z') return false;
  for (char c : line)
    if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == ',' || c == '(' || c == ')' || c == '-'))
      return false;
  return true;
}

// The lines under the first heading that starts with `heading`, up to the next heading.
std::vector<std::string> section(const std::string& text, const std::string& heading) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (is_heading(line)) {
      if (inside) break;
      inside = line.rfind(heading, 0) == 0;
      continue;
    }
    if (inside) out.push_back(line);
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Words separated by single blanks, so that two texts wrapped differently compare equal.
std::string one_spaced(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  return trimmed(out);
}

// Entries of a glossary: a term at the left edge, two blanks, the definition, which goes on in
// the indented lines below.
std::map<std::string, std::string> glossary(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> entries;
  std::string term;
  for (const std::string& line : lines) {
    if (trimmed(line).empty()) continue;
    if (line[0] != ' ') {
      std::size_t gap = line.find("  ");
      term = trimmed(line.substr(0, gap));
      entries[term] = gap == std::string::npos ? "" : trimmed(line.substr(gap));
    } else if (!term.empty()) {
      entries[term] += " " + trimmed(line);
    }
  }
  for (auto& [t, definition] : entries) definition = one_spaced(definition);
  return entries;
}

// A rank named by its letter (as the grid shows it) or by its name in the rank menu.
int rank_named(const std::string& name) {
  for (const CardRank& r : each_rank())
    if (name == std::string(1, r.letter) || name == trimmed(std::string(r.label))) return r.value;
  ADD_FAILURE() << "no rank is called " << name;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The texts fit the viewer.

// The width of each line as the viewer lays it out: a tab moves to the next multiple of eight.
std::vector<int> line_widths(const std::string& text) {
  std::vector<int> widths;
  for (const std::string& line : lines_of(text)) {
    int col = 0;
    for (char c : line) col = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
    widths.push_back(col);
  }
  return widths;
}

TEST(HelpText, BothTextsFitTheViewerWithoutWrapping) {
  for (const char* name : {"TAVORN.HLP", "TAVORN.SMB"}) {
    SCOPED_TRACE(name);
    const std::string text = shipped(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);  // LF line ends only
    const std::vector<int> widths = line_widths(text);
    for (std::size_t i = 0; i < widths.size(); ++i)
      EXPECT_LE(widths[i], kViewerWidth) << "line " << i + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The worked turn: the layout, the two cards, what each stake becomes and what the bank takes,
// as the help states them, come out of settle_turn.

struct StatedStake {
  Bet bet;
  std::string result;  // as the help words it, after "Player N's R: "
};

struct WorkedTurn {
  std::vector<StatedStake> stakes;
  int winner = 0;
  int loser = 0;
  std::optional<Money> pays, takes;
};

WorkedTurn parse_worked_turn(const std::vector<std::string>& lines) {
  static const std::regex kStake(R"(  Player (\d): \$(\d+) on the (\w+)((, coppered|, halved)*))");
  static const std::regex kCards(R"(The Deal: Winner (\w+), Loser (\w+)\.)");
  static const std::regex kResult(R"(  Player (\d)'s (\w+): (.*))");
  static const std::regex kBank(R"(The bank pays \$(\d+) and takes \$(\d+).*)");
  WorkedTurn turn;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_match(line, m, kStake)) {
      Bet b{std::stoi(m[1]), rank_named(m[3]), std::stoi(m[2]), Copper::normal, Size::full, 0};
      if (m[4].str().find("coppered") != std::string::npos) b.copper = Copper::coppered;
      if (m[4].str().find("halved") != std::string::npos) b.size = Size::half;
      turn.stakes.push_back({b, ""});
    } else if (std::regex_match(line, m, kCards)) {
      turn.winner = rank_named(m[1]);
      turn.loser = rank_named(m[2]);
    } else if (std::regex_match(line, m, kResult)) {
      const int player = std::stoi(m[1]);
      const int rank = rank_named(m[2]);
      bool found = false;
      for (StatedStake& s : turn.stakes) {
        if (s.bet.player == player && s.bet.rank == rank) {
          s.result = m[3];
          found = true;
        }
      }
      EXPECT_TRUE(found) << "a result for a stake not on the layout: " << line;
    } else if (std::regex_match(line, m, kBank)) {
      turn.pays = std::stoi(m[1]);
      turn.takes = std::stoi(m[2]);
    }
  }
  return turn;
}

// What the stake has become after the turn, worded as the help words it.
std::string worded_result(const Facts& facts, const Bet& stake) {
  const Bet* now = facts.bet.first(
      [&](const Bet& b) { return b.player == stake.player && b.rank == stake.rank; });
  if (now == nullptr) return "lost, taken down";
  std::string s = "now $" + std::to_string(now->amount);
  if (now->parleys != stake.parleys)
    s += ", " + std::to_string(now->parleys) + (now->parleys == 1 ? " parley" : " parleys");
  return s;
}

TEST(HelpText, TheWorkedTurnComesOutOfTheSettlement) {
  const WorkedTurn turn = parse_worked_turn(section(shipped("TAVORN.HLP"), "A TURN WORKED"));
  ASSERT_EQ(turn.stakes.size(), 3u) << "the worked turn lays out three stakes";
  ASSERT_NE(turn.winner, 0);
  ASSERT_NE(turn.loser, 0);
  ASSERT_TRUE(turn.pays && turn.takes) << "the worked turn says what the bank pays and takes";

  // Each stake alone shows what the bank paid or took for it.
  Money paid = 0, taken = 0;
  for (const StatedStake& s : turn.stakes) {
    Facts alone;
    alone.dealer = Dealer{0};
    alone.bet.add_front(s.bet);
    settle_turn(alone, turn.winner, turn.loser);
    const Money delta = bank_of(alone);
    (delta > 0 ? taken : paid) += delta > 0 ? delta : -delta;
  }
  EXPECT_EQ(paid, *turn.pays);
  EXPECT_EQ(taken, *turn.takes);

  // The whole layout settled at once, as a Deal does.
  Facts facts;
  facts.dealer = Dealer{0};
  for (const StatedStake& s : turn.stakes) facts.bet.add_end(s.bet);
  settle_turn(facts, turn.winner, turn.loser);
  EXPECT_EQ(bank_of(facts), *turn.takes - *turn.pays);
  for (const StatedStake& s : turn.stakes) {
    SCOPED_TRACE("player " + std::to_string(s.bet.player) + ", rank " + std::to_string(s.bet.rank));
    EXPECT_EQ(s.result, worded_result(facts, s.bet));
  }
}

// ---------------------------------------------------------------------------------------------
// The rounding table: "$5 halved   split  $3" and so on, each row settled.

TEST(HelpText, TheRoundingTableComesOutOfTheSettlement) {
  static const std::regex kRow(R"(\$(\d+)( halved)? +(wins|loses|split) +(\$(\d+)|nothing))");
  constexpr int kRank = 5, kOther = 6;
  int rows = 0;
  std::smatch m;
  for (const std::string& line : section(shipped("TAVORN.HLP"), "ROUNDING")) {
    if (!std::regex_match(line, m, kRow)) continue;
    SCOPED_TRACE(line);
    ++rows;
    const Money amount = std::stoi(m[1]);
    const Size size = m[2].matched ? Size::half : Size::full;
    const std::string turn = m[3];
    Facts facts;
    facts.dealer = Dealer{0};
    facts.bet.add_front(Bet{1, kRank, amount, Copper::normal, size, 0});
    if (turn == "wins") settle_turn(facts, kRank, kOther);
    if (turn == "loses") settle_turn(facts, kOther, kRank);
    if (turn == "split") settle_turn(facts, kRank, kRank);
    const Bet* now = facts.bet.first();
    if (m[5].matched) {
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->amount, std::stoi(m[5]));
      EXPECT_EQ(now->size, Size::full);
    } else {
      EXPECT_EQ(now, nullptr);
    }
    // Whatever the stake does not keep is the bank's, and what it gains the bank pays.
    EXPECT_EQ(bank_of(facts), amount - (now ? now->amount : 0));
  }
  EXPECT_GE(rows, 5) << "the rounding table has gone";
}

// ---------------------------------------------------------------------------------------------
// The key table: every key pressed in every menu of the running table does what the help says.

// The four menus of the key table's columns, in its order, and how the running table reaches
// each from the first main menu.
struct MenuUnderTest {
  const char* name;
  std::function<void(ScriptedTerminal&)> open;
  int col;            // the menu window's left edge
  const char* title;  // in its top edge
  int items;
  std::size_t depth;  // menu windows open while it waits
  int first_item;     // highlighted when it opens
};

const std::vector<MenuUnderTest>& menus_in_table_order() {
  static const std::vector<MenuUnderTest> menus = {
      {"main menu", [](ScriptedTerminal&) {}, 0, " Menu ", 13, 1, 2},
      {"Bet Action", [](ScriptedTerminal& k) { k.enter(); }, 10, " Bet Action ", 7, 2, 1},
      {"rank menu", [](ScriptedTerminal& k) { k.enter().enter(); }, 0, " Normal ", 13, 2, 1},
      {"Bet Unit", [](ScriptedTerminal& k) { k.enter().end().enter(); }, 17, " Bet Unit ", 6, 2, 1},
  };
  return menus;
}

// The keystrokes a key table row names.
std::vector<std::function<void(ScriptedTerminal&)>> keystrokes(const std::string& name) {
  using Press = std::function<void(ScriptedTerminal&)>;
  static const std::map<std::string, std::vector<Press>> kKeys = {
      {"Up", {[](ScriptedTerminal& k) { k.up(); }}},
      {"Down", {[](ScriptedTerminal& k) { k.down(); }}},
      {"Home", {[](ScriptedTerminal& k) { k.home(); }}},
      {"End", {[](ScriptedTerminal& k) { k.end(); }}},
      {"Enter", {[](ScriptedTerminal& k) { k.enter(); }}},
      {"Left", {[](ScriptedTerminal& k) { k.left(); }}},
      {"Right", {[](ScriptedTerminal& k) { k.right(); }}},
      {"F1", {[](ScriptedTerminal& k) { k.f1(); }}},
      {"?", {[](ScriptedTerminal& k) { k.key('?'); }}},
      {"Esc", {[](ScriptedTerminal& k) { k.esc(); }}},
      {"Ctrl-C", {[](ScriptedTerminal& k) { k.key(pc::kCtrlC); }}},
      {"q", {[](ScriptedTerminal& k) { k.key('q'); }}},
      {"1 to 5",
       {[](ScriptedTerminal& k) { k.key('1'); }, [](ScriptedTerminal& k) { k.key('5'); }}},
      {"6 to 9",
       {[](ScriptedTerminal& k) { k.key('6'); }, [](ScriptedTerminal& k) { k.key('9'); }}},
      {"0", {[](ScriptedTerminal& k) { k.key('0'); }}},
      {"A T J K",
       {[](ScriptedTerminal& k) { k.key('A'); }, [](ScriptedTerminal& k) { k.key('t'); },
        [](ScriptedTerminal& k) { k.key('j'); }, [](ScriptedTerminal& k) { k.key('K'); }}},
      {"d", {[](ScriptedTerminal& k) { k.key('d'); }, [](ScriptedTerminal& k) { k.key('D'); }}},
      {"u", {[](ScriptedTerminal& k) { k.key('u'); }}},
      {"U", {[](ScriptedTerminal& k) { k.key('U'); }}},
      {"o", {[](ScriptedTerminal& k) { k.key('o'); }, [](ScriptedTerminal& k) { k.key('O'); }}},
      {"h", {[](ScriptedTerminal& k) { k.key('h'); }, [](ScriptedTerminal& k) { k.key('H'); }}},
      {"Others",
       {[](ScriptedTerminal& k) { k.key('x'); }, [](ScriptedTerminal& k) { k.pgup(); },
        [](ScriptedTerminal& k) { k.pgdn(); }, [](ScriptedTerminal& k) { k.key('\t'); }}},
  };
  auto it = kKeys.find(name);
  if (it == kKeys.end()) {
    ADD_FAILURE() << "the key table names a key the test does not know: " << name;
    return {};
  }
  return it->second;
}

// Key names -> what they do in each menu, as the table under KEYS says.
std::map<std::string, std::vector<std::string>> key_table(const std::vector<std::string>& lines) {
  static const std::regex kRow(R"((\S.{0,10}) +(\w+) +(\w+) +(\w+) +(\w+))");
  std::map<std::string, std::vector<std::string>> table;
  bool in_table = false;
  for (const std::string& line : lines) {
    if (!in_table) {
      in_table = one_spaced(line) == "menu Action menu Unit";  // the second header line
      continue;
    }
    std::smatch m;
    if (trimmed(line).empty() || !std::regex_match(line, m, kRow)) break;
    const std::string keys = trimmed(line.substr(0, 12));
    std::vector<std::string> does = {m[2], m[3], m[4], m[5]};
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = keys.find(", ", start);
      table[keys.substr(start, comma - start)] = does;
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
  }
  return table;
}

// The table run until its script is used up: the key after shuffling, then `keys`.
std::unique_ptr<TestTable> run(const std::function<void(ScriptedTerminal&)>& keys) {
  auto table = std::make_unique<TestTable>();
  table->table.text_directories =
      std::vector<std::string>{std::string(TAVORN_SOURCE_DIR) + "/data"};
  table->terminal.enter();
  keys(table->terminal);
  EXPECT_THROW(run_table(table->table), InputEnded);
  return table;
}

bool shows(const TestTable& t, int row, const std::string& text) {
  return t.row(row).find(text) != std::string::npos;
}

// The menu is the newest one and waits for a key; gives its highlighted item (1-based).
std::optional<int> waiting_menu_item(const TestTable& t, const MenuUnderTest& menu) {
  if (t.facts.menu_window.size() != menu.depth || !shows(t, 0, menu.title)) return std::nullopt;
  for (int item = 1; item <= menu.items; ++item)
    if (t.console.attr_at(item, menu.col + 1) == kBlackOnGrey) return item;
  return std::nullopt;
}

// The item below the first highlighted one was acted on, as Enter acts on it.
bool picked_next_item(const TestTable& t, int menu_index) {
  const Facts& f = t.facts;
  switch (menu_index) {
    case 0:  // Player 2 bets
      return f.current_player && f.current_player->player == 2 && shows(t, 0, " Bet Action ");
    case 1:  // Coppered Bets asks for a rank
      return shows(t, 0, " Copper ") && f.menu_window.size() == 2;
    case 2:  // a stake on the 2
      return f.bet.any([](const Bet& b) { return b.player == 1 && b.rank == 2; });
    default:  // a unit of $5, and the Bet Action menu back
      return unit_of(f, 1) == 5 && shows(t, 0, " Bet Action ");
  }
}

// Whether the table after the key shows what the word of the key table promises.
void expect_does(const TestTable& t, int menu_index, const std::string& word) {
  const MenuUnderTest& menu = menus_in_table_order()[static_cast<std::size_t>(menu_index)];
  const std::optional<int> item = waiting_menu_item(t, menu);
  const int before = menu.first_item + 1;
  const bool untouched = t.facts.bet.empty() && unit_of(t.facts, 1) == 2;
  if (word == "move") {
    ASSERT_TRUE(item) << "the menu is still waiting";
    EXPECT_NE(*item, before) << "the highlight has moved";
  } else if (word == "bell") {
    EXPECT_EQ(t.terminal.bells(), 1);
    EXPECT_EQ(item, before) << "the menu waits on, the highlight where it was";
  } else if (word == "pick") {
    EXPECT_TRUE(picked_next_item(t, menu_index)) << "the highlighted item was acted on";
  } else if (word == "help") {
    EXPECT_TRUE(shows(t, 0, " Faro Help File "));
    EXPECT_FALSE(picked_next_item(t, menu_index)) << "the item is not acted on";
  } else if (word == "take") {
    // Nothing has been bet yet: the bell, the status line says so, and the menu waits on.
    EXPECT_EQ(t.terminal.bells(), 1);
    EXPECT_EQ(item, before) << "the menu waits on, the highlight where it was";
    EXPECT_TRUE(shows(t, 15, "nothing to take back") || shows(t, 15, "Nothing to take back"))
        << t.row(15);
    EXPECT_TRUE(untouched);
  } else if (word == "quit") {
    EXPECT_EQ(t.row(15).rfind(" Do you want to quit? (y,n): ", 0), 0u);
  } else if (word == "done") {
    EXPECT_TRUE(waiting_menu_item(t, menus_in_table_order()[0])) << "the main menu is back";
    EXPECT_TRUE(untouched);
  } else if (word == "back") {
    EXPECT_TRUE(waiting_menu_item(t, menus_in_table_order()[1])) << "the Bet Action menu is back";
    EXPECT_TRUE(untouched);
  } else {
    ADD_FAILURE() << "the key table says a key does \"" << word << "\", which the test does not "
                  << "know";
  }
}

TEST(HelpText, EveryMenuAnswersEachKeyAsTheKeyTableSays) {
  const auto table = key_table(section(shipped("TAVORN.HLP"), "KEYS"));
  // Every key the menus answer to is in the table.
  for (const char* key : {"Up", "Down", "Home", "End", "Enter", "Left", "Right", "F1", "?", "Esc",
                          "Ctrl-C", "q", "u"})
    EXPECT_TRUE(table.count(key)) << key << " is missing from the key table";
  for (const auto& [key, does] : table) {
    for (std::size_t m = 0; m < does.size(); ++m) {
      const MenuUnderTest& menu = menus_in_table_order()[m];
      for (const auto& press : keystrokes(key)) {
        SCOPED_TRACE(key + " in the " + menu.name + ": " + does[m]);
        // The highlight is moved down one first, so that a pick shows which item it took.
        auto t = run([&](ScriptedTerminal& k) {
          menu.open(k);
          k.down();
          press(k);
        });
        expect_does(*t, static_cast<int>(m), does[m]);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The legend shows every symbol the table can draw, and the help shows no glyph the table does
// not draw.

// Every symbol bet_symbol gives for player 1 on one rank, found by playing: from an empty layout,
// every bet action and every kind of turn, again and again, until no new layout turns up.
std::set<std::string> reachable_bet_symbols() {
  constexpr int kRank = 5, kOther = 6, kThird = 7;
  auto layout_of = [](const Facts& f) {
    std::string key;
    for (const Bet& b : f.bet.to_vector())
      key += "b" + std::to_string(b.amount) + "," + std::to_string(int(b.copper)) +
             std::to_string(int(b.size)) + std::to_string(b.parleys) + ";";
    for (const BarredBet& b : f.barred_bet.to_vector())
      key += "r" + std::to_string(b.amount) + "," + std::to_string(int(b.copper)) +
             std::to_string(int(b.size)) + std::to_string(b.parleys) + ";";
    for (const OutcomeMark& g : f.ghost_bet.to_vector())
      key += "g" + std::to_string(int(g.outcome));
    key += "u" + std::to_string(unit_of(f, 1));
    return key;
  };
  using Move = std::function<void(Facts&)>;
  std::vector<Move> moves;
  for (BetAction::Kind kind : {BetAction::normal, BetAction::against, BetAction::halve,
                               BetAction::bar, BetAction::collect})
    moves.push_back([kind](Facts& f) { apply_bet_action(f, 1, BetAction::on(kind, kRank)); });
  for (std::pair<int, int> turn : {std::pair{kRank, kOther}, std::pair{kOther, kRank},
                                   std::pair{kRank, kRank}, std::pair{kOther, kThird}})
    moves.push_back([turn](Facts& f) { settle_turn(f, turn.first, turn.second); });
  // An odd unit makes the odd amounts that rounding acts on.
  moves.push_back([](Facts& f) { set_player_bet_unit(f, 1, unit_of(f, 1) == 2 ? 5 : 2); });

  Facts start;
  start.dealer = Dealer{0};
  start.card_deck.add_front(CardDeck{Pile::main, kThird});  // a deck that is not used up
  std::set<std::string> seen{layout_of(start)};
  std::vector<Facts> frontier{start};
  std::set<std::string> symbols{bet_symbol(start, 1, kRank)};
  while (!frontier.empty()) {
    std::vector<Facts> next;
    for (const Facts& f : frontier) {
      for (const Move& move : moves) {
        Facts after = f;
        move(after);
        if (!seen.insert(layout_of(after)).second) continue;
        symbols.insert(bet_symbol(after, 1, kRank));
        next.push_back(std::move(after));
      }
    }
    frontier = std::move(next);
  }
  return symbols;
}

// The cue sheet's marks and the words beside the ranks, from the cue sheet window itself after a
// soda, a turn, a split and the hock card.
struct CueSheetGlyphs {
  std::set<char> marks;
  std::set<std::string> words;  // "Soda:" and so on
};

CueSheetGlyphs cue_sheet_glyphs() {
  CueSheetGlyphs out;
  TestTable t;
  open_table_windows(t.console);
  Facts& f = t.facts;
  for (const CardRank& r : each_rank()) f.card_cue.add_end(CardCue{r.value, 0, ""});
  f.card_deck.add_end(CardDeck{Pile::main, 9});
  f.card_deck.add_end(CardDeck{Pile::right, 3});
  f.hock_card = HockCard{4};
  auto look = [&] {
    show_table_layout(t.table);
    for (const CardCue& c : f.card_cue.to_vector())
      out.marks.insert(c.marks.begin(), c.marks.end());
    for (int row : {3, 4}) {
      std::string corner = t.row(9 + row, 11 + 17, 11);
      std::size_t colon = corner.find(':');
      if (colon != std::string::npos) out.words.insert(corner.substr(0, colon + 1));
    }
    // The sign after each rank letter of the cue lines.
    out.marks.insert(static_cast<char>(t.row(9, 13, 1)[0]));
  };
  set_cue(f, 0, 3);  // the soda
  look();
  set_cue(f, 1, 2);  // a turn
  look();
  set_cue(f, 6, 6);  // a split
  look();
  f.card_deck.remove_every([](const CardDeck& c) { return c.pile == Pile::main; });
  set_cue(f, 4, 0);  // the hock card, the deck used up
  look();
  return out;
}

TEST(HelpText, TheLegendShowsEverySymbolTheBetGridCanDraw) {
  const std::set<std::string> symbols = reachable_bet_symbols();
  // Playing reaches the far cases too: a stake paid off after three parleys, a halved stake.
  ASSERT_TRUE(symbols.count("$ "));
  ASSERT_TRUE(symbols.count("\x1F\xAB"));
  const std::string grid = joined(section(shipped("TAVORN.SMB"), "THE BET GRID"));
  for (const std::string& s : symbols) {
    // Two blanks are found in any text; the legend names them.
    const std::string shown = s == "  " ? "(two blanks)" : s;
    EXPECT_NE(grid.find(shown), std::string::npos) << testing::PrintToString(s);
  }
}

TEST(HelpText, TheLegendShowsEveryMarkAndWordOfTheCueSheet) {
  const CueSheetGlyphs cue = cue_sheet_glyphs();
  ASSERT_EQ(cue.words.size(), 5u) << "Soda, Winner, Loser, Split, Hock";
  const std::string legend = joined(section(shipped("TAVORN.SMB"), "THE CUE SHEET"));
  for (char c : cue.marks)
    EXPECT_NE(legend.find(std::string(1, c) + " "), std::string::npos)
        << testing::PrintToString(std::string(1, c));
  for (const std::string& w : cue.words) EXPECT_NE(legend.find(w), std::string::npos) << w;
}

TEST(HelpText, TheHelpDrawsOnlyGlyphsOfTheTable) {
  std::set<char> table_glyphs = cue_sheet_glyphs().marks;
  for (const std::string& s : reachable_bet_symbols()) table_glyphs.insert(s.begin(), s.end());
  for (char c : shipped("TAVORN.HLP")) {
    const bool plain = c == '\n' || (c >= ' ' && c < 127);
    EXPECT_TRUE(plain || table_glyphs.count(c)) << testing::PrintToString(std::string(1, c));
  }
}

// ---------------------------------------------------------------------------------------------
// One word, one meaning: the legend's words are the help's, and both name what the table shows.

TEST(HelpText, TheLegendsWordsAreTheHelpsGlossary) {
  const auto help = glossary(section(shipped("TAVORN.HLP"), "GLOSSARY"));
  const auto legend = glossary(section(shipped("TAVORN.SMB"), "WORDS"));
  ASSERT_FALSE(legend.empty());
  for (const auto& [term, definition] : legend) {
    ASSERT_TRUE(help.count(term)) << term << " is not in the help's glossary";
    EXPECT_EQ(definition, help.at(term)) << term;
  }
  // Every word beside the ranks of the cue sheet is explained, the same way in both.
  for (std::string word : cue_sheet_glyphs().words) {
    word = word.substr(0, word.size() - 1);
    word[0] = static_cast<char>(word[0] - 'A' + 'a');
    EXPECT_TRUE(help.count(word) && legend.count(word)) << word;
  }
}

TEST(HelpText, TheHockIsTheFirstCardOfTheShuffledDeckAsBothTextsSay) {
  const auto help = glossary(section(shipped("TAVORN.HLP"), "GLOSSARY"));
  ASSERT_TRUE(help.count("hock"));
  EXPECT_EQ(help.at("hock").rfind("the first card of the shuffled deck, set aside unseen", 0), 0u);
  // The program sets aside the first card off the shuffled deck, then turns up the soda.
  TestTable t;
  open_table_windows(t.console);
  t.terminal.enter();  // after shuffling
  ASSERT_TRUE(new_deck(t.table));
  const std::vector<CardDeck> cards = t.facts.card_deck.to_vector();
  std::vector<int> right;
  for (const CardDeck& c : cards)
    if (c.pile == Pile::right) right.push_back(c.card);
  ASSERT_EQ(right.size(), 2u);  // the soda drawn last, so first; the hock beneath it
  ASSERT_TRUE(t.facts.hock_card.has_value());
  EXPECT_EQ(t.facts.hock_card->rank, right[1]);
}

// The menu memory as MENU MEMORY tells it: the first main menu's item, and one memory of the Bet
// Action menu for all players and of the rank menu for all actions and players, which Esc leaves.
TEST(HelpText, TheMenusRememberTheirItemsAsTheHelpSays) {
  std::string memory;
  for (const std::string& line : section(shipped("TAVORN.HLP"), "MENU MEMORY"))
    memory += line + " ";
  memory = one_spaced(memory);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(memory, m, std::regex(R"(The first main menu opens on ([^.]+)\.)")));
  EXPECT_NE(memory.find("the rank menu one rank for all five actions and all players"),
            std::string::npos);
  const MenuUnderTest& main_menu = menus_in_table_order()[0];
  const MenuUnderTest& bet_menu = menus_in_table_order()[1];
  const MenuUnderTest& rank_menu = menus_in_table_order()[2];
  auto first = run([](ScriptedTerminal&) {});
  const std::optional<int> item = waiting_menu_item(*first, main_menu);
  ASSERT_TRUE(item);
  EXPECT_EQ(trimmed(first->row(*item, 1, 8)), m[1].str());

  // Player 1 stakes on the 4 by Coppered Bets, then Player 2 opens the Bet Action menu.
  auto player_two = run([](ScriptedTerminal& k) {
    k.enter().down().enter().down(3).enter().esc();
    k.down().enter();
  });
  EXPECT_EQ(waiting_menu_item(*player_two, bet_menu), 2) << "on Coppered Bets";
  // Player 2's Halved Bets, an Esc in the rank menu, then Normal Bets: the 4 each time.
  auto halve = run([](ScriptedTerminal& k) {
    k.enter().down().enter().down(3).enter().esc();
    k.down().enter().down().enter();
  });
  MenuUnderTest halve_menu = rank_menu;
  halve_menu.title = " Halve ";
  EXPECT_EQ(waiting_menu_item(*halve, halve_menu), 4);
  auto after_esc = run([](ScriptedTerminal& k) {
    k.enter().down().enter().down(3).enter().esc();
    k.down().enter().down().enter().down().esc().home().enter();
  });
  EXPECT_EQ(waiting_menu_item(*after_esc, rank_menu), 4);
}

TEST(HelpText, TheHelpNamesTheMenuItemsAsTheMenusShowThem) {
  const std::string help = shipped("TAVORN.HLP");
  auto t = run([](ScriptedTerminal& k) { k.enter(); });  // the Bet Action menu over the main menu
  ASSERT_TRUE(shows(*t, 0, " Bet Action "));
  for (int item = 1; item <= 13; ++item) {
    const std::string main_item = trimmed(t->row(item, 1, 8));
    if (!main_item.empty() && main_item.rfind("Player ", 0) != 0) {
      EXPECT_NE(help.find(main_item), std::string::npos) << main_item;
    }
  }
  for (int item = 1; item <= 7; ++item) {
    const std::string bet_item = trimmed(t->row(item, 11, 13));
    EXPECT_NE(help.find(bet_item), std::string::npos) << bet_item;
  }
}

// What REFUSALS says of a depleted rank and of Collect, played on a barred stake: Normal and
// Coppered Bets leave it barred, Collect finds no stake in play, Halved Bets brings it back.
TEST(HelpText, TheRefusalsTellWhatABarredStakeOnADepletedRankTakes) {
  std::string flat;
  for (const std::string& line : section(shipped("TAVORN.HLP"), "REFUSALS")) flat += line + " ";
  flat = one_spaced(flat);
  EXPECT_NE(flat.find("Normal and Coppered Bets bring no barred stake on it back (Halved Bets "
                      "does)"),
            std::string::npos)
      << flat;
  EXPECT_NE(flat.find("No such bet to collect: no stake in play on that rank (a barred stake "
                      "cannot be collected)"),
            std::string::npos)
      << flat;

  Facts facts;
  facts.dealer = Dealer{0};
  for (int rank = 1; rank <= 13; ++rank) {
    for (int i = 0; i < 4; ++i) facts.card_deck.add_end(CardDeck{Pile::main, rank});
    facts.card_cue.add_end(CardCue{rank, rank == 7 ? 4 : 0, rank == 7 ? "XX" : ""});
  }
  const Bet stake{1, 7, 5, Copper::normal, Size::full, 0};
  facts.barred_bet.add_front(stake);
  auto barred = [&] { return facts.barred_bet.first() != nullptr && facts.bet.size() == 0; };
  for (BetAction::Kind kind : {BetAction::normal, BetAction::against}) {
    auto refusal = apply_bet_action(facts, 1, BetAction::on(kind, 7));
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(std::string(*refusal).find("Denomination depleted"), std::string::npos);
    EXPECT_TRUE(barred());
  }
  auto refusal = apply_bet_action(facts, 1, BetAction::on(BetAction::collect, 7));
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(std::string(*refusal).find("No such bet to collect"), std::string::npos);
  EXPECT_TRUE(barred());
  EXPECT_FALSE(apply_bet_action(facts, 1, BetAction::on(BetAction::halve, 7)).has_value());
  ASSERT_NE(facts.bet.first(), nullptr);
  EXPECT_EQ(facts.bet.first()->size, Size::half);
  EXPECT_EQ(facts.barred_bet.first(), nullptr);
}

// The refusal of Collect on a stake without a "won" mark: the help names every way the mark goes,
// and each of them really leaves a stake that won on the last turn uncollectable.
TEST(HelpText, TheRefusalsTellEveryWayAWinningMarkGoes) {
  std::string flat;
  for (const std::string& line : section(shipped("TAVORN.HLP"), "REFUSALS")) flat += line + " ";
  flat = one_spaced(flat);
  EXPECT_NE(flat.find("No such winning bet: the stake did not win on the last turn, or the player "
                      "has touched that rank since with Normal, Coppered, Halved or Barred Bets "
                      "(even when the action was refused)"),
            std::string::npos)
      << flat;

  struct Case {
    const char* name;
    std::optional<BetAction::Kind> touch;  // what the player did on the rank after the win
    bool deck_out;                         // the main pile is empty: Normal is refused
  };
  for (const Case& c :
       {Case{"untouched", std::nullopt, false}, Case{"Normal", BetAction::normal, false},
        Case{"Coppered", BetAction::against, false}, Case{"Halved", BetAction::halve, false},
        Case{"Barred and back", BetAction::bar, false},
        Case{"Normal, refused", BetAction::normal, true}}) {
    SCOPED_TRACE(c.name);
    Facts facts;
    facts.dealer = Dealer{0};
    if (!c.deck_out)
      for (int rank = 1; rank <= 13; ++rank) facts.card_deck.add_end(CardDeck{Pile::main, rank});
    for (int rank = 1; rank <= 13; ++rank) facts.card_cue.add_end(CardCue{rank, 0, ""});
    facts.bet.add_front(Bet{1, 7, 4, Copper::normal, Size::full, 1});
    facts.ghost_bet.add_front(OutcomeMark{1, 7, Outcome::won});
    if (c.touch) {
      const auto refusal = apply_bet_action(facts, 1, BetAction::on(*c.touch, 7));
      EXPECT_EQ(refusal.has_value(), c.deck_out);
      // A barred stake comes back with Normal Bets; the mark is gone all the same.
      if (*c.touch == BetAction::bar) {
        EXPECT_FALSE(apply_bet_action(facts, 1, BetAction::on(BetAction::normal, 7)).has_value());
      }
    }
    const auto collect = apply_bet_action(facts, 1, BetAction::on(BetAction::collect, 7));
    if (!c.touch) {
      EXPECT_FALSE(collect.has_value()) << "the stake that won is collected";
    } else {
      ASSERT_TRUE(collect.has_value());
      EXPECT_NE(std::string(*collect).find("No such winning bet"), std::string::npos);
    }
  }
}

// The Bet Amts entry of THE MAIN MENU, played on a full layout: a list taller than its window
// scrolls with the keys and the wheel the help names, and another key goes on.
TEST(HelpText, TheBetAmtsEntryTellsHowATallListScrolls) {
  const auto entries = glossary(section(shipped("TAVORN.HLP"), "THE MAIN MENU"));
  ASSERT_TRUE(entries.count("Bet Amts"));
  EXPECT_NE(entries.at("Bet Amts")
                .find("a list taller than its window scrolls with Up, Down, PgUp, PgDn and "
                      "the wheel"),
            std::string::npos)
      << entries.at("Bet Amts");

  // Five players with a $2 stake on each rank: four rows a player, more than the window holds.
  auto full_layout = [](ScriptedTerminal& k) {
    for (int p = 1; p <= kPlayers; ++p) {
      k.home().down(p).enter();
      for (int r = 1; r <= 13; ++r) k.enter().home().down(r - 1).enter();
      k.esc();
    }
    k.end().up().enter();  // Bet Amts
  };
  auto top = run(full_layout);
  ASSERT_TRUE(shows(*top, 0, " Player Bets "));
  EXPECT_EQ(trimmed(top->row(1, 1, 38)), "");  // the list's empty first row
  auto down = run([&](ScriptedTerminal& k) {
    full_layout(k);
    k.down();
  });
  ASSERT_TRUE(shows(*down, 0, " Player Bets "));
  EXPECT_EQ(down->row(1, 1, 9), "Player 1:");
  auto wheel = run([&](ScriptedTerminal& k) {
    full_layout(k);
    k.pgdn().pgup().wheel_down(5, 20);
  });
  ASSERT_TRUE(shows(*wheel, 0, " Player Bets "));
  // Three rows down: Player 1's third and fourth rows, then Player 2's first.
  EXPECT_EQ(wheel->row(1, 1, 9), std::string(9, ' '));
  EXPECT_EQ(wheel->row(3, 1, 9), "Player 2:");
  auto on = run([&](ScriptedTerminal& k) {
    full_layout(k);
    k.down().key('x');
  });
  EXPECT_TRUE(shows(*on, 0, " Barred Bets "));
}

}  // namespace
}  // namespace tavorn
