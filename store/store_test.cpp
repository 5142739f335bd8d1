#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "store/state_dir.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/table_states.h"

namespace tavorn {
namespace {

struct StateCase {
  // Becomes the test's suffix, so it must be unique and hold only letters, digits and underscores.
  const char* name;
  // Changes a fresh table in place. Its money must still balance afterwards, or the check_state
  // assertion stops the test before anything is saved.
  std::function<void(Facts&)> make;
  RandomState random;
};

// Each state builds on a fresh table and must still pass the whole-state check.
const std::vector<StateCase> kStates = {
    {"fresh", [](Facts&) {}, {20261225, 270}},
    {"full_layout",
     [](Facts& f) {
       // Every player on every rank: normal and coppered, full and half, up to three parleys,
       // one rank in five barred; units, a current player and the menus' choices.
       for (int p = 1; p <= kPlayers; ++p) {
         for (int r = 1; r <= 13; ++r) {
           Bet b{p,
                 r,
                 2 * p + r,
                 (r % 2) ? Copper::normal : Copper::coppered,
                 (r % 3) ? Size::full : Size::half,
                 r % 4};
           stake(f, b, (p + r) % 5 == 0);
         }
         f.player_bet_unit.add_end(PlayerBetUnit{p, 10 * p});
       }
       f.current_player = CurrentPlayer{3};
       f.menu_choice.add_front(MenuChoice{MenuName::bet, 4});
       f.menu_choice.add_front(MenuChoice{MenuName::unit, 2});
       f.menu_window.add_front(MenuWindow{100});
       f.menu_window.add_front(MenuWindow{101});
     },
     {~std::uint64_t{0}, 1}},
    {"mid_deck",
     [](Facts& f) {
       // Ten turns dealt: twenty cards on the winning and losing piles, the cue marks to match,
       // last turn's cards and outcomes.
       deal_ten_turns(f);
       stake(f, Bet{2, 5, 8, Copper::normal, Size::full, 1});
       f.ghost_bet.add_front(OutcomeMark{2, 5, Outcome::won});
       f.ghost_bet.add_front(OutcomeMark{4, 9, Outcome::lost});
       add_to_winnings(f, 4, -6);
       add_to_bank(f, 6);
     },
     {7, 1u << 20}},
    {"just_reshuffled",
     [](Facts& f) {
       f.hock_card.reset();
       f.hock_card = HockCard{1};
       add_to_winnings(f, 1, -40);
       take_winnings_away(f, 1);
       add_to_bank(f, 40);
     },
     {99, 5 * 53 * 3}},
    {"negative_bank",
     [](Facts& f) {
       add_to_bank(f, -1234);
       add_to_winnings(f, 5, 1234);
     },
     {1, 2}},
    {"bet_actions_kept",
     [](Facts& f) {
       // Since the last Deal: a stake placed, a unit picked, the stake coppered and halved, a
       // player leaving with winnings; each kept with the table as it stood before it.
       auto act = [&f](int player, Move move, int value, auto change) {
         TakeBack kept{player, move, value, copy_bet_facts(f)};
         change();
         f.take_back.push_back(kept);
       };
       f.ghost_bet.add_front(OutcomeMark{1, 7, Outcome::lost});
       add_to_winnings(f, 4, 30);
       add_to_bank(f, -30);
       act(1, Move::normal, 7, [&] {
         f.ghost_bet.clear();
         stake(f, Bet{1, 7, 2, Copper::normal, Size::full, 0});
       });
       act(2, Move::unit, 25, [&] { set_player_bet_unit(f, 2, 25); });
       act(2, Move::copper, 12, [&] { stake(f, Bet{2, 12, 25, Copper::coppered, Size::full, 0}); });
       act(2, Move::halve, 12, [&] {
         f.bet.remove_first_equal(Bet{2, 12, 25, Copper::coppered, Size::full, 0});
         f.bet.add_front(Bet{2, 12, 25, Copper::coppered, Size::half, 0});
       });
       act(4, Move::leave, 0, [&] {
         take_winnings_away(f, 4);
         set_player_bet_unit(f, 4, kDefaultUnit);
       });
     },
     {11, 12}},
    {"saturated_money",
     [](Facts& f) {
       // Winnings and the bank at the money's limits, with what the limit cut off booked.
       add_to_winnings(f, 1, kMoneyLimit);
       add_to_winnings(f, 2, kMoneyLimit);
       add_to_bank(f, -kMoneyLimit);
       f.ledger.past_limit = -std::int64_t{kMoneyLimit};
     },
     {3, 4}},
};

void expect_same(const Facts& a, const Facts& b) {
  EXPECT_EQ(a.bet.to_vector(), b.bet.to_vector());
  EXPECT_EQ(a.barred_bet.to_vector(), b.barred_bet.to_vector());
  EXPECT_EQ(a.ghost_bet.to_vector(), b.ghost_bet.to_vector());
  EXPECT_EQ(a.winnings.to_vector(), b.winnings.to_vector());
  EXPECT_EQ(a.dealer, b.dealer);
  EXPECT_EQ(a.card_deck.to_vector(), b.card_deck.to_vector());
  EXPECT_EQ(a.card_cue.to_vector(), b.card_cue.to_vector());
  EXPECT_EQ(a.top_cards, b.top_cards);
  EXPECT_EQ(a.hock_card, b.hock_card);
  EXPECT_EQ(a.current_player, b.current_player);
  EXPECT_EQ(a.player_bet_unit.to_vector(), b.player_bet_unit.to_vector());
  EXPECT_EQ(a.menu_choice.to_vector(), b.menu_choice.to_vector());
  EXPECT_EQ(a.menu_window.to_vector(), b.menu_window.to_vector());
  EXPECT_EQ(a.ledger.taken_away, b.ledger.taken_away);
  EXPECT_EQ(a.ledger.past_limit, b.ledger.past_limit);
  EXPECT_TRUE(a.take_back == b.take_back)
      << a.take_back.size() << " bet actions kept against " << b.take_back.size();
}

// For paths that are expected to open for writing. A failed expectation here does not end the
// calling test, so callers assert the pointer before using it.
std::unique_ptr<Store> open_store(const std::string& path) {
  Store::Opened how = Store::Opened::failed;
  std::string why;
  std::unique_ptr<Store> store = Store::open(path, false, how, why);
  EXPECT_TRUE(store) << why;
  EXPECT_EQ(how, Store::Opened::ok);
  return store;
}

// What a store's load gave.
struct Loaded {
  // Starts as failed, so a load that forgot to report could not pass for ok.
  Store::Opened how = Store::Opened::failed;
  Facts facts;
  RandomState random;
  bool has_table = false;
  std::string why;
};

Loaded load_from(Store& store) {
  Loaded l;
  l.how = store.load(l.facts, l.random, l.has_table, l.why);
  return l;
}

class StoreRoundTrip : public ::testing::TestWithParam<StateCase> {};

TEST_P(StoreRoundTrip, ATableComesBackAsItWasSaved) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  Facts saved = fresh_table();
  GetParam().make(saved);
  ASSERT_EQ(check_state(saved), "");
  ASSERT_EQ(check_take_back(saved), "");
  {
    std::unique_ptr<Store> store = open_store(path);
    ASSERT_TRUE(store);
    std::string why;
    // Saved over an older table, which the new one replaces whole.
    Facts older = fresh_table();
    older.bet.add_front(Bet{1, 1, 2, Copper::normal, Size::full, 0});
    add_to_winnings(older, 1, -2);
    ASSERT_TRUE(store->save(older, RandomState{1, 1}, nullptr, why)) << why;
    ASSERT_TRUE(store->save(saved, GetParam().random, nullptr, why)) << why;
  }
  std::unique_ptr<Store> store = open_store(path);
  ASSERT_TRUE(store);
  const Loaded loaded = load_from(*store);
  ASSERT_EQ(loaded.how, Store::Opened::ok) << loaded.why;
  ASSERT_TRUE(loaded.has_table);
  expect_same(loaded.facts, saved);
  EXPECT_EQ(loaded.random, GetParam().random);
}

INSTANTIATE_TEST_SUITE_P(States, StoreRoundTrip, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Store, AnEmptyDatabaseKeepsNoTable) {
  ScratchDirectory dir;
  std::unique_ptr<Store> store = open_store((dir.path() / "table.db").string());
  ASSERT_TRUE(store);
  const Loaded loaded = load_from(*store);
  EXPECT_EQ(loaded.how, Store::Opened::ok) << loaded.why;
  EXPECT_FALSE(loaded.has_table);
}

#ifdef TAVORN_SQLITE_TRIMMED
// SQLite linked in leaves out what the table never uses, and loads no code at run time.
TEST(Store, TheLinkedSqliteHasNoExtrasAndLoadsNoCode) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  for (const char* sql :
       {"CREATE VIRTUAL TABLE t USING fts5(x)", "CREATE VIRTUAL TABLE t USING fts4(x)",
        "CREATE VIRTUAL TABLE t USING rtree(id, x0, x1)", "SELECT * FROM dbstat",
        "SELECT * FROM sqlite_stmt"}) {
    char* error = nullptr;
    EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << sql;
    EXPECT_NE(error, nullptr) << sql;
    sqlite3_free(error);
  }
  // Ordinary tables work as ever.
  EXPECT_EQ(
      sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_enable_load_extension(db, 1);
  char* error = nullptr;
  EXPECT_NE(sqlite3_load_extension(db, "libm.so.6", "cos", &error), SQLITE_OK);
  sqlite3_free(error);
  sqlite3_close(db);
}
#endif

// A resumed table saved unchanged writes nothing, not even its session, until the run ends;
// the end records the run once. A run that neither read nor saved a table records nothing.
TEST(Store, ARunThatChangesNothingWritesItsSessionOnlyAtTheEnd) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  const Facts saved = fresh_table();
  const RandomState random{1851, 52};
  auto sessions = [](Store& store) {
    std::string why;
    std::optional<TableHistory> h = store.history(why);
    // An unreadable history gives -1, which matches none of the expected counts, so it cannot be
    // mistaken for zero sessions.
    return h ? h->sessions : -1;
  };
  {
    std::unique_ptr<Store> store = open_store(path);
    ASSERT_TRUE(store);
    std::string why;
    ASSERT_TRUE(store->save(saved, random, nullptr, why)) << why;
    ASSERT_TRUE(store->record_session(why)) << why;  // the save recorded it already
    EXPECT_EQ(sessions(*store), 1);
  }
  std::unique_ptr<Store> store = open_store(path);
  ASSERT_TRUE(store);
  const Loaded loaded = load_from(*store);
  ASSERT_EQ(loaded.how, Store::Opened::ok) << loaded.why;
  ASSERT_TRUE(loaded.has_table);
  std::string why;
  // Saves exactly what was just loaded. The count stays at 1 only if the store treats a loaded
  // table as the one saved last.
  ASSERT_TRUE(store->save(loaded.facts, loaded.random, nullptr, why)) << why;
  EXPECT_EQ(sessions(*store), 1);
  ASSERT_TRUE(store->record_session(why)) << why;
  // The second call must add nothing: the count goes from 1 to 2, not to 3.
  ASSERT_TRUE(store->record_session(why)) << why;
  EXPECT_EQ(sessions(*store), 2);

  ScratchDirectory other;
  std::unique_ptr<Store> empty = open_store((other.path() / "table.db").string());
  ASSERT_TRUE(empty);
  // With no table to attach a session to, the call still succeeds. A count of 0, not -1, shows
  // that the history could be read.
  ASSERT_TRUE(empty->record_session(why)) << why;
  EXPECT_EQ(sessions(*empty), 0);
}

// The random source brought back from its state gives what it would have given.
TEST(Store, TheRandomSourceGoesOnFromItsState) {
  MersenneSource straight(1851);
  for (int i = 0; i < 1000; ++i) straight.fraction();
  // The state is taken after 1000 draws, so both sources should give the 1001st fraction next.
  MersenneSource resumed(straight.state());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(resumed.fraction(), straight.fraction());
  // Across the source's own reseeding too, and never more than that many draws to pass over.
  MersenneSource near_reseed(RandomState{1851, kReseedDraws - 3});
  for (int i = 0; i < 5; ++i) near_reseed.fraction();
  // Three draws use up what was left before the reseed and the other two count from zero again:
  // (kReseedDraws - 3) + 5 runs over by 2.
  EXPECT_EQ(near_reseed.state().draws, 2u);
  MersenneSource after(near_reseed.state());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(after.fraction(), near_reseed.fraction());
}

// The files that must not be taken for a table, and how each is made from a good one.
struct DamageCase {
  const char* name;
  // Gets the path of a closed database that holds one saved fresh table.
  std::function<void(const std::string& path)> damage;
};

void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the caller goes on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses SQLite directly, so it can put in rows that the store itself would not write. A failed open
// leaves only this function, not the test that called it.
void run_sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

const std::vector<DamageCase> kDamaged = {
    {"not_a_database", [](const std::string& p) { write_file(p, "Faro table, dealt by hand\n"); }},
    {"truncated",
     [](const std::string& p) {
       std::string bytes = read_file(p);
       write_file(p, bytes.substr(0, bytes.size() / 3));
     }},
    {"damaged_pages",
     [](const std::string& p) {
       std::string bytes = read_file(p);
       for (std::size_t i = 4096 + 16; i < bytes.size(); i += 7) bytes[i] = '\x5a';
       write_file(p, bytes);
     }},
    {"newer_schema", [](const std::string& p) { run_sql(p, "PRAGMA user_version = 99"); }},
    {"a_card_too_many",
     [](const std::string& p) {
       run_sql(p, "INSERT INTO fact (kind, pos, a, b) VALUES (5, 999, 0, 1)");
     }},
    {"field_out_of_range",
     [](const std::string& p) {
       run_sql(p,
               "UPDATE fact SET a = 7 WHERE kind = 5 AND pos = (SELECT min(pos) FROM fact WHERE "
               "kind = 5)");
     }},
    {"money_off_balance",
     [](const std::string& p) { run_sql(p, "UPDATE fact SET a = 500 WHERE kind = 4"); }},
    {"random_source_out_of_range",
     [](const std::string& p) { run_sql(p, "UPDATE kept SET draws = 16777216"); }},
    {"bet_action_kept_of_no_player",
     [](const std::string& p) {
       run_sql(p,
               "INSERT INTO take_back (level, pos, kind, a, b, c) VALUES (0, 0, 100, 9, 0, 7);"
               "INSERT INTO take_back (level, pos, kind) VALUES (0, 1, 101);"
               "INSERT INTO take_back (level, pos, kind) VALUES (0, 2, 4)");
     }},
    {"bet_action_kept_off_balance",
     [](const std::string& p) {
       // Put back, this copy would bring $500 onto the table out of nowhere.
       run_sql(p,
               "INSERT INTO take_back (level, pos, kind, a, b, c) VALUES (0, 0, 100, 1, 0, 7);"
               "INSERT INTO take_back (level, pos, kind) VALUES (0, 1, 101);"
               "INSERT INTO take_back (level, pos, kind, a) VALUES (0, 2, 4, 500)");
     }},
    {"bet_action_kept_with_a_gap",
     [](const std::string& p) {
       run_sql(p,
               "INSERT INTO take_back (level, pos, kind, a, b, c) VALUES (1, 0, 100, 1, 0, 7);"
               "INSERT INTO take_back (level, pos, kind) VALUES (1, 1, 101);"
               "INSERT INTO take_back (level, pos, kind) VALUES (1, 2, 4)");
     }},
    {"bet_action_kept_with_the_deck",
     [](const std::string& p) {
       // Only what a bet action changes is kept for it, never a card.
       run_sql(p,
               "INSERT INTO take_back (level, pos, kind, a, b, c) VALUES (0, 0, 100, 1, 0, 7);"
               "INSERT INTO take_back (level, pos, kind) VALUES (0, 1, 101);"
               "INSERT INTO take_back (level, pos, kind) VALUES (0, 2, 4);"
               "INSERT INTO take_back (level, pos, kind, a, b) VALUES (0, 3, 5, 0, 1)");
     }},
    {"kept_row_gone_beside_its_facts",
     [](const std::string& p) { run_sql(p, "DELETE FROM kept"); }},
    {"a_table_of_the_schema_gone", [](const std::string& p) { run_sql(p, "DROP TABLE turn"); }},
    {"a_table_of_the_schema_changed",
     [](const std::string& p) { run_sql(p, "ALTER TABLE turn ADD COLUMN note TEXT"); }},
    {"two_cards_of_the_deck_swapped",
     [](const std::string& p) {
       // Still 52 cards, four of each rank: only the checksum tells.
       run_sql(p,
               "UPDATE fact SET b = 14 - b WHERE kind = 5 AND pos IN (SELECT pos FROM fact "
               "WHERE kind = 5 AND b NOT IN (7) ORDER BY pos LIMIT 1);"
               "UPDATE fact SET b = 14 - b WHERE kind = 5 AND pos = (SELECT max(pos) FROM fact "
               "WHERE kind = 5 AND b = 14 - (SELECT b FROM fact WHERE kind = 5 ORDER BY pos "
               "LIMIT 1))");
     }},
    {"the_seed_changed",
     [](const std::string& p) { run_sql(p, "UPDATE kept SET seed = seed + 1"); }},
    {"the_checksum_gone", [](const std::string& p) { run_sql(p, "DELETE FROM seal"); }},
    {"first_schema_off_balance",
     [](const std::string& p) {
       // A table kept before bet actions were kept gets nothing added before it is read whole.
       run_sql(
           p,
           "DROP TABLE take_back; PRAGMA user_version = 1; UPDATE fact SET a = 9 WHERE kind = 4");
     }},
    {"older_tavorns_table",
     [](const std::string& p) {
       // As an earlier tavorn kept it: its schema number, no mark of the program's own.
       write_file(p, "");
       run_sql(p,
               "CREATE TABLE fact (kind INTEGER NOT NULL, pos INTEGER NOT NULL, a INTEGER, "
               "PRIMARY KEY (kind, pos)) WITHOUT ROWID; CREATE TABLE kept (id INTEGER PRIMARY KEY);"
               "PRAGMA user_version = 2");
     }},
    {"someone_elses_database_with_a_schema_number",
     [](const std::string& p) {
       write_file(p, "");
       run_sql(p,
               "PRAGMA journal_mode=WAL; CREATE TABLE notes (body TEXT); PRAGMA user_version = 3");
     }},
    {"someone_elses_database",
     [](const std::string& p) {
       write_file(p, "");
       run_sql(p, "CREATE TABLE notes (body TEXT)");
     }},
};

class DamagedTable : public ::testing::TestWithParam<DamageCase> {};

// Either step may find the damage: open can refuse the file, or open succeeds and load refuses it.
// Both ways must end in unusable with a reason given.
TEST_P(DamagedTable, IsFoundUnusableAndNeverWritten) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  {
    // Closing the last connection folds SQLite's write-ahead log into the main file, so the damage
    // hits the saved table itself and no log is left to hide it.
    std::unique_ptr<Store> store = open_store(path);
    ASSERT_TRUE(store);
    std::string why;
    ASSERT_TRUE(store->save(fresh_table(), RandomState{5, 6}, nullptr, why)) << why;
  }
  GetParam().damage(path);
  const std::string damaged = read_file(path);

  // Starts as ok, the wrong answer here, so an open that gave no verdict would fail the test.
  Store::Opened how = Store::Opened::ok;
  std::string why;
  // Opened for writing on purpose: the file staying the same then shows the store's restraint and
  // not a read-only mode.
  std::unique_ptr<Store> store = Store::open(path, false, how, why);
  if (store) {
    const Loaded loaded = load_from(*store);
    how = loaded.how;
    why = loaded.why;
    EXPECT_FALSE(loaded.has_table);
    // A refused table must not leave half-read facts behind.
    EXPECT_TRUE(loaded.facts.card_deck.empty());
  }
  EXPECT_EQ(how, Store::Opened::unusable) << why;
  EXPECT_FALSE(why.empty());
  // Closing a database can itself write to the file, so the store goes before the bytes are
  // compared.
  store.reset();
  // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
  EXPECT_TRUE(read_file(path) == damaged) << "the unusable file was written";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedTable, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// A view changes nothing of the game (a highlight moved, a menu opened and closed): its save
// writes nothing; what the menus remember goes with the next save that writes.
TEST(Store, ASaveThatChangesOnlyWhatTheMenusRememberWritesNothing) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  const RandomState random{1851, 52};
  Facts facts = fresh_table();
  std::unique_ptr<Store> store = open_store(path);
  ASSERT_TRUE(store);
  std::string why;
  ASSERT_TRUE(store->save(facts, random, nullptr, why)) << why;
  facts.menu_choice.add_front(MenuChoice{MenuName::bet, 3});
  ASSERT_TRUE(store->save(facts, random, nullptr, why)) << why;  // a stake placed, say
  const auto files = [&] { return read_file(path) + "|" + read_file(path + "-wal"); };
  const std::string before = files();

  Facts viewed = facts;
  viewed.menu_choice.clear();
  viewed.menu_choice.add_front(MenuChoice{MenuName::main, 12});
  viewed.menu_window.add_front(MenuWindow{100});
  ASSERT_TRUE(store->save(viewed, random, nullptr, why)) << why;
  EXPECT_TRUE(files() == before) << "a view was written";

  // The next change of the game takes the menus' choices with it.
  stake(viewed, Bet{2, 7, 4, Copper::normal, Size::full, 0});
  ASSERT_TRUE(store->save(viewed, random, nullptr, why)) << why;
  EXPECT_FALSE(files() == before);
  store.reset();
  store = open_store(path);
  ASSERT_TRUE(store);
  const Loaded loaded = load_from(*store);
  ASSERT_TRUE(loaded.has_table) << loaded.why;
  expect_same(loaded.facts, viewed);
}

// A table saved `saves` times by a program that then ended as a kill would end it, without a
// goodbye to the database: its log holds the saves since the database was made.
void saved_then_killed(const std::string& path, int saves) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store::Opened how = Store::Opened::failed;
    std::string why;
    std::unique_ptr<Store> store = Store::open(path, false, how, why);
    if (!store) ::_exit(10);
    Facts facts = fresh_table();
    for (int i = 1; i <= saves; ++i) {
      stake(facts, Bet{1 + i % 5, 1 + i % 13, 2, Copper::normal, Size::full, 0});
      if (!store->save(facts, RandomState{7, static_cast<std::uint64_t>(i)}, nullptr, why))
        ::_exit(11);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

void flip(const std::string& path, std::size_t at) {
  std::string bytes = read_file(path);
  ASSERT_LT(at, bytes.size());
  bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  write_file(path, bytes);
}

// What the kept table's files can lose or have damaged around its log, and what a start must
// make of each: the table saved last, or unusable with the files left exactly as they were.
TEST(KeptLog, EachLossOrDamageIsFoundAndACutOffWriteIsNot) {
  constexpr std::size_t kFrame = 24 + 4096;
  struct Case {
    const char* what;
    std::function<void(const std::string& db)> damage;
    bool usable;
    const char* why;
  };
  const Case cases[] = {
      {.what = "nothing lost", .damage = [](const std::string&) {}, .usable = true, .why = ""},
      {.what = "the log without its database",
       .damage = [](const std::string& db) { std::filesystem::remove(db); },
       .usable = false,
       .why = "without its database"},
      {.what = "the database without its log",
       .damage = [](const std::string& db) { std::filesystem::remove(db + "-wal"); },
       .usable = false,
       .why = "its log is missing"},
      {.what = "an empty database beside its log",
       .damage = [](const std::string& db) { write_file(db, ""); },
       .usable = false,
       .why = "without its database"},
      {.what = "a frame of the first save damaged",
       .damage = [](const std::string& db) { flip(db + "-wal", 32 + 24 + 700); },
       .usable = false,
       .why = "its log is damaged"},
      {.what = "the log's header damaged",
       .damage = [](const std::string& db) { flip(db + "-wal", 17); },
       .usable = false,
       .why = "its log is damaged"},
      {.what = "the last save's write cut off in its last frame",
       .damage =
           [](const std::string& db) {
             std::string log = read_file(db + "-wal");
             write_file(db + "-wal", log.substr(0, log.size() - kFrame / 2));
           },
       .usable = true,
       .why = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    const std::string path = (dir.path() / "table.db").string();
    saved_then_killed(path, 4);
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 32u);
    c.damage(path);
    const std::string db_before = read_file(path);
    const std::string log_before = read_file(path + "-wal");
    Store::Opened how = Store::Opened::failed;
    std::string why;
    std::unique_ptr<Store> store = Store::open(path, false, how, why);
    Loaded loaded;
    if (store) loaded = load_from(*store);
    if (c.usable) {
      ASSERT_TRUE(store) << why;
      ASSERT_EQ(loaded.how, Store::Opened::ok) << loaded.why;
      ASSERT_TRUE(loaded.has_table);
      EXPECT_EQ(check_state(loaded.facts), "");
      EXPECT_GE(loaded.random.draws, 3u);  // the cut-off save at most is lost
      continue;
    }
    const Store::Opened got = store ? loaded.how : how;
    const std::string reason = store ? loaded.why : why;
    EXPECT_EQ(got, Store::Opened::unusable) << reason;
    EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    EXPECT_FALSE(loaded.has_table);
    store.reset();
    EXPECT_TRUE(read_file(path) == db_before) << "the database was written";
    EXPECT_TRUE(read_file(path + "-wal") == log_before) << "the log was written";
  }
}

// A flipped bit anywhere in the database's pages is either found (unusable, nothing written) or
// changes nothing of the table: never a different game under the same words.
TEST(KeptLog, AFlippedBitIsFoundOrChangesNothing) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  Facts saved = fresh_table();
  for (int p = 1; p <= kPlayers; ++p)
    for (int r = 1; r <= 13; r += 3)
      stake(saved, Bet{p, r, 2 * p + r, Copper::normal, Size::full, 0});
  const RandomState random{1851, 77};
  {
    std::unique_ptr<Store> store = open_store(path);
    ASSERT_TRUE(store);
    std::string why;
    ASSERT_TRUE(store->save(saved, random, nullptr, why)) << why;
  }
  const std::string good = read_file(path);
  int found = 0, same = 0;
  for (std::size_t at = 100; at < good.size(); at += 53) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
    write_file(path, bytes);
    Store::Opened how = Store::Opened::failed;
    std::string why;
    std::unique_ptr<Store> store = Store::open(path, false, how, why);
    Loaded loaded;
    if (store) loaded = load_from(*store);
    if (store && loaded.how == Store::Opened::ok && loaded.has_table) {
      ++same;
      expect_same(loaded.facts, saved);
      EXPECT_EQ(loaded.random, random) << "byte " << at;
    } else {
      ++found;
      EXPECT_NE(store ? loaded.how : how, Store::Opened::ok) << "byte " << at;
    }
    store.reset();
    EXPECT_TRUE(read_file(path) == bytes) << "byte " << at << " was written over";
  }
  EXPECT_GT(found, 0);
  EXPECT_GT(same + found, 100);
}

// A save writes again only the bet actions kept that changed, and what is read back is always
// what was saved last: as actions are kept, taken back and cleared by a Deal.
TEST(Store, TheBetActionsKeptComeBackAsSavedLast) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  auto kept = [](int n) {
    Facts f = fresh_table();
    for (int i = 0; i < n; ++i) {
      TakeBack t{1 + i % kPlayers, Move::normal, 1 + i % 13, copy_bet_facts(f)};
      stake(f, Bet{t.player, t.value, 2 + i, Copper::normal, Size::full, 0});
      f.take_back.push_back(t);
    }
    return f;
  };
  // Saves the table with `n` bet actions kept through `writer`; a store opened afresh reads it
  // back whole.
  auto save_and_read = [&](Store& writer, int n) {
    SCOPED_TRACE(n);
    const Facts saved = kept(n);
    std::string why;
    ASSERT_TRUE(writer.save(saved, RandomState{1, 2}, nullptr, why)) << why;
    std::unique_ptr<Store> again = open_store(path);
    ASSERT_TRUE(again);
    const Loaded loaded = load_from(*again);
    ASSERT_EQ(loaded.how, Store::Opened::ok) << loaded.why;
    expect_same(loaded.facts, saved);
  };
  std::unique_ptr<Store> store = open_store(path);
  ASSERT_TRUE(store);
  for (int n : {3, 1, 4, 4, 0, 2}) ASSERT_NO_FATAL_FAILURE(save_and_read(*store, n));
  // A store that read them saves on from there, a bet action more and then one fewer: what it
  // knows of those saved is what the file holds, checksum and all.
  std::unique_ptr<Store> reader = open_store(path);
  ASSERT_TRUE(reader);
  ASSERT_EQ(load_from(*reader).how, Store::Opened::ok);
  for (int n : {3, 1}) ASSERT_NO_FATAL_FAILURE(save_and_read(*reader, n));
}

// The first argument wins only when it is an absolute path; null, empty and relative values fall
// through to the home directory. If that is not absolute either, the result is empty, which
// callers must take as having no place to save.
TEST(StateDirectory, ComesFromXdgStateHomeThenHome) {
  EXPECT_EQ(state_directory("/x/state", "/home/p"), "/x/state/tavorn");
  EXPECT_EQ(state_directory("", "/home/p"), "/home/p/.local/state/tavorn");
  EXPECT_EQ(state_directory("relative/state", "/home/p"), "/home/p/.local/state/tavorn");
  EXPECT_EQ(state_directory(nullptr, "/home/p"), "/home/p/.local/state/tavorn");
  EXPECT_EQ(state_directory(nullptr, nullptr), "");
  EXPECT_EQ(state_directory("", "relative"), "");
}

TEST(StateDirectory, IsMadeWithItsParentsPrivate) {
  ScratchDirectory dir;
  const std::string made = (dir.path() / "a" / "b" / "tavorn").string();
  std::string why;
  ASSERT_TRUE(make_state_directory(made, why)) << why;
  for (const std::filesystem::path& p :
       {dir.path() / "a", dir.path() / "a" / "b", dir.path() / "a" / "b" / "tavorn"}) {
    // The mask drops special bits such as set-group-ID, which a new directory may inherit from its
    // parent, and leaves the plain permissions to compare.
    EXPECT_EQ(std::filesystem::status(p).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << p;
  }
  // Through a regular file there is no directory to make.
  write_file((dir.path() / "plain").string(), "x");
  EXPECT_FALSE(make_state_directory((dir.path() / "plain" / "tavorn").string(), why));
  // The reason must name the path that stood in the way.
  EXPECT_NE(why.find("plain"), std::string::npos) << why;
}

// Both locks live in one process, so a lock owned by the process as a whole, as POSIX record locks
// are, would let the second through and fail here. The first must stay in scope while the second
// is tried.
TEST(StateLock, IsTakenOnceAtATime) {
  ScratchDirectory dir;
  std::string why;
  StateLock first;
  ASSERT_EQ(first.take(dir.path().string(), why), StateLock::Taken::yes) << why;
  StateLock second;
  EXPECT_EQ(second.take(dir.path().string(), why), StateLock::Taken::elsewhere);
  // Saving is not stopped by the lock.
  std::unique_ptr<Store> store = open_store((dir.path() / "table.db").string());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->save(fresh_table(), RandomState{}, nullptr, why)) << why;
}

TEST(SetAside, TakesAFreeNameWithTheLogAndOverwritesNothing) {
  ScratchDirectory dir;
  const std::string path = (dir.path() / "table.db").string();
  // With the first name taken, the next number has to be used: table.bad2.db.
  write_file((dir.path() / "table.bad1.db").string(), "set aside before");
  write_file(path, "unusable");
  // SQLite finds the log by the database's name, and the log can hold commits that are not yet in
  // the main file, so the two have to move together under matching names.
  write_file(path + "-wal", "its log");
  std::string why;
  const std::string aside = set_aside(path, why);
  EXPECT_EQ(aside, (dir.path() / "table.bad2.db").string()) << why;
  EXPECT_EQ(read_file(aside), "unusable");
  EXPECT_EQ(read_file(aside + "-wal"), "its log");
  EXPECT_EQ(read_file((dir.path() / "table.bad1.db").string()), "set aside before");
  EXPECT_FALSE(std::filesystem::exists(path));
  // A log left at the old path would sit beside whatever database is created there next.
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

}  // namespace
}  // namespace tavorn
