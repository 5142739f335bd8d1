#include "app/kept_table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_limit.h"
#include "tests/support/old_table_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/table_states.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;

// Each action of this game stakes one more dollar for player 1 on the Ace.
void act(Facts& facts, int action) {
  facts.bet.clear();
  facts.winnings.clear();
  stake(facts, Bet{1, 1, action, Copper::normal, Size::full, 0});
}

// A disk that fills in the middle of a game: from some save on every write fails. The table
// says so once, goes on, and the table saved last before the disk filled stays readable.
TEST(KeptTableFaults, AFullDiskIsSaidOnceAndTheLastSavedTableStays) {
  ScratchDirectory dir;
  const std::string state = (dir.path() / "tavorn").string();
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In a process of its own, so that the limit on file sizes binds it alone.
    ::close(pipe_fds[0]);
    TableKeeper keeper;
    Facts facts = fresh_table();
    std::optional<RandomState> random;
    std::string refusal;
    MersenneSource source(5);
    if (!keeper.open(state, true, facts, random, refusal)) ::_exit(10);
    keeper.use_random(&source);
    keeper.action_done(facts);
    if (!keeper.keeping() || !keeper.take_notice().empty()) ::_exit(11);
    // Past the files as they are now, nothing more can be written: the disk is full.
    std::uintmax_t biggest = 0;
    for (const auto& e : fs::directory_iterator(state))
      biggest = std::max<std::uintmax_t>(biggest, fs::file_size(e.path()));
    if (!limit_file_size(biggest + 20000)) ::_exit(12);
    int last_kept = 0;
    int notices = 0;
    for (int action = 1; action <= 200; ++action) {
      act(facts, action);
      keeper.action_done(facts);
      if (keeper.keeping()) last_kept = action;
      std::string notice = keeper.take_notice();
      if (!notice.empty()) {
        ++notices;
        if (notice != " Saving failed: the table is not kept") ::_exit(13);
      }
    }
    if (keeper.keeping()) ::_exit(14);  // the limit never bit
    if (notices != 1 || keeper.messages().size() != 1) ::_exit(15);
    if (keeper.messages()[0].find("the table could not be saved: ") != 0) ::_exit(16);
    if (::write(pipe_fds[1], &last_kept, sizeof last_kept) != sizeof last_kept) ::_exit(17);
    ::_exit(0);  // as a kill would: no goodbye to the database
  }
  ::close(pipe_fds[1]);
  int last_kept = -1;
  const bool reported = ::read(pipe_fds[0], &last_kept, sizeof last_kept) == sizeof last_kept;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(reported);
  EXPECT_GT(last_kept, 0);

  Facts expected = fresh_table();
  if (last_kept > 0) act(expected, last_kept);
  TableKeeper keeper;
  Facts facts;
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open(state, false, facts, random, refusal));
  ASSERT_TRUE(keeper.resumed());
  EXPECT_EQ(facts.bet.to_vector(), expected.bet.to_vector());
  EXPECT_EQ(facts.winnings.to_vector(), expected.winnings.to_vector());
  EXPECT_EQ(check_state(facts), "");
}

// A table the last release kept, on a disk too full to convert it: it is played as it was left,
// not kept, the old file stays as it was, and the next start converts it.
TEST(KeptTableFaults, AnOlderTableThatCannotBeConvertedIsPlayedUnkept) {
  ScratchDirectory dir;
  const std::string state = (dir.path() / "tavorn").string();
  fs::create_directories(state);
  const std::string path = state + "/table.db";
  OldFile old;
  old.facts = fresh_table();
  act(old.facts, 7);
  old.random = RandomState{99, 12};
  old.page_size = 1024;  // a small file: the new table's pages take more than it
  ASSERT_TRUE(write_old_file(path, old));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!limit_file_size(static_cast<rlim_t>(bytes.size()) + 512)) ::_exit(10);
    TableKeeper keeper;
    Facts facts;
    std::optional<RandomState> random;
    std::string refusal;
    if (!keeper.open(state, false, facts, random, refusal)) ::_exit(11);
    if (!keeper.resumed() || keeper.keeping()) ::_exit(12);
    if (facts.bet.to_vector() != old.facts.bet.to_vector() || random != old.random) ::_exit(13);
    if (keeper.take_notice() != " The table was resumed as it was left") ::_exit(14);
    if (keeper.take_notice() != " This table will not be kept") ::_exit(15);
    if (keeper.messages().empty() ||
        keeper.messages()[0].find("cannot be converted") == std::string::npos)
      ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream again(path, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(again),
                          std::istreambuf_iterator<char>()) == bytes);
  TableKeeper keeper;
  Facts facts;
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open(state, false, facts, random, refusal));
  EXPECT_TRUE(keeper.resumed());
  EXPECT_TRUE(keeper.keeping());
  EXPECT_EQ(keeper.take_notice(), " table.db converted; old: table.v1.db");
  EXPECT_EQ(facts.bet.to_vector(), old.facts.bet.to_vector());
  EXPECT_TRUE(fs::exists(state + "/table.v1.db"));
}

TEST(KeptTableFaults, NoPlaceToKeepTheTablePlaysOnUnkept) {
  TableKeeper keeper;
  Facts facts = fresh_table();
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open("", false, facts, random, refusal));
  EXPECT_FALSE(keeper.keeping());
  EXPECT_EQ(keeper.take_notice(), " This table will not be kept");
  keeper.action_done(facts);
  EXPECT_EQ(keeper.take_notice(), "");
  ASSERT_EQ(keeper.messages().size(), 1u);
  EXPECT_NE(keeper.messages()[0].find("XDG_STATE_HOME"), std::string::npos);
}

// A place where the table cannot be written but can be read (here the lock cannot be made): the
// kept table is resumed and played, and nothing is written to it.
TEST(KeptTableFaults, ATableThatCanOnlyBeReadIsResumedAndNotWritten) {
  ScratchDirectory dir;
  const std::string state = (dir.path() / "tavorn").string();
  Facts kept = fresh_table();
  act(kept, 7);
  {
    TableKeeper keeper;
    Facts facts = kept;
    std::optional<RandomState> random;
    std::string refusal;
    MersenneSource source(3);
    ASSERT_TRUE(keeper.open(state, true, facts, random, refusal));
    keeper.use_random(&source);
    keeper.action_done(facts);
    ASSERT_TRUE(keeper.keeping());
  }
  fs::remove(fs::path(state) / "lock");
  fs::create_directory(fs::path(state) / "lock");
  const auto written = fs::last_write_time(fs::path(state) / "table.db");

  TableKeeper keeper;
  Facts facts;
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open(state, false, facts, random, refusal));
  EXPECT_TRUE(keeper.resumed());
  EXPECT_FALSE(keeper.keeping());
  EXPECT_EQ(facts.bet.to_vector(), kept.bet.to_vector());
  EXPECT_EQ(keeper.take_notice(), " The table was resumed as it was left");
  EXPECT_EQ(keeper.take_notice(), " This table will not be kept");
  act(facts, 8);
  keeper.action_done(facts);
  EXPECT_EQ(keeper.take_notice(), "");
  EXPECT_EQ(fs::last_write_time(fs::path(state) / "table.db"), written);
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table kept in `state` by a program that then ended as a kill ends it: the log beside the
// database holds its saves.
void keep_then_kill(const std::string& state, int actions) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TableKeeper keeper;
    Facts facts = fresh_table();
    std::optional<RandomState> random;
    std::string refusal;
    MersenneSource source(5);
    if (!keeper.open(state, true, facts, random, refusal)) ::_exit(10);
    keeper.use_random(&source);
    for (int action = 1; action <= actions; ++action) {
      act(facts, action);
      keeper.action_done(facts);
    }
    ::_exit(keeper.keeping() ? 0 : 11);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct Opening {
  bool resumed = false;
  bool keeping = false;
  std::vector<std::string> notices;
  std::vector<std::string> messages;
};

// A start on the table kept in `state`, and a save of a fresh table after it.
Opening open_and_save(const std::string& state) {
  Opening o;
  TableKeeper keeper;
  Facts facts;
  std::optional<RandomState> random;
  std::string refusal;
  MersenneSource source(9);
  EXPECT_TRUE(keeper.open(state, false, facts, random, refusal)) << refusal;
  o.resumed = keeper.resumed();
  if (!o.resumed) facts = fresh_table();
  keeper.use_random(&source);
  keeper.action_done(facts);
  o.keeping = keeper.keeping();
  for (std::string n = keeper.take_notice(); !n.empty(); n = keeper.take_notice())
    o.notices.push_back(n);
  o.messages = keeper.messages();
  return o;
}

// Each way a table's files can be lost in part: the whole of what is left is set aside under
// one new name with a notice that names it, and the start is a fresh table, kept.
TEST(KeptTableFaults, WhatIsLeftOfALostTableIsSetAsideWholeAndNamed) {
  struct Case {
    const char* what;
    bool database_left;  // what is left to set aside
    bool log_left;
    std::function<void(const fs::path& db)> lose;
  };
  const Case cases[] = {
      {"the log without its database", false, true, [](const fs::path& db) { fs::remove(db); }},
      {"the database without its log", true, false,
       [](const fs::path& db) { fs::remove(db.string() + "-wal"); }},
      {"a damaged log", true, true,
       [](const fs::path& db) {
         const std::string log = db.string() + "-wal";
         std::string bytes = file_bytes(log);
         bytes[32 + 24 + 900] = static_cast<char>(bytes[32 + 24 + 900] ^ 1);
         std::ofstream(log, std::ios::binary | std::ios::trunc) << bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    const fs::path state = dir.path() / "tavorn";
    const fs::path db = state / "table.db";
    keep_then_kill(state.string(), 5);
    c.lose(db);
    // One earlier table set aside already, with nothing but a log index: its name is taken.
    std::ofstream(state / "table.bad1.db-shm") << "an index";
    const std::string db_bytes = c.database_left ? file_bytes(db) : "";
    const std::string log_bytes = c.log_left ? file_bytes(db.string() + "-wal") : "";

    const Opening o = open_and_save(state.string());
    EXPECT_FALSE(o.resumed);
    EXPECT_TRUE(o.keeping);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0], " Unusable table moved to table.bad2.db");
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_NE(o.messages[0].find("it was set aside as " + (state / "table.bad2.db").string()),
              std::string::npos)
        << o.messages[0];
    EXPECT_EQ(fs::exists(state / "table.bad2.db"), c.database_left);
    EXPECT_EQ(fs::exists(state / "table.bad2.db-wal"), c.log_left);
    if (c.database_left) {
      EXPECT_TRUE(file_bytes(state / "table.bad2.db") == db_bytes);
    }
    if (c.log_left) {
      EXPECT_TRUE(file_bytes(state / "table.bad2.db-wal") == log_bytes);
    }
    EXPECT_EQ(file_bytes(state / "table.bad1.db-shm"), "an index");
    // The fresh table took the old one's place, and is kept.
    const Opening again = open_and_save(state.string());
    EXPECT_TRUE(again.resumed);
    EXPECT_EQ(again.notices, std::vector<std::string>{" The table was resumed as it was left"});
  }
}

// The state directory is this user's alone: one that others can write or another user owns is
// not used (the table plays, not kept, and says why), the files are made for this user alone,
// and the database is never reached through a link.
TEST(KeptTableFaults, TheTableIsKeptOnlyWhereItIsThisUsersOwn) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& state)> make;
    const char* notice;
    const char* why;
  };
  const Case cases[] = {
      {"a directory every user can write",
       [](const fs::path& state) {
         fs::create_directories(state);
         fs::permissions(state, fs::perms::all);
       },
       " Not kept: its directory is not private", "can be written by every user"},
      {"a directory another user owns",
       [](const fs::path& state) {
         fs::create_directories(state);
         if (::chown(state.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
           GTEST_SKIP() << "cannot give a directory to another user here";
       },
       " Not kept: its directory is not private", "belongs to another user"},
      {"the database a link to an empty file",
       [](const fs::path& state) {
         fs::create_directories(state);
         std::ofstream(state.parent_path() / "elsewhere");
         fs::create_symlink(state.parent_path() / "elsewhere", state / "table.db");
       },
       " This table will not be kept", "is a symbolic link"},
      {"the database a dangling link",
       [](const fs::path& state) {
         fs::create_directories(state);
         fs::create_symlink(state.parent_path() / "nowhere", state / "table.db");
       },
       " This table will not be kept", "is a symbolic link"},
      {"the log a link",
       [](const fs::path& state) {
         fs::create_directories(state);
         fs::create_symlink(state.parent_path() / "nowhere", state / "table.db-wal");
       },
       " This table will not be kept", "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    const fs::path state = dir.path() / "tavorn";
    c.make(state);
    if (::testing::Test::IsSkipped()) return;
    const Opening o = open_and_save(state.string());
    EXPECT_FALSE(o.keeping);
    EXPECT_EQ(o.notices, std::vector<std::string>{c.notice});
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_NE(o.messages[0].find(c.why), std::string::npos) << o.messages[0];
    // Nothing was made through the links, nor beside them.
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    if (fs::exists(dir.path() / "elsewhere")) {
      EXPECT_EQ(fs::file_size(dir.path() / "elsewhere"), 0u);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere-wal"));
  }
  // Where all is well, the files are this user's alone, whatever the umask lets others read.
  ScratchDirectory dir;
  const fs::path state = dir.path() / "tavorn";
  const mode_t umask_before = ::umask(022);
  keep_then_kill(state.string(), 2);
  ::umask(umask_before);
  for (const char* name : {"table.db", "table.db-wal", "table.db-shm", "lock"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(state / name));
    EXPECT_EQ(fs::status(state / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

// A start that ends before the table is shown leaves nothing behind: no directory, no lock.
TEST(KeptTableFaults, AStartGivenUpLeavesNothingBehind) {
  ScratchDirectory dir;
  const fs::path state = dir.path() / "a" / "b" / "tavorn";
  TableKeeper keeper;
  Facts facts;
  std::optional<RandomState> random;
  std::string refusal;
  ASSERT_TRUE(keeper.open(state.string(), false, facts, random, refusal));
  ASSERT_TRUE(fs::exists(state / "lock"));
  keeper.abandon();
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  // Directories that were there before stay, and so does a lock another start made.
  fs::create_directories(state);
  std::ofstream(state / "lock");
  TableKeeper second;
  ASSERT_TRUE(second.open(state.string(), false, facts, random, refusal));
  second.abandon();
  EXPECT_TRUE(fs::exists(state / "lock"));
}

TEST(Tally, NamesThePlayersWhoPlayedTheBankAndTheTurns) {
  Facts facts = fresh_table();
  EXPECT_EQ(tally_text(facts, 0), "Dealer: $0\nTurns dealt: 0\n");
  stake(facts, Bet{4, 2, 10, Copper::normal, Size::full, 0});
  add_to_winnings(facts, 2, 7);
  add_to_bank(facts, -7);
  stake(facts, Bet{4, 9, 6, Copper::coppered, Size::half, 1}, true);
  EXPECT_EQ(tally_text(facts, 12),
            "Player 2: $7 winnings, $0 on the layout, $7 in all\n"
            "Player 4: $-16 winnings, $16 on the layout, $0 in all\n"
            "Dealer: $-7\nTurns dealt: 12\n");
}

}  // namespace
}  // namespace tavorn
