// Benchmarks of the table's hot paths: settling a full layout, a whole deck dealt and settled, a
// menu highlight move with the screen composed and compared, the bet grid's symbols, the
// expansions of the terminal's strings with parameters, and keystrokes through the whole program
// with a scripted terminal.
//
// Every allocation in the process is counted, so a benchmark can report allocations per
// operation next to its time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kept_table.h"
#include "app/run_table.h"
#include "betting/bet_action.h"
#include "betting/settle.h"
#include "betting/take_back.h"
#include "deck/deck.h"
#include "display/bet_grid.h"
#include "display/bet_symbol.h"
#include "display/cue_window.h"
#include "menu/menu.h"
#include "menu/menu_windows.h"
#include "table/console.h"
#include "table/facts.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_caps.h"
#include "tests/support/scripted_terminal.h"
#include "text/text_file.h"
#include "text/text_viewer.h"
#include "turn/deal.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Out of line, so that the compiler does not pair an inlined free with a new of its own.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tavorn {
namespace {

constexpr int kRanks = 13;

// Every player staked on every rank, the stakes as varied as play makes them: plain and
// coppered, full and half, up to three parleys; the money comes out of the players' winnings.
void fill_layout(Facts& facts) {
  if (!facts.dealer) facts.dealer = Dealer{0};
  for (int p = 1; p <= kPlayers; ++p) {
    for (int r = 1; r <= kRanks; ++r) {
      const int parleys = (p + r) % 4;
      Bet bet{p,
              r,
              (2 * p) << parleys,
              (r % 3 == 0) ? Copper::coppered : Copper::normal,
              (r % 5 == 0) ? Size::half : Size::full,
              parleys};
      add_to_winnings(facts, p, -bet.amount);
      facts.bet.add_front(bet);
    }
  }
}

// A terminal that stands in for the real one without ncurses: each show compares the table's
// area with what it showed last, cell by cell, as the real terminal does before it draws.
class DiffTerminal : public Terminal {
 public:
  void show(const Screen& screen, int, int) override {
    long changed = 0;
    for (int r = 0; r < kTableRows; ++r)
      for (int c = 0; c < kTableCols; ++c)
        if (!(shown_[r][c] == screen[r][c])) {
          shown_[r][c] = screen[r][c];
          ++changed;
        }
    changed_ += changed;
  }
  PcKey read_key() override { throw InputEnded{}; }
  void bell() override {}
  long changed() const { return changed_; }

 protected:
  Screen shown_{};
  long changed_ = 0;
};

// A whole table as the program has it after start-up: the four fixed windows, a shuffled deck
// with the soda turned up, the bet grid and the cue sheet drawn.
struct BenchTable {
  explicit BenchTable(Terminal& terminal) : console(terminal) {}

  // The shuffle waits for a key; the terminal must have one for it.
  void start_up() {
    facts.dealer = Dealer{0};
    open_table_windows(console);
    new_deck(table);
    show_bets(table, BetView::grid);
    show_table_layout(table);
  }

  MersenneSource random{20261223};
  Console console;
  Facts facts;
  Table table{console, facts, random};
};

// settle_turn on a full layout: 65 stakes, ten of them on the turn's two ranks. The copy of the
// layout each turn starts from is timed too; BM_CopyLayout gives its share.
void BM_SettleTurnFullLayout(benchmark::State& state) {
  Facts layout;
  fill_layout(layout);
  long settled = 0;
  for (auto _ : state) {
    Facts facts = layout;
    settle_turn(facts, 4, 9);
    benchmark::DoNotOptimize(facts);
    ++settled;
  }
  state.SetItemsProcessed(settled);
}
BENCHMARK(BM_SettleTurnFullLayout);

void BM_CopyLayout(benchmark::State& state) {
  Facts layout;
  fill_layout(layout);
  for (auto _ : state) {
    Facts facts = layout;
    benchmark::DoNotOptimize(facts);
  }
}
BENCHMARK(BM_CopyLayout);

// A whole deck dealt and settled on a full layout: 25 turns, each drawing two cards, marking the
// cue sheet, redrawing the cue sheet window, settling every stake and redrawing the bet grid.
void BM_DealWholeDeck(benchmark::State& state) {
  long turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedTerminal terminal;
    terminal.enter();  // the wait after shuffling
    BenchTable t(terminal);
    t.start_up();
    fill_layout(t.facts);
    state.ResumeTiming();
    while (pile_has_card(t.facts, Pile::main)) {
      deal_turn(t.table);
      ++turns;
    }
    benchmark::DoNotOptimize(t.facts);
  }
  state.SetItemsProcessed(turns);
  state.SetLabel("items = turns");
}
BENCHMARK(BM_DealWholeDeck)->Unit(benchmark::kMicrosecond);

// The table after start-up with the main menu's window open over it, as a pass of the main loop
// draws it.
void open_main_menu(BenchTable& t) {
  t.start_up();
  t.console.open_window(kFirstMenuWindow, menu_attribute(ColourRole::normal),
                        menu_attribute(ColourRole::border), " Menu ", 0, 0, 15, 10);
  write_menu_items(t.console, 0, 8, main_menu_items());
}

// Down for as long as the benchmark runs, then Enter to end the menu.
class MenuKeys : public DiffTerminal {
 public:
  PcKey read_key() override {
    if (state_ != nullptr && state_->KeepRunning()) return PcKey{0, 80};
    state_ = nullptr;
    return PcKey{13, 0};
  }
  benchmark::State* state_ = nullptr;
};

// One highlight move in the main menu over the whole table: the key decoded, two rows repainted,
// the screen composed from its windows and compared with the one shown before.
void BM_MenuHighlightMove(benchmark::State& state) {
  MenuKeys terminal;
  BenchTable t(terminal);
  t.start_up();  // the shuffle's wait is answered by the Enter that ends every menu
  fill_layout(t.facts);
  show_bets(t.table, BetView::grid);
  terminal.state_ = &state;
  const long before_changed = terminal.changed();
  const long before_allocs = allocations.load();
  show_menu(t.table, MenuName::main, 0, 0, " Menu ", kLeftRightExits, main_menu_items());
  const long allocs = allocations.load() - before_allocs;
  const long changed = terminal.changed() - before_changed;
  close_menu_window(t.table);
  const double keys = static_cast<double>(state.iterations());
  state.counters["allocs/key"] = allocs / keys;
  state.counters["cells/key"] = changed / keys;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuHighlightMove);

// A full layout on a fresh deck, kept in a temporary directory of its own that goes with it.
struct KeptLayout {
  std::filesystem::path dir;
  TableKeeper keeper;
  Facts facts;
  MersenneSource random{20261223};
  KeptLayout() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavorn-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    facts.dealer = Dealer{0};
    for (int i = 0; i < 52; ++i) facts.card_deck.add_end(CardDeck{Pile::main, 1 + i % 13});
    for (int r = 1; r <= kRanks; ++r) facts.card_cue.add_end(CardCue{r, 0, ""});
    fill_layout(facts);
  }
  ~KeptLayout() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  KeptLayout(const KeptLayout&) = delete;
  KeptLayout& operator=(const KeptLayout&) = delete;
  // Opens the keeper on the table as it stands, which saves it once.
  void keep() {
    std::optional<RandomState> kept;
    std::string refusal;
    keeper.open((dir / "tavorn").string(), true, facts, kept, refusal);
    keeper.use_random(&random);
    keeper.action_done(facts);
  }
};

// One saved action: a full layout, the deck and the cue sheet written as one transaction, synced
// to the disk of the temporary directory, with one stake changed since the save before. Run one
// action a repetition, so that the median and the worst are those of single saves.
void BM_SaveAction(benchmark::State& state) {
  struct Kept : KeptLayout {
    int action = 0;
    Kept() { keep(); }
  };
  static Kept kept;
  for (auto _ : state) {
    // A stake coppered and back again: a change to save each time.
    Bet bet = *kept.facts.bet.first();
    kept.facts.bet.remove_first_equal(bet);
    bet.copper = bet.copper == Copper::normal ? Copper::coppered : Copper::normal;
    kept.facts.bet.add_front(bet);
    kept.keeper.action_done(kept.facts);
  }
  if (!kept.keeper.keeping()) state.SkipWithError("the table could not be saved");
}
BENCHMARK(BM_SaveAction)
    ->Iterations(1)
    ->Repetitions(301)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) {
                          return *std::max_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMicrosecond);

// One saved bet action with bet actions kept to take back: on a full layout with Arg() of them kept
// since the Deal, a stake coppered and kept, then taken back, in turn: each a save of one.
void BM_SaveActionKept(benchmark::State& state) {
  struct Kept : KeptLayout {
    explicit Kept(int kept_before) {
      for (int i = 0; i < kept_before; ++i) copper_one();
      keep();
    }
    void copper_one() {
      const Bet bet = *facts.bet.first();
      do_bet_action_facts(bet.player,
                          bet.copper == Copper::normal ? BetAction::against : BetAction::normal,
                          bet.rank);
    }
    void do_bet_action_facts(int player, BetAction::Kind kind, int rank) {
      BetFacts before = copy_bet_facts(facts);
      apply_bet_action(facts, player, BetAction::on(kind, rank));
      keep_for_take_back(facts, player, kind == BetAction::normal ? Move::normal : Move::copper,
                         rank, std::move(before));
    }
  };
  // One table for each count, kept over the repetitions, so that each measures a single save.
  static std::map<std::int64_t, std::unique_ptr<Kept>> tables;
  std::unique_ptr<Kept>& kept = tables[state.range(0)];
  if (!kept) kept = std::make_unique<Kept>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (kept->facts.take_back.size() > static_cast<std::size_t>(state.range(0)))
      take_back_last(kept->facts);
    else
      kept->copper_one();
    kept->keeper.action_done(kept->facts);
  }
  if (!kept->keeper.keeping()) state.SkipWithError("the table could not be saved");
}
BENCHMARK(BM_SaveActionKept)
    ->Arg(0)
    ->Arg(20)
    ->Arg(90)
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The terminfo description the writer's benchmarks write for; nothing, and the benchmark skipped,
// where the machine has none.
std::optional<TerminalCaps> xterm_caps(benchmark::State& state) {
  std::optional<TerminalCaps> caps = read_terminfo("xterm-256color");
  if (!caps) state.SkipWithError("no terminfo description of xterm-256color");
  return caps;
}

// The real terminal's writer on one highlight move of the main menu: the two frames of a move
// back and forth, each turned into the bytes for an xterm.
void BM_WriterHighlightMove(benchmark::State& state) {
  const std::optional<TerminalCaps> caps = xterm_caps(state);
  if (!caps) return;
  ScriptedTerminal terminal;
  terminal.enter();
  BenchTable t(terminal);
  open_main_menu(t);
  std::array<Screen, 2> frames;
  for (int i = 0; i < 2; ++i) {
    t.console.paint_field(1 + i, 0, 8, menu_attribute(ColourRole::select));
    t.console.paint_field(2 - i, 0, 8, 15);
    frames[static_cast<std::size_t>(i)] = t.console.compose();
  }
  ScreenWriter writer(*caps, true, ColourMode::sixteen);
  writer.frame(frames[1], 2, 1, 25, 80);
  long bytes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string out = writer.frame(frames[next], static_cast<int>(next) + 1, 1, 25, 80);
    bytes += static_cast<long>(out.size());
    next ^= 1;
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / state.iterations();
}
BENCHMARK(BM_WriterHighlightMove);

// The expansions of strings with parameters a start makes before its first frame, for an xterm
// with 256 colours: the sixteen foreground and eight background colours, and cursor moves.
void BM_ExpandCapabilities(benchmark::State& state) {
  const std::optional<TerminalCaps> caps = xterm_caps(state);
  if (!caps) return;
  constexpr int kExpansions = 16 + 8 + 25 + 2 * 9;
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int n = 0; n < 16; ++n) bytes += expand_capability(caps->setaf, n).size();
    for (int n = 0; n < 8; ++n) bytes += expand_capability(caps->setab, n).size();
    for (int r = 0; r < 25; ++r) bytes += expand_capability(caps->cup, r, 3 * r).size();
    for (int n = 1; n < 10; ++n) {
      bytes += expand_capability(caps->hpa, n).size() + expand_capability(caps->cuf, n).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kExpansions);
  state.SetLabel("items = expansions");
}
BENCHMARK(BM_ExpandCapabilities);

// The real terminal's writer on the frames of Deals: a whole deck dealt on a full layout with
// the main menu open, each turn's frame turned into the bytes for an xterm after the one before.
void BM_WriterDeal(benchmark::State& state) {
  const std::optional<TerminalCaps> caps = xterm_caps(state);
  if (!caps) return;
  ScriptedTerminal terminal;
  terminal.enter();
  BenchTable t(terminal);
  open_main_menu(t);
  fill_layout(t.facts);
  show_bets(t.table, BetView::grid);
  std::vector<Screen> frames{t.console.compose()};
  while (pile_has_card(t.facts, Pile::main)) {
    deal_turn(t.table);
    frames.push_back(t.console.compose());
  }
  ScreenWriter writer(*caps, true, ColourMode::sixteen);
  writer.frame(frames[0], 1, 1, 25, 80);
  long bytes = 0;
  std::size_t next = 1;
  for (auto _ : state) {
    const std::string out = writer.frame(frames[next], 1, 1, 25, 80);
    bytes += static_cast<long>(out.size());
    if (++next == frames.size()) {
      state.PauseTiming();
      next = 1;
      writer.frame(frames[0], 1, 1, 25, 80);
      state.ResumeTiming();
    }
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / state.iterations();
}
BENCHMARK(BM_WriterDeal);

// A help text of about 60 MB in a directory of its own, made once: lines of 72 characters.
const std::string& large_help_path() {
  static const std::string path = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tavorn-bench-help-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "TAVORN.HLP").string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    const std::string line = std::string(71, 'x') + "\n";
    for (int i = 0; i < 60'000'000 / 72; ++i) std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(large_help_path()).parent_path(), ignored);
    });
    return file;
  }();
  return path;
}

// The help viewer on a 60 MB file: opened and its first page laid out (Arg 0), or opened and
// scrolled to its end with End (Arg 1), then left with Esc. The file is read as it is shown.
void BM_ViewLargeHelp(benchmark::State& state) {
  const std::string& path = large_help_path();
  const bool to_end = state.range(0) != 0;
  for (auto _ : state) {
    ScriptedTerminal terminal;
    if (to_end) terminal.scan(pc::kEnd);
    terminal.esc();
    BenchTable t(terminal);
    t.console.open_window(15, 15, 15, " Faro Help File ", 0, 0, 15, 40);
    std::optional<TextFile> file = open_text_file(path, {});
    if (!file) {
      state.SkipWithError("the large help file cannot be opened");
      return;
    }
    view_text(t.console, *file);
    benchmark::DoNotOptimize(terminal.last_frame());
  }
}
BENCHMARK(BM_ViewLargeHelp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The screen composed from the table's windows with the main menu open, alone.
void BM_Compose(benchmark::State& state) {
  ScriptedTerminal terminal;
  terminal.enter();
  BenchTable t(terminal);
  open_main_menu(t);
  for (auto _ : state) {
    Screen screen = t.console.compose();
    benchmark::DoNotOptimize(screen);
  }
}
BENCHMARK(BM_Compose);

// bet_symbol for the whole grid: five players by thirteen ranks, on a layout after a turn, so
// that stakes, parleys, halves and outcome marks all show.
void BM_BetSymbolGrid(benchmark::State& state) {
  Facts facts;
  fill_layout(facts);
  settle_turn(facts, 4, 9);
  long symbols = 0;
  for (auto _ : state) {
    for (int p = 1; p <= kPlayers; ++p)
      for (int r = 1; r <= kRanks; ++r) {
        std::string s = bet_symbol(facts, p, r);
        benchmark::DoNotOptimize(s);
        ++symbols;
      }
  }
  state.SetItemsProcessed(symbols);
  state.SetLabel("items = symbols");
}
BENCHMARK(BM_BetSymbolGrid);

// A session's keys: leave the welcome window, then for each turn of one deck run the highlight
// twice round the main menu, let one player place a stake, and deal; then quit.
ScriptedTerminal session_script(int moves_per_turn) {
  ScriptedTerminal s;
  s.enter();
  for (int turn = 0; turn < 24; ++turn) {
    s.down(moves_per_turn);
    const int player = turn % kPlayers + 1;
    s.home().down(player).enter();  // Player n: the Bet Action menu
    s.enter();                      // Normal Bets: the rank picker
    s.down(turn % 3 + 1).enter();   // a rank: the stake is placed
    s.esc();                        // done betting
    s.home().enter();               // Deal
  }
  s.esc().key('y');
  return s;
}

// Keystrokes per second through the whole program: run_table from start-up to quitting, fed by
// the scripted terminal, with no terminal drawing at all.
void BM_RunTableKeystrokes(benchmark::State& state) {
  const ScriptedTerminal script = session_script(static_cast<int>(state.range(0)));
  long keys = 0;
  long allocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedTerminal terminal = script;
    MersenneSource random{20261223};
    Console console(terminal);
    Facts facts;
    Table table{console, facts, random};
    const long before = allocations.load();
    state.ResumeTiming();
    try {
      run_table(table);
    } catch (const InputEnded&) {
      state.SkipWithError("the session's keys ran out before it quit");
      return;
    }
    state.PauseTiming();
    allocs += allocations.load() - before;
    if (terminal.keys_left() != 0) {
      state.SkipWithError("the table quit before the session's keys were used up");
      return;
    }
    keys += static_cast<long>(terminal.keys_read());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(keys);
  state.counters["allocs/key"] = static_cast<double>(allocs) / static_cast<double>(keys);
  state.SetLabel("items = keystrokes");
}
BENCHMARK(BM_RunTableKeystrokes)->Arg(0)->Arg(26)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavorn

BENCHMARK_MAIN();
