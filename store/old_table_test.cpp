#include "store/old_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "store/fact_rows.h"
#include "store/store.h"
#include "tests/support/file_limit.h"
#include "tests/support/old_table_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/table_states.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A table played to the middle of its second deal: ten turns of this deal dealt, stakes down,
// winnings won and lost, the bank moved; with `take_back`, bet actions since the last Deal kept.
Facts played_table(bool take_back) {
  Facts f = fresh_table();
  deal_ten_turns(f);
  f.ghost_bet.add_front(OutcomeMark{2, 5, Outcome::won});
  f.ghost_bet.add_front(OutcomeMark{4, 9, Outcome::lost});
  add_to_winnings(f, 4, -60);
  add_to_winnings(f, 2, 45);
  add_to_bank(f, 15);
  f.player_bet_unit.add_end(PlayerBetUnit{2, 5});
  stake(f, Bet{2, 5, 10, Copper::normal, Size::full, 1});
  stake(f, Bet{4, 12, 5, Copper::coppered, Size::half, 0}, true);
  if (take_back) {
    TakeBack kept{1, Move::normal, 7, copy_bet_facts(f)};
    stake(f, Bet{1, 7, 2, Copper::normal, Size::full, 0});
    f.take_back.push_back(kept);
    kept = TakeBack{2, Move::unit, 25, copy_bet_facts(f)};
    set_player_bet_unit(f, 2, 25);
    f.take_back.push_back(kept);
  }
  return f;
}

// Two tables: the first of two turns, then the kept one, two turns of an earlier deal and the
// ten of the deal in play, over two sessions.
OldFile played_file(int version, bool in_log) {
  OldFile f;
  f.version = version;
  f.facts = played_table(version >= 2);
  f.random = RandomState{20261226, 417};
  f.table_no = 2;
  f.session_tables = {1, 2, 2};
  auto turn = [](std::int64_t table, std::int64_t session, int winner, int loser, Money bank,
                 std::vector<OutcomeMark> outcomes, std::vector<Winnings> winnings) {
    return OldTurn{table, session, TurnRecord{0, winner, loser, outcomes, winnings, bank}};
  };
  f.turns = {turn(1, 1, 3, 4, 5, {{1, 3, Outcome::lost}}, {{1, -5}}),
             turn(1, 1, 6, 7, 5, {}, {{1, -5}})};
  Money bank = 0;
  for (int i = 0; i < 12; ++i) {
    const int winner = i % 13 + 1;
    const int loser = (i + 5) % 13 + 1;
    bank += i % 3 == 0 ? 5 : -2;
    f.turns.push_back(turn(2, i < 6 ? 2 : 3, winner, loser, bank,
                           {{2, winner, Outcome::lost}, {4, loser, Outcome::won}},
                           {{2, 45 - 3 * i}, {4, -60 + 4 * i}}));
  }
  f.last_save_in_log = in_log;
  return f;
}

struct Converted {
  std::unique_ptr<Store> store;
  Store::Opened how = Store::Opened::failed;
  std::string why;
};

Converted open_table(const fs::path& path, bool read_only = false) {
  Converted c;
  c.store = Store::open(path.string(), read_only, c.how, c.why);
  return c;
}

struct ConversionCase {
  const char* name;
  int version;
  bool in_log;  // the older tavorn's last save is in its log alone
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, ResumesEveryFactAndTheHistoryAndKeepsTheOldFileByteForByte) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "table.db";
  const OldFile old = played_file(GetParam().version, GetParam().in_log);
  ASSERT_TRUE(write_old_file(path.string(), old));
  const std::string old_bytes = read_file(path);
  const bool old_log = fs::exists(dir.path() / "table.db-wal");
  ASSERT_EQ(old_log, GetParam().in_log);
  const std::string old_log_bytes = read_file(dir.path() / "table.db-wal");

  const std::string kept_as = "table.v" + std::to_string(GetParam().version) + ".db";
  {
    // A reader (--stats) leaves it as it is, and says why it cannot read it.
    const std::vector<std::string> names = names_in(dir.path());
    Converted reader = open_table(path, true);
    EXPECT_FALSE(reader.store);
    EXPECT_EQ(reader.why, "it was kept by an older tavorn (schema version " +
                              std::to_string(GetParam().version) + ")");
    EXPECT_EQ(names_in(dir.path()), names);
    EXPECT_TRUE(read_file(path) == old_bytes);
  }
  {
    Converted c = open_table(path);
    ASSERT_TRUE(c.store) << c.why;
    EXPECT_EQ(c.store->converted_aside(), (dir.path() / kept_as).string());
    EXPECT_EQ(c.store->converted_version(), GetParam().version);
    Facts facts;
    RandomState random;
    bool has_table = false;
    std::string why;
    ASSERT_EQ(c.store->load(facts, random, has_table, why), Store::Opened::ok) << why;
    ASSERT_TRUE(has_table);
    EXPECT_EQ(rows_of(facts), rows_of(old.facts));
    EXPECT_EQ(facts.ledger, old.facts.ledger);
    EXPECT_EQ(facts.take_back, old.facts.take_back);
    EXPECT_EQ(random, old.random);

    // The history of the kept table, as --stats sums it up: its two sessions and twelve turns,
    // each player's best and worst after a turn, the bank's highest and lowest.
    const std::optional<TableHistory> h = c.store->history(why);
    ASSERT_TRUE(h) << why;
    EXPECT_EQ(h->tables, 2);
    EXPECT_EQ(h->sessions, 2);
    EXPECT_EQ(h->turns, 12);
    std::map<int, std::pair<Money, Money>> records;  // best, worst
    Money high = 0, low = 0;
    for (const OldTurn& t : old.turns) {
      if (t.table_no != 2) continue;
      high = std::max(high, t.turn.bank);
      low = std::min(low, t.turn.bank);
      for (const Winnings& w : t.turn.winnings) {
        auto [it, fresh] = records.try_emplace(w.player, w.amount, w.amount);
        it->second = {std::max(it->second.first, w.amount), std::min(it->second.second, w.amount)};
      }
    }
    ASSERT_EQ(h->players.size(), old.facts.winnings.size());
    for (const TableHistory::Player& p : h->players) {
      EXPECT_EQ(p.now, winnings_of(old.facts, p.player));
      const auto record = records.find(p.player);
      const Money best = record != records.end() ? record->second.first : p.now;
      const Money worst = record != records.end() ? record->second.second : p.now;
      EXPECT_EQ(p.best, std::max(best, p.now)) << p.player;
      EXPECT_EQ(p.worst, std::min(worst, p.now)) << p.player;
    }
    EXPECT_EQ(h->bank_high, std::max(high, old.facts.dealer->bank));
    EXPECT_EQ(h->bank_low, low);

    // Turn by turn: the deal in play's ten numbered 1 to 10, the two before them a deal of their
    // own; cards, bank, every stake's outcome and the winnings as they were.
    const std::optional<std::vector<TurnEntry>> turns = c.store->turns(100, why);
    ASSERT_TRUE(turns) << why;
    ASSERT_EQ(turns->size(), 12u);
    Money bank_before = 0;
    for (std::size_t i = 0; i < 12; ++i) {
      const TurnRecord& want = old.turns[i + 2].turn;
      const TurnEntry& got = (*turns)[i];
      EXPECT_EQ(got.turn.number, i < 2 ? static_cast<int>(i) + 1 : static_cast<int>(i) - 1) << i;
      EXPECT_EQ(got.turn.winner, want.winner) << i;
      EXPECT_EQ(got.turn.loser, want.loser) << i;
      EXPECT_EQ(got.turn.bank, want.bank) << i;
      EXPECT_EQ(got.turn.outcomes, want.outcomes) << i;
      EXPECT_EQ(got.turn.winnings, want.winnings) << i;
      EXPECT_EQ(got.bank_change, want.bank - bank_before) << i;
      bank_before = want.bank;
    }

    // It plays on: a save goes through and comes back.
    Facts next = facts;
    add_to_winnings(next, 1, 3);
    add_to_bank(next, -3);
    ASSERT_TRUE(
        c.store->save(next, RandomState{old.random.seed, old.random.draws + 2}, nullptr, why))
        << why;
  }
  // The old file, and its log, kept aside as they were; nothing else left beside them.
  EXPECT_TRUE(read_file(dir.path() / kept_as) == old_bytes);
  if (old_log) {
    EXPECT_TRUE(read_file(dir.path() / (kept_as + "-wal")) == old_log_bytes);
  }
  for (const std::string& name : names_in(dir.path()))
    EXPECT_TRUE(name == "table.db" || name.rfind(kept_as, 0) == 0) << name;
  Converted again = open_table(path);
  ASSERT_TRUE(again.store) << again.why;
  EXPECT_EQ(again.store->converted_aside(), "");
  Facts facts;
  RandomState random;
  bool has_table = false;
  std::string why;
  ASSERT_EQ(again.store->load(facts, random, has_table, why), Store::Opened::ok) << why;
  EXPECT_EQ(winnings_of(facts, 1), winnings_of(old.facts, 1) + 3);
  EXPECT_EQ(random.draws, old.random.draws + 2);
  const std::optional<TableHistory> h = again.store->history(why);
  ASSERT_TRUE(h) << why;
  EXPECT_EQ(h->sessions, 3);  // the run that converted it is one more
}

INSTANTIATE_TEST_SUITE_P(Versions, Conversion,
                         ::testing::Values(ConversionCase{"version1", 1, false},
                                           ConversionCase{"version1_saved_in_its_log", 1, true},
                                           ConversionCase{"version2", 2, false},
                                           ConversionCase{"version2_saved_in_its_log", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OldDamageCase {
  const char* name;
  int version;
  const char* sql;   // what changes the file after it was written
  const char* said;  // what the reason says
};

const OldDamageCase kOldDamage[] = {
    {"random_source_out_of_range", 1, "UPDATE kept SET draws = 9000000000000000000",
     "its random source is out of range"},
    {"no_dealer", 1, "DELETE FROM fact WHERE kind = 4", "does not hold together"},
    {"a_card_out_of_range", 1, "UPDATE fact SET b = 14 WHERE kind = 5", "a fact out of range"},
    {"a_card_missing", 1,
     "DELETE FROM fact WHERE kind = 5 AND pos = (SELECT max(pos) FROM fact WHERE kind = 5)",
     "does not hold together"},
    {"a_fact_of_no_kind", 1, "UPDATE fact SET kind = 40 WHERE kind = 10", "a fact of no kind"},
    {"not_whole", 1, "UPDATE kept SET seed = 'seed'", "its table is not whole"},
    {"a_bet_action_out_of_range", 2, "UPDATE take_back SET a = 9 WHERE pos = 0",
     "a bet action kept is out of range"},
    {"a_turn_out_of_range", 1, "UPDATE turn SET winner = 14 WHERE id = 3",
     "a turn of its history is out of range"},
    {"no_table_in_it", 1, "DELETE FROM kept", "it holds no table"},
};

class OldDamage : public ::testing::TestWithParam<OldDamageCase> {};

TEST_P(OldDamage, IsNeverConvertedNorWritten) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "table.db";
  ASSERT_TRUE(write_old_file(path.string(), played_file(GetParam().version, false)));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  const std::string bytes = read_file(path);
  const std::vector<std::string> names = names_in(dir.path());
  for (bool read_only : {true, false}) {
    Converted c = open_table(path, read_only);
    EXPECT_FALSE(c.store);
    EXPECT_EQ(c.how, Store::Opened::unusable);
    const std::string older = "it was kept by an older tavorn (schema version " +
                              std::to_string(GetParam().version) + ")";
    EXPECT_EQ(c.why.rfind(older, 0), 0u) << c.why;
    if (!read_only) {
      EXPECT_NE(c.why.find(GetParam().said), std::string::npos) << c.why;
    }
    EXPECT_TRUE(read_file(path) == bytes);
    EXPECT_EQ(names_in(dir.path()), names);
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, OldDamage, ::testing::ValuesIn(kOldDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// What a conversion cut off leaves, at each of its steps; the next start converts the old file
// again, or keeps the new table, and nothing is lost.
struct CutOffCase {
  const char* name;
  bool in_log;
  std::function<void(const fs::path& dir)> leave;  // what the cut-off conversion left
  const char* kept_as;                             // where the next start keeps the old file
};

const CutOffCase kCutOff[] = {
    {"while_the_new_table_was_made", true,
     [](const fs::path& dir) {
       std::ofstream(dir / "table.db-new", std::ios::binary) << "SQLite format 3";
       std::ofstream(dir / "table.db-new-wal", std::ios::binary) << "half a log";
     },
     "table.v1.db"},
    {"with_the_old_file_kept_aside", true,
     [](const fs::path& dir) {
       fs::create_hard_link(dir / "table.db", dir / "table.v1.db");
       fs::create_hard_link(dir / "table.db-wal", dir / "table.v1.db-wal");
     },
     "table.v1-2.db"},
};

class CutOffConversion : public ::testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffConversion, IsDoneAgainFromTheOldFile) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "table.db";
  const OldFile old = played_file(1, GetParam().in_log);
  ASSERT_TRUE(write_old_file(path.string(), old));
  const std::string bytes = read_file(path);
  GetParam().leave(dir.path());
  Converted c = open_table(path);
  ASSERT_TRUE(c.store) << c.why;
  EXPECT_EQ(c.store->converted_aside(), (dir.path() / GetParam().kept_as).string());
  Facts facts;
  RandomState random;
  bool has_table = false;
  std::string why;
  ASSERT_EQ(c.store->load(facts, random, has_table, why), Store::Opened::ok) << why;
  EXPECT_EQ(rows_of(facts), rows_of(old.facts));
  EXPECT_TRUE(read_file(dir.path() / GetParam().kept_as) == bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "table.db-new"));
  EXPECT_FALSE(fs::exists(dir.path() / "table.db-new-wal"));
}

INSTANTIATE_TEST_SUITE_P(Steps, CutOffConversion, ::testing::ValuesIn(kCutOff),
                         [](const auto& info) { return std::string(info.param.name); });

// Cut off once the new table is in place, before the old file's log beside it is gone: the log
// is the old file's (kept aside with it), and is never read into the new table.
TEST(CutOffConversion, TheOldLogLeftBesideTheNewTableIsNotReadIntoIt) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "table.db";
  const OldFile old = played_file(1, true);
  ASSERT_TRUE(write_old_file(path.string(), old));
  {
    Converted c = open_table(path);
    ASSERT_TRUE(c.store) << c.why;
  }
  fs::copy_file(dir.path() / "table.v1.db-wal", dir.path() / "table.db-wal");
  const std::string stray = read_file(dir.path() / "table.db-wal");
  for (bool read_only : {true, false}) {
    Converted c = open_table(path, read_only);
    ASSERT_TRUE(c.store) << c.why;
    Facts facts;
    RandomState random;
    bool has_table = false;
    std::string why;
    ASSERT_EQ(c.store->load(facts, random, has_table, why), Store::Opened::ok) << why;
    EXPECT_EQ(rows_of(facts), rows_of(old.facts));
    const std::optional<std::vector<TurnEntry>> turns = c.store->turns(100, why);
    ASSERT_TRUE(turns) << why;
    EXPECT_EQ(turns->size(), 12u);
    // A start sets the log aside, never deleted, and says where.
    EXPECT_EQ(fs::exists(dir.path() / "table.bad1.db-wal"), !read_only);
    if (!read_only) {
      EXPECT_TRUE(read_file(dir.path() / "table.bad1.db-wal") == stray);
      EXPECT_NE(c.store->take_notice().find("table.bad1.db-wal"), std::string::npos);
      ASSERT_TRUE(c.store->save(facts, RandomState{1, 2}, nullptr, why)) << why;
    }
  }
  Converted c = open_table(path, true);
  ASSERT_TRUE(c.store) << c.why;
  Facts facts;
  RandomState random;
  bool has_table = false;
  std::string why;
  ASSERT_EQ(c.store->load(facts, random, has_table, why), Store::Opened::ok) << why;
  EXPECT_EQ(random, (RandomState{1, 2}));
}

// A disk that fills in the middle of the conversion: the old file stays as it was, where it was,
// with nothing half made beside it, and the next start converts it.
TEST(CutOffConversion, AFullDiskLeavesTheOldFileToConvertAtTheNextStart) {
  ScratchDirectory dir;
  const fs::path path = dir.path() / "table.db";
  OldFile old = played_file(1, false);
  old.page_size = 1024;  // a small file: the new table's pages take more than it
  ASSERT_TRUE(write_old_file(path.string(), old));
  const std::string bytes = read_file(path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The old file can still be read and copied; the new table, a few pages more, cannot be
    // written whole.
    if (!limit_file_size(static_cast<rlim_t>(bytes.size()) + 512)) ::_exit(10);
    Converted c = open_table(path);
    if (c.store) ::_exit(11);
    if (c.how != Store::Opened::failed) ::_exit(12);
    if (c.why.find("cannot be converted") == std::string::npos) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(read_file(path) == bytes);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"table.db"}));
  Converted c = open_table(path);
  ASSERT_TRUE(c.store) << c.why;
  EXPECT_EQ(c.store->converted_aside(), (dir.path() / "table.v1.db").string());
}

struct NumberCase {
  const char* name;
  std::vector<std::pair<int, int>> cards;  // each turn's winner and loser, oldest first
  std::size_t in_deal;
  std::vector<int> numbers;
};

std::vector<std::pair<int, int>> cycling(int turns) {
  std::vector<std::pair<int, int>> cards;
  for (int i = 0; i < turns; ++i) cards.emplace_back(i % 13 + 1, (i + 6) % 13 + 1);
  return cards;
}

std::vector<int> counting(std::vector<int> before, int from, int to) {
  for (int n = from; n <= to; ++n) before.push_back(n);
  return before;
}

const NumberCase kNumbers[] = {
    {"the_deal_in_play_then_one_before",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}},
     3,
     {1, 2, 1, 2, 3}},
    {"the_deal_in_play_longer_than_its_history", {{1, 2}, {3, 4}}, 5, {4, 5}},
    {"a_fifth_card_of_a_rank_begins_a_deal",
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
     0,
     {1, 1, 2, 3, 4}},
    {"a_deal_is_at_most_25_turns", cycling(26), 0, counting({1}, 1, 25)},
};

class OldTurnNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(OldTurnNumbers, AreToldFromTheDealInPlayAndTheCards) {
  std::vector<OldTable::Turn> turns;
  for (const auto& [winner, loser] : GetParam().cards) {
    OldTable::Turn t;
    t.table_no = 2;
    t.turn.winner = winner;
    t.turn.loser = loser;
    turns.push_back(t);
  }
  // Another table's turns in between are numbered on their own, as deals of their own.
  OldTable::Turn other;
  other.table_no = 1;
  other.turn.winner = 1;
  other.turn.loser = 1;
  turns.insert(turns.begin() + 1, other);
  number_old_turns(turns, 2, GetParam().in_deal);
  std::vector<int> numbers;
  for (const OldTable::Turn& t : turns)
    if (t.table_no == 2) numbers.push_back(t.turn.number);
  EXPECT_EQ(numbers, GetParam().numbers);
  EXPECT_EQ(turns[1].turn.number, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OldTurnNumbers, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavorn
