// The kept table after a year of play costs what it costs after a day: a resumed start-up (the
// table read and checked before its first frame), one saved action with its turn, and --stats,
// each on a table whose history holds 100 and 100,000 turns of a full layout (65 stakes settled
// a turn). The history is built once per size through the store itself, on a memory file system
// where there is one (nothing to sync there), and then copied to the temporary directory, where
// the measures run; `bytes_per_turn` is the database's growth per turn of history.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/kept_table.h"
#include "store/store.h"
#include "table/facts.h"
#include "table/random_source.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

constexpr int kRanks = 13;

// A table in play with every player on every rank.
Facts full_layout() {
  Facts facts;
  facts.dealer = Dealer{0};
  for (int i = 0; i < 52; ++i) facts.card_deck.add_end(CardDeck{Pile::main, 1 + i % 13});
  for (int r = 1; r <= kRanks; ++r) facts.card_cue.add_end(CardCue{r, 0, ""});
  for (int p = 1; p <= kPlayers; ++p) {
    for (int r = 1; r <= kRanks; ++r) {
      const Bet bet{p, r, 2 * p + r, Copper::normal, Size::full, 0};
      add_to_winnings(facts, p, -bet.amount);
      facts.bet.add_front(bet);
    }
  }
  return facts;
}

// A turn with all 65 stakes settled and every player's winnings after it.
TurnRecord full_turn(int n) {
  TurnRecord t;
  t.number = 1 + n % 25;
  t.winner = 1 + n % 13;
  t.loser = 1 + (n * 7 + 3) % 13;
  for (int p = 1; p <= kPlayers; ++p) {
    for (int r = 1; r <= kRanks; ++r)
      t.outcomes.push_back(OutcomeMark{p, r, static_cast<Outcome>((p + r + n) % 3)});
    t.winnings.push_back(Winnings{p, static_cast<Money>((n * 37 + p * 1000) % 20000 - 10000)});
  }
  t.bank = static_cast<Money>((n * 53) % 40000 - 20000);
  return t;
}

// A dollar from a player to the bank or back, as a turn moves money: the books still balance.
void settle_one(Facts& facts, int n) {
  const Money d = n % 2 ? 1 : -1;
  add_to_bank(facts, d);
  add_to_winnings(facts, 1 + n % kPlayers, -d);
}

fs::path scratch(const fs::path& under) {
  std::string pattern = (under / "tavorn-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

// The state directory of a kept table with `turns` turns in its history, made once.
struct History {
  fs::path dir;  // the state directory, in the temporary directory
  double bytes_per_turn = 0;
};

const History& history_of(int turns) {
  static std::map<int, History> made;
  if (auto it = made.find(turns); it != made.end()) return it->second;
  const fs::path memory = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path build = scratch(memory);
  const std::string path = (build / "table.db").string();
  std::uintmax_t empty_size = 0;
  {
    Store::Opened how = Store::Opened::failed;
    std::string why;
    std::unique_ptr<Store> store = Store::open(path, false, how, why);
    const Facts facts = full_layout();
    if (store) store->save(facts, RandomState{1851, 1}, nullptr, why);
    store.reset();
    empty_size = fs::file_size(path);
    store = Store::open(path, false, how, why);
    Facts loaded;
    RandomState random;
    bool has_table = false;
    if (store) store->load(loaded, random, has_table, why);
    for (int n = 0; store && n < turns; ++n) {
      const TurnRecord turn = full_turn(n);
      settle_one(loaded, n);
      store->save(loaded, RandomState{1851, static_cast<std::uint64_t>(n + 2)}, &turn, why);
    }
  }
  History h;
  h.dir = scratch(fs::temp_directory_path()) / "tavorn";
  fs::create_directories(h.dir);
  fs::permissions(h.dir, fs::perms::owner_all);
  fs::copy_file(path, h.dir / "table.db");
  h.bytes_per_turn =
      static_cast<double>(fs::file_size(path) - empty_size) / static_cast<double>(turns);
  std::error_code ignored;
  fs::remove_all(build, ignored);
  static struct Cleanup {
    std::map<int, History>* made;
    ~Cleanup() {
      std::error_code ignored;
      for (const auto& [n, h] : *made) fs::remove_all(h.dir.parent_path(), ignored);
    }
  } cleanup{&made};
  return made.emplace(turns, h).first->second;
}

// What a start does before its first frame: the lock, the files looked over, the table read
// and checked.
void BM_ResumedStartUp(benchmark::State& state) {
  const History& h = history_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TableKeeper keeper;
    Facts facts;
    std::optional<RandomState> random;
    std::string refusal;
    keeper.open(h.dir.string(), false, facts, random, refusal);
    if (!keeper.resumed()) state.SkipWithError("the table was not resumed");
    benchmark::DoNotOptimize(facts);
  }
  state.counters["bytes_per_turn"] = h.bytes_per_turn;
}
BENCHMARK(BM_ResumedStartUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One Deal saved with its turn, synced, on the table with that history; the median of single
// saves.
void BM_SavedTurn(benchmark::State& state) {
  const History& h = history_of(static_cast<int>(state.range(0)));
  Store::Opened how = Store::Opened::failed;
  std::string why;
  std::unique_ptr<Store> store = Store::open((h.dir / "table.db").string(), false, how, why);
  Facts facts;
  RandomState random;
  bool has_table = false;
  if (!store || store->load(facts, random, has_table, why) != Store::Opened::ok || !has_table) {
    state.SkipWithError(why.c_str());
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const TurnRecord turn = full_turn(n);
    settle_one(facts, n);
    random.draws += 1;
    ++n;
    if (!store->save(facts, random, &turn, why)) state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_SavedTurn)
    ->Arg(100)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// What --stats does: the table read as a start would read it, and the history's summary.
void BM_Stats(benchmark::State& state) {
  const History& h = history_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Store::Opened how = Store::Opened::failed;
    std::string why;
    std::unique_ptr<Store> store = Store::open((h.dir / "table.db").string(), true, how, why);
    Facts facts;
    RandomState random;
    bool has_table = false;
    if (!store || store->load(facts, random, has_table, why) != Store::Opened::ok) {
      state.SkipWithError(why.c_str());
      break;
    }
    std::optional<TableHistory> summary = store->history(why);
    if (!summary || summary->turns < state.range(0)) state.SkipWithError("no summary");
    benchmark::DoNotOptimize(summary);
  }
}
BENCHMARK(BM_Stats)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavorn
