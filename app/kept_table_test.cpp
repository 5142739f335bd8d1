#include "app/kept_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
    ::signal(SIGXFSZ, SIG_IGN);
    std::uintmax_t biggest = 0;
    for (const auto& e : fs::directory_iterator(state))
      biggest = std::max<std::uintmax_t>(biggest, fs::file_size(e.path()));
    rlimit limit{biggest + 20000, biggest + 20000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(12);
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
