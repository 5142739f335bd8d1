// The kept table through the real program: a quit and a restart bring the table back as it was
// and the cards come as they would have; a second program on the same table is turned away; a
// place that cannot be written, and a file that is no table, are said once and lose nothing; the
// tally after a quit and the summary of --stats.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/kept_table.h"
#include "store/store.h"
#include "tests/support/built_program.h"
#include "tests/support/old_table_file.h"
#include "tests/support/pty_program.h"
#include "tests/support/table_states.h"
#include "tests/support/tmux_pane.h"

namespace tavorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPrompt = " F1=Help  Arrows/Enter=Pick  Esc=Exit";

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The kept table in the state directory `state`, read as a new start would read it.
struct Kept {
  Store::Opened how = Store::Opened::failed;
  bool has_table = false;
  Facts facts;
  RandomState random;
  std::string why;
  std::optional<TableHistory> history;
};

Kept read_kept(const fs::path& state) {
  Kept k;
  std::unique_ptr<Store> store =
      Store::open((state / "tavorn" / "table.db").string(), true, k.how, k.why);
  if (!store) return k;
  k.how = store->load(k.facts, k.random, k.has_table, k.why);
  k.history = store->history(k.why);
  return k;
}

// The table's rows in a pane, the status line left out: what a restart must bring back.
std::vector<std::string> table_rows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines)
    if (line.find("F1=Help") == std::string::npos && line.find("resumed") == std::string::npos)
      rows.push_back(line);
  return rows;
}

class KeptTablePane {
 public:
  KeptTablePane(const fs::path& dir, const std::string& commands) : pane_(dir, 80, 25, commands) {}

  // Waits for the main menu with the prompt (or a notice) on the status line and nothing more
  // to come.
  bool main_menu(const std::string& status = kPrompt) const {
    return pane_.wait_for_text(status) && settled();
  }
  // Waits until all that was typed was read and the screen stays as it is.
  bool settled() const {
    std::string shown = pane_.screen();
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(100ms);
      std::string now = pane_.screen();
      if (now == shown && pane_.input_read()) return true;
      shown = std::move(now);
    }
    return false;
  }
  // Types the keys one by one, each once the one before was read.
  void keys(const std::string& names, std::size_t count = std::string::npos) const {
    std::istringstream in(names);
    std::size_t typed = 0;
    for (std::string name; typed < count && in >> name; ++typed) {
      pane_.keys(name);
      for (int i = 0; i < 200 && !pane_.input_read(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool step(const std::string& keys, const std::string& then = kPrompt) const {
    this->keys(keys);
    return main_menu(then);
  }
  // From the shuffle's end: Player 1 bets on the Ace and leaves the bet menu; then a Deal.
  bool bet_and_deal() const {
    return step("Enter") && step("Enter", "Esc=Done") && step("Enter", "Esc=Back") &&
           step("Enter", "Esc=Done") && step("Escape") && step("Up") && step("Enter");
  }
  bool shows(const std::string& text) const {
    return pane_.screen().find(text) != std::string::npos;
  }
  const TmuxPane& pane() const { return pane_; }

 private:
  TmuxPane pane_;
};

// A table quit and resumed shows what it showed, and deals what it would have dealt without the
// quit in between.
TEST(KeptTable, AQuitAndARestartComeBackAsItWasAndDealOnAlike) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  // Two panes, each in a directory of its own (a pane keeps its script and files there).
  ScratchDir dir, other;
  const std::string binary = shell_quoted(kBinary);
  KeptTablePane broken(dir.path(), "export XDG_STATE_HOME=" + shell_quoted(dir.path() / "a") +
                                       "; " + binary + " --new --seed=11; " + binary);
  KeptTablePane straight(other.path(), "export XDG_STATE_HOME=" + shell_quoted(dir.path() / "b") +
                                           "; " + binary + " --seed=11");
  for (const KeptTablePane* p : {&broken, &straight}) {
    ASSERT_TRUE(p->pane().wait_for_text("Done shuffling")) << p->pane().screen();
    ASSERT_TRUE(p->bet_and_deal()) << p->pane().screen();
  }
  const std::vector<std::string> before = table_rows(broken.pane().lines());
  ASSERT_TRUE(broken.step("Escape", "quit?"));
  ASSERT_TRUE(broken.step("y", " The table was resumed as it was left")) << broken.pane().screen();
  EXPECT_EQ(table_rows(broken.pane().lines()), before) << broken.pane().screen();
  // The notice is said once; the next pass has the prompt again.
  for (const KeptTablePane* p : {&broken, &straight})
    for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(p->step("Enter")) << p->pane().screen();
  EXPECT_EQ(broken.pane().lines(), straight.pane().lines());

  const Kept a = read_kept(dir.path() / "a");
  const Kept b = read_kept(dir.path() / "b");
  ASSERT_TRUE(a.has_table) << a.why;
  ASSERT_TRUE(b.has_table) << b.why;
  EXPECT_EQ(a.facts.card_deck.to_vector(), b.facts.card_deck.to_vector());
  EXPECT_EQ(a.facts.bet.to_vector(), b.facts.bet.to_vector());
  EXPECT_EQ(a.random, b.random);
  ASSERT_TRUE(a.history);
  EXPECT_EQ(a.history->sessions, 2);
  EXPECT_EQ(a.history->turns, 4);
}

// Starts a table in a pty and brings it to the main menu.
void to_main_menu(PtyProgram& program, const std::string& status = "F1=Help") {
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.to_main_menu(status)) << program.output();
}

// Whether the output from `mark` on shows a turn dealt: its winner, or a split. Only the changed
// cells are sent, so a split over the soda's line comes without the S the two share, and the
// blank after "Winner:" may be moved over.
auto dealt(std::size_t mark) {
  return [mark](const std::string& out) {
    return out.find("Winner:", mark) != std::string::npos ||
           out.find("plit: ", mark) != std::string::npos;
  };
}

// From the main menu on Player 1, Up to Deal and Enter: true once the turn shows and the output
// is quiet again.
bool deal_a_turn(PtyProgram& program) {
  program.type("\x1b[A");
  program.settle(100ms);
  const std::size_t mark = program.output().size();
  program.type("\r");
  if (!program.wait_for(dealt(mark))) return false;
  program.settle(100ms);
  return true;
}

// With the highlight on Deal already: Enter, and true once the turn is drawn and all is quiet
// (the winner's line is drawn by the first turn; later ones change its cards alone).
bool deal_again(PtyProgram& program) {
  const std::size_t mark = program.output().size();
  program.type("\r");
  if (!program.wait_for([mark](const std::string& out) { return out.size() > mark; })) return false;
  program.settle(100ms);
  return true;
}

// Quits from the main menu; gives what came after the terminal was given back.
std::string quit(PtyProgram& program, int want_status = 0) {
  program.type("\x1b");
  program.settle(100ms);
  program.type("y");
  const std::optional<int> status = program.finish();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == want_status);
  const std::string& out = program.output();
  std::size_t at = out.rfind("\x1b[?1049l");
  at = at == std::string::npos ? 0 : at + 8;
  // Past the last sequences of the giving back (the window title put back, say).
  while (out.compare(at, 2, "\x1b[") == 0) {
    std::size_t end = at + 2;
    while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7e)) ++end;
    at = end + 1;
  }
  return at < out.size() ? out.substr(at) : "";
}

TEST(KeptTable, ASecondProgramOnTheSameTableIsTurnedAwayBeforeTheTerminal) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  PtyProgram first(kBinary, dir.path().string(), environment({.state = state}));
  to_main_menu(first);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--new"}, {"--seed=3"}}) {
    PtyProgram second(kBinary, dir.path().string(), environment({.state = state}), 25, 80,
                      PtyStart{.args = args});
    ASSERT_TRUE(second.started());
    const std::optional<int> status = second.finish();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    const std::string& out = second.output();
    EXPECT_NE(out.find("tavorn: the table in " + (state / "tavorn").string() +
                       " is open in another tavorn"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "the terminal was touched: " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  // The first goes on and keeps saving: a Deal is kept.
  ASSERT_TRUE(deal_a_turn(first)) << first.output();
  const std::string after = quit(first);
  EXPECT_NE(after.find("Turns dealt: 1"), std::string::npos) << after;
  const Kept kept = read_kept(state);
  ASSERT_TRUE(kept.has_table) << kept.why;
  ASSERT_TRUE(kept.history);
  EXPECT_EQ(kept.history->turns, 1);
}

// An ending signal writes nothing (the table is saved already) and loses nothing: the next start
// resumes the table with the Deal dealt before the signal.
TEST(KeptTable, EndingSignalsKeepTheTable) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    const fs::path state = dir.path() / "state";
    {
      PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
      to_main_menu(program);
      ASSERT_TRUE(deal_a_turn(program)) << program.output();
      ASSERT_TRUE(program.signal(sig));
      const std::optional<int> status = program.finish();
      ASSERT_TRUE(status);
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + sig) << *status;
    }
    const Kept kept = read_kept(state);
    ASSERT_TRUE(kept.has_table) << kept.why;
    ASSERT_TRUE(kept.history);
    EXPECT_EQ(kept.history->turns, 1);
    PtyProgram again(kBinary, dir.path().string(), environment({.state = state}));
    ASSERT_TRUE(again.started());
    EXPECT_TRUE(again.wait_for_text("The table was resumed")) << again.output();
    again.settle(100ms);
    EXPECT_EQ(quit(again),
              "Dealer: $" + std::to_string(kept.facts.dealer->bank) + "\r\nTurns dealt: 0\r\n");
  }
}

// Places the table cannot be kept in: it plays, says so once, and tells why after the end.
TEST(KeptTable, APlaceThatCannotBeWrittenPlaysAndSaysSoOnce) {
  struct Case {
    const char* what;
    std::string state;  // XDG_STATE_HOME, under the scratch directory unless absolute
  };
  const Case cases[] = {
      {"a path through a regular file", "plain/state"},
      {"a place no directory can be made in", "/proc/self/attr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::ofstream(dir.path() / "plain") << "not a directory\n";
    const fs::path state = c.state[0] == '/' ? fs::path(c.state) : dir.path() / c.state;
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    to_main_menu(program, " This table will not be kept");
    // The next pass has the prompt, and the notice never comes back.
    const std::size_t mark = program.output().size();
    program.type("\x1b[A");
    program.settle(100ms);
    program.type("\r");
    ASSERT_TRUE(program.wait_for_text("F1=Help", mark));
    program.settle(100ms);
    const std::string after = quit(program);
    EXPECT_EQ(program.output().find("will not be kept", mark), std::string::npos);
    EXPECT_NE(after.find("tavorn: the table was not kept: "), std::string::npos) << after;
    EXPECT_NE(after.find("Turns dealt: 1"), std::string::npos) << after;
  }
}

// A limit on file sizes, set on the real program as ulimit -f sets it: the save that meets it
// fails as on a full disk, said once, and the table plays on; the table saved last is resumed.
TEST(KeptTable, ALimitOnFileSizesIsAFullDiskNotAnEnd) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  const std::string notice = "Saving failed";  // " Saving failed: the table is not kept"
  int deals = 0;
  {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}), 25, 80,
                       PtyStart{.args = {}, .file_size_limit = 150000});
    to_main_menu(program);
    while (deals < 60 && program.output().find(notice) == std::string::npos) {
      ASSERT_TRUE(deals == 0 ? deal_a_turn(program) : deal_again(program))
          << "deal " << deals + 1 << ": " << program.output();
      ++deals;
    }
    ASSERT_NE(program.output().find(notice), std::string::npos) << "the limit never bit";
    // It plays on, and says it once.
    const std::size_t mark = program.output().size();
    ASSERT_TRUE(deal_again(program)) << program.output().substr(mark);
    ASSERT_TRUE(deal_again(program)) << program.output().substr(mark);
    EXPECT_EQ(program.output().find(notice, mark), std::string::npos);
    const std::string after = quit(program);
    EXPECT_NE(after.find("tavorn: the table could not be saved: "), std::string::npos) << after;
    EXPECT_NE(after.find("Turns dealt: " + std::to_string(deals + 2)), std::string::npos) << after;
  }
  const Kept kept = read_kept(state);
  ASSERT_TRUE(kept.has_table) << kept.why;
  ASSERT_TRUE(kept.history);
  EXPECT_EQ(kept.history->turns, deals - 1);  // every turn up to the one whose save failed
  PtyProgram again(kBinary, dir.path().string(), environment({.state = state}));
  ASSERT_TRUE(again.started());
  EXPECT_TRUE(again.wait_for_text("resumed")) << again.output();
  again.settle(100ms);
  quit(again);
}

TEST(KeptTable, AFileThatIsNoTableIsSetAsideAndNamed) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  fs::create_directories(state / "tavorn");
  const std::string garbage = "SQLite format 3";  // a header and nothing after it
  std::ofstream(state / "tavorn" / "table.db", std::ios::binary) << garbage;
  std::ofstream(state / "tavorn" / "table.bad1.db", std::ios::binary) << "set aside before";

  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
  to_main_menu(program, " Unusable table moved to table.bad2.db");
  const std::string after = quit(program);
  EXPECT_NE(after.find("it was set aside as " + (state / "tavorn" / "table.bad2.db").string()),
            std::string::npos)
      << after;
  EXPECT_EQ(read_bytes(state / "tavorn" / "table.bad2.db"), garbage);
  EXPECT_EQ(read_bytes(state / "tavorn" / "table.bad1.db"), "set aside before");
  // The fresh table took its place.
  const Kept kept = read_kept(state);
  EXPECT_TRUE(kept.has_table) << kept.why;
}

// Runs the program without a terminal, as a pipe would: its standard output and exit status.
std::string run_plain(const fs::path& state, const std::string& args, int& status) {
  const std::string command = "XDG_STATE_HOME=" + shell_quoted(state.string()) + " " +
                              shell_quoted(kBinary) + " " + args + " 2>&1";
  std::string out = shell(command, &status);
  return out;
}

TEST(KeptTable, TheTallyAfterAQuitAndTheStatsSummary) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  int status = -1;
  EXPECT_EQ(run_plain(state, "--stats", status),
            "No table is kept in " + (state / "tavorn").string() + "\n");
  EXPECT_EQ(status, 0);

  for (int session = 0; session < 2; ++session) {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    ASSERT_TRUE(program.started());
    if (session == 0) {
      to_main_menu(program);
      // Player 1 stakes on the Ace; then a Deal.
      for (const char* key : {"\r", "\r", "\r", "\x1b", "\x1b[A", "\r"}) {
        program.type(key);
        program.settle(100ms);
      }
    } else {
      ASSERT_TRUE(program.wait_for_text("resumed")) << program.output();
      program.settle(100ms);
    }
    const std::string after = quit(program);
    const Kept kept = read_kept(state);
    ASSERT_TRUE(kept.has_table) << kept.why;
    // The money as it stands: the winnings, the stake still on the layout and their sum.
    const Money won = winnings_of(kept.facts, 1);
    const Money staked = stakes_of(kept.facts, 1);
    const std::string tally = "Player 1: $" + std::to_string(won) + " winnings, $" +
                              std::to_string(staked) + " on the layout, $" +
                              std::to_string(won + staked) + " in all\r\nDealer: $" +
                              std::to_string(kept.facts.dealer->bank) +
                              "\r\nTurns dealt: " + (session == 0 ? "1" : "0") + "\r\n";
    EXPECT_EQ(after, tally);
  }
  const Kept kept = read_kept(state);
  const std::string out = run_plain(state, "--stats", status);
  EXPECT_EQ(status, 0);
  const Money now = winnings_of(kept.facts, 1);
  const Money staked = stakes_of(kept.facts, 1);
  const Money bank = kept.facts.dealer->bank;
  // One turn dealt: the best and the worst are what the player has now.
  EXPECT_EQ(out, "Sessions: 2\nTurns dealt: 1\nPlayer 1: $" + std::to_string(now) + " winnings, $" +
                     std::to_string(staked) + " on the layout, $" + std::to_string(now + staked) +
                     " in all; best $" + std::to_string(now) + ", worst $" + std::to_string(now) +
                     "\nDealer: $" + std::to_string(bank) + " now, highest $" +
                     std::to_string(std::max(bank, 0)) + ", lowest $" +
                     std::to_string(std::min(bank, 0)) + "\n");
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// --stats reads the table as it is and leaves no file a quit does not leave; a start that ends
// before the table is shown (no terminal) makes no directory and no file.
TEST(KeptTable, StatsAndAStartWithoutATerminalLeaveNoFiles) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  int status = -1;
  run_plain(state, "", status);  // standard input is no terminal
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(state));
  {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    to_main_menu(program);
    ASSERT_TRUE(deal_a_turn(program)) << program.output();
    quit(program);
  }
  const std::vector<std::string> after_quit = names_in(state / "tavorn");
  EXPECT_EQ(after_quit, (std::vector<std::string>{"lock", "table.db"}));
  const std::string kept = read_bytes(state / "tavorn" / "table.db");
  const std::string out = run_plain(state, "--stats", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Turns dealt: 1\n"), std::string::npos) << out;
  EXPECT_EQ(names_in(state / "tavorn"), after_quit);
  EXPECT_TRUE(read_bytes(state / "tavorn" / "table.db") == kept);
  // While a table is played, --stats answers at once with what is saved.
  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
  ASSERT_TRUE(program.wait_for_text("resumed")) << program.output();
  program.settle(100ms);
  ASSERT_TRUE(deal_again(program)) << program.output();  // resumed on Deal, the item last used
  const std::string playing = run_plain(state, "--stats", status);
  EXPECT_NE(playing.find("Turns dealt: 2\n"), std::string::npos) << playing;
  EXPECT_EQ(status, 0);
  quit(program);
}

// The files of a kept table as a copy taken at one moment finds them.
struct Image {
  std::optional<std::string> db, log;
};

Image take_image(const fs::path& tavorn_dir, bool log_first) {
  Image image;
  auto copy = [&](std::optional<std::string>& into, const fs::path& path) {
    if (fs::exists(path)) into = read_bytes(path);
  };
  if (log_first) copy(image.log, tavorn_dir / "table.db-wal");
  copy(image.db, tavorn_dir / "table.db");
  if (!log_first) copy(image.log, tavorn_dir / "table.db-wal");
  return image;
}

// What a start on an image makes of it.
struct Started {
  bool resumed = false;
  bool set_aside = false;  // with the notice that names it
  Facts facts;
  std::optional<RandomState> random;
};

Started start_on(const Image& image) {
  ScratchDir dir;
  const fs::path state = dir.path() / "tavorn";
  fs::create_directories(state);
  fs::permissions(state, fs::perms::owner_all);
  if (image.db) std::ofstream(state / "table.db", std::ios::binary) << *image.db;
  if (image.log) std::ofstream(state / "table.db-wal", std::ios::binary) << *image.log;
  Started s;
  TableKeeper keeper;
  std::string refusal;
  EXPECT_TRUE(keeper.open(state.string(), false, s.facts, s.random, refusal)) << refusal;
  s.resumed = keeper.resumed();
  // A table that was set aside says so at the first save, the fresh table's.
  if (!s.resumed) keeper.action_done(fresh_table());
  for (std::string n = keeper.take_notice(); !n.empty(); n = keeper.take_notice())
    s.set_aside = s.set_aside || n.find(" Unusable table moved to table.bad") == 0;
  return s;
}

// A game as the images hold it: every fact that a Deal changes, and the random source.
struct Game {
  std::vector<Bet> bets;
  std::vector<Winnings> winnings;
  std::optional<Dealer> dealer;
  std::vector<CardDeck> deck;
  std::vector<CardCue> cues;
  std::optional<TopCards> top;
  std::optional<RandomState> random;
  bool operator==(const Game&) const = default;
};

Game game_of(const Started& s) {
  return {s.facts.bet.to_vector(),
          s.facts.winnings.to_vector(),
          s.facts.dealer,
          s.facts.card_deck.to_vector(),
          s.facts.card_cue.to_vector(),
          s.facts.top_cards,
          s.random};
}

// Copies of the files taken at random moments while a game plays, as a power cut, a backup or a
// sync tool leaves them: a start on each copy resumes a table the game passed through, or sets
// the copy aside with a notice; never a changed game in silence.
TEST(KeptTable, CopiesTakenWhileItPlaysResumeATablePlayedOrAreSetAside) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  const fs::path tavorn_dir = state / "tavorn";
  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}), 25, 80,
                     PtyStart{.args = {"--seed=1851"}});
  to_main_menu(program);
  // Player 1 stakes on the Ace, and a Deal.
  for (const char* key : {"\r", "\r", "\r", "\x1b"}) {
    program.type(key);
    program.settle(60ms);
  }
  ASSERT_TRUE(deal_a_turn(program)) << program.output();
  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  SCOPED_TRACE("copy seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<Game> played;
  std::vector<Image> images;
  {
    const Started now = start_on(take_image(tavorn_dir, false));
    ASSERT_TRUE(now.resumed);
    played.push_back(game_of(now));
  }
  for (int deal = 0; deal < 30; ++deal) {
    const std::size_t mark = program.output().size();
    program.type("\r");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    images.push_back(take_image(tavorn_dir, random() % 2 == 0));
    ASSERT_TRUE(program.wait_for([mark](const std::string& out) { return out.size() > mark; }));
    program.settle(60ms);
    const Started settled = start_on(take_image(tavorn_dir, false));
    ASSERT_TRUE(settled.resumed) << "after deal " << deal + 1;
    played.push_back(game_of(settled));
  }
  quit(program);
  int resumed = 0, set_aside = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("copy " + std::to_string(i));
    const Started s = start_on(images[i]);
    if (s.resumed) {
      ++resumed;
      EXPECT_EQ(check_state(s.facts), "");
      EXPECT_NE(std::find(played.begin(), played.end(), game_of(s)), played.end())
          << "a table the game never had";
    } else {
      ++set_aside;
      EXPECT_TRUE(s.set_aside) << "a fresh table in place of the kept one, and not a word";
    }
  }
  EXPECT_GT(resumed, 0);
}

TEST(KeptTable, NoSaveReadsAndWritesNothing) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  // A kept table that --no-save must neither resume nor touch.
  {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    to_main_menu(program);
    quit(program);
  }
  const std::string kept_bytes = read_bytes(state / "tavorn" / "table.db");
  ASSERT_FALSE(kept_bytes.empty());
  std::vector<std::string> names_before;
  for (const auto& e : fs::directory_iterator(state / "tavorn")) names_before.push_back(e.path());

  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}), 25, 80,
                     PtyStart{.args = {"--no-save"}});
  to_main_menu(program);         // a welcome and a shuffle: nothing was resumed
  EXPECT_EQ(quit(program), "");  // and no tally
  EXPECT_TRUE(read_bytes(state / "tavorn" / "table.db") == kept_bytes);
  std::vector<std::string> names_after;
  for (const auto& e : fs::directory_iterator(state / "tavorn")) names_after.push_back(e.path());
  EXPECT_EQ(names_after, names_before);
}

// History reads what the table keeps: two turns dealt, the program killed, and the next start
// shows them, and the turn it deals after them.
TEST(KeptTable, HistoryShowsTheTurnsDealtBeforeAKill) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    to_main_menu(program);
    ASSERT_TRUE(deal_a_turn(program)) << program.output();
    ASSERT_TRUE(deal_again(program)) << program.output();
    ASSERT_TRUE(program.signal(SIGKILL));
    program.finish();
  }
  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text("The table was resumed")) << program.output();
  program.settle(100ms);
  ASSERT_TRUE(deal_again(program)) << program.output();  // resumed on Deal, the item last used
  const std::size_t mark = program.output().size();
  program.type("h");
  program.settle(100ms);
  program.type("\r");
  ASSERT_TRUE(program.wait_for_text("this deal: 3 turns", mark)) << program.output().substr(mark);
  program.settle(100ms);
  // Each turn's bank change is known, the two of the killed run's from the kept history: $0 three
  // times (no stake was down), and no "?" of a turn without a record.
  const std::string shown = program.output().substr(mark);
  std::size_t even = 0;
  for (std::size_t at = shown.find("$0"); at != std::string::npos; at = shown.find("$0", at + 1))
    ++even;
  EXPECT_EQ(even, 3u) << shown;
  program.type("\x1b");
  program.settle(100ms);
  quit(program);
}

// With --no-save nothing is kept, yet History shows the turns this run has dealt.
TEST(KeptTable, NoSaveHistoryShowsThisRunsTurns) {
  ScratchDir dir;
  PtyProgram program(kBinary, dir.path().string(), environment({.state = dir.path() / "state"}), 25,
                     80, PtyStart{.args = {"--no-save"}});
  to_main_menu(program);
  ASSERT_TRUE(deal_a_turn(program)) << program.output();
  ASSERT_TRUE(deal_again(program)) << program.output();
  const std::size_t mark = program.output().size();
  program.type("h");
  program.settle(100ms);
  program.type("\r");
  EXPECT_TRUE(program.wait_for_text("this deal: 2 turns", mark)) << program.output().substr(mark);
  program.type("\x1b");
  program.settle(100ms);
  EXPECT_EQ(quit(program), "");
  EXPECT_FALSE(fs::exists(dir.path() / "state" / "tavorn" / "table.db"));
}

}  // namespace
}  // namespace tavorn

namespace tavorn {
namespace {

// One step of a scripted game, from the main menu back to it, by keys that do not depend on
// where the highlights stand (Home first).
struct Step {
  std::string keys;      // tmux key names
  bool betting = false;  // the keys end in the Bet Action menu, or at a refusal shown there
};

std::string down(int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += " Down";
  return keys;
}

Step deal() {
  return {"Home Enter"};
}
// Player `player` takes bet action `action` (0 Normal, 1 Coppered, 2 Halved, 3 Barred, 4 Collect)
// on the rank in place `rank` (0 for the Ace) and leaves the Bet Action menu.
Step bet(int player, int action, int rank) {
  return {
      "Home" + down(player) + " Enter Home" + down(action) + " Enter Home" + down(rank) + " Enter",
      true};
}

std::vector<Step> scripted_game() {
  std::vector<Step> steps;
  for (int round = 0; round < 4; ++round) {
    steps.push_back(bet(1 + round % 5, 0, (3 * round) % 13));
    steps.push_back(bet(2 + round % 4, 1, (5 * round + 2) % 13));
    steps.push_back(deal());
    steps.push_back(bet(1 + round % 5, 2, (3 * round) % 13));
    steps.push_back(bet(3, 3, (7 * round + 1) % 13));
    steps.push_back(deal());
    steps.push_back(deal());
  }
  return steps;
}

// Kill -9 at random moments of a scripted game, many times over: after each, the restarted
// table is one that passes the whole-state check; where the kill came while the table waited,
// it is exactly the table the screen showed last.
TEST(KeptTable, KillsAtRandomMomentsLeaveTheLastSettledTable) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  // The program again after every kill, until the file `stop` is there.
  const std::string binary = shell_quoted(kBinary);
  KeptTablePane pane(dir.path(), "export XDG_STATE_HOME=" + shell_quoted(state.string()) +
                                     "; while [ ! -e stop ]; do sh -c 'echo $$ > pid; exec \"$0\" "
                                     "--seed=1851' " +
                                     binary + "; done");
  ASSERT_TRUE(pane.pane().wait_for_text("Done shuffling")) << pane.pane().screen();
  ASSERT_TRUE(pane.step("Enter")) << pane.pane().screen();

  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  SCOPED_TRACE("kill seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int kills = 0;
  for (const Step& step : scripted_game()) {
    const int moment = static_cast<int>(random() % 3);  // 0: no kill, 1: settled, 2: mid-step
    const std::string pid_text = pane.pane().file("pid");
    const pid_t pid = std::atoi(pid_text.c_str());
    ASSERT_GT(pid, 0);
    if (moment == 2) {
      // Part of the step's keys, and the kill at once, whatever the table is doing.
      const std::size_t names =
          static_cast<std::size_t>(std::count(step.keys.begin(), step.keys.end(), ' ') + 1);
      pane.keys(step.keys, 1 + random() % names);
    } else {
      if (step.betting) {
        // A refusal (no such bet to halve, say) waits for a key; then the player is done.
        pane.keys(step.keys);
        ASSERT_TRUE(pane.settled()) << pane.pane().screen();
        if (pane.shows("-- press Enter")) {
          ASSERT_TRUE(pane.step("Enter", "Esc=Done"));
        }
        ASSERT_TRUE(pane.step("Escape")) << pane.pane().screen();
      } else {
        ASSERT_TRUE(pane.step(step.keys)) << pane.pane().screen();
      }
      if (moment == 0) continue;
    }
    const std::vector<std::string> settled = table_rows(pane.pane().lines());
    fs::remove(dir.path() / "pid");
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ++kills;
    ASSERT_TRUE(pane.pane().wait_for([&](const std::vector<std::string>&) {
      return std::atoi(pane.pane().file("pid").c_str()) > 0;
    }));
    ASSERT_TRUE(pane.main_menu(" The table was resumed as it was left")) << pane.pane().screen();
    const Kept kept = read_kept(state);
    ASSERT_EQ(kept.how, Store::Opened::ok) << kept.why;
    ASSERT_TRUE(kept.has_table) << "after kill " << kills << ": " << kept.why;
    EXPECT_EQ(check_state(kept.facts), "");
    if (moment == 1) {
      EXPECT_EQ(table_rows(pane.pane().lines()), settled) << "after kill " << kills << ":\n"
                                                          << pane.pane().screen();
    }
  }
  EXPECT_GT(kills, 5);
  std::ofstream(dir.path() / "stop") << "";
  pane.pane().keys("Escape");
  pane.pane().keys("y");
}

}  // namespace
}  // namespace tavorn

namespace tavorn {
namespace {

// What can be taken back is kept with the table: bet actions made before a quit or a kill are
// taken back after the restart, one at a time, back to the last Deal.
TEST(KeptTable, TakeBacksGoOnAcrossAQuitAndAKill) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    bool kill;  // else a quit
  };
  for (const Case c : {Case{.name = "quit", .kill = false}, Case{.name = "kill", .kill = true}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path state = dir.path() / "state";
    const std::string binary = shell_quoted(kBinary);
    KeptTablePane pane(dir.path(), "export XDG_STATE_HOME=" + shell_quoted(state.string()) +
                                       "; while [ ! -e stop ]; do sh -c 'echo $$ > pid; exec "
                                       "\"$0\" --seed=11' " +
                                       binary + "; done");
    ASSERT_TRUE(pane.pane().wait_for_text("Done shuffling")) << pane.pane().screen();
    ASSERT_TRUE(pane.step("Enter")) << pane.pane().screen();
    // Player 1 puts $2 on the Ace, then $2 against the Deuce, and is done.
    pane.keys("Enter Enter Enter");
    ASSERT_TRUE(pane.settled());
    const Kept one_stake = read_kept(state);
    pane.keys("Down Enter Down Enter");
    ASSERT_TRUE(pane.settled());
    ASSERT_TRUE(pane.step("Escape")) << pane.pane().screen();
    ASSERT_EQ(read_kept(state).facts.bet.size(), 2u);
    ASSERT_EQ(one_stake.facts.bet.size(), 1u);

    auto end_and_resume = [&] {
      const pid_t pid = std::atoi(pane.pane().file("pid").c_str());
      ASSERT_GT(pid, 0);
      fs::remove(dir.path() / "pid");
      if (c.kill) {
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
      } else {
        ASSERT_TRUE(pane.step("Escape", "quit?"));
        pane.keys("y");
      }
      ASSERT_TRUE(pane.pane().wait_for([&](const std::vector<std::string>&) {
        return std::atoi(pane.pane().file("pid").c_str()) > 0;
      }));
      ASSERT_TRUE(pane.main_menu(" The table was resumed as it was left")) << pane.pane().screen();
    };
    ASSERT_NO_FATAL_FAILURE(end_and_resume());
    ASSERT_TRUE(pane.step("u", " Took back Player 1's $2 against 2")) << pane.pane().screen();
    Kept kept = read_kept(state);
    EXPECT_EQ(kept.facts.bet.to_vector(), one_stake.facts.bet.to_vector());
    EXPECT_EQ(kept.facts.winnings.to_vector(), one_stake.facts.winnings.to_vector());
    EXPECT_EQ(kept.facts.take_back, one_stake.facts.take_back);

    ASSERT_NO_FATAL_FAILURE(end_and_resume());
    ASSERT_TRUE(pane.step("u", " Took back Player 1's $2 on A")) << pane.pane().screen();
    ASSERT_TRUE(pane.step("u", " Nothing to take back")) << pane.pane().screen();
    kept = read_kept(state);
    ASSERT_TRUE(kept.has_table) << kept.why;
    EXPECT_TRUE(kept.facts.bet.empty());
    EXPECT_EQ(winnings_of(kept.facts, 1), 0);
    EXPECT_TRUE(kept.facts.take_back.empty());
    EXPECT_EQ(check_state(kept.facts), "");

    // In a player's Bet Action menu, u takes back that player's last: Player 3 puts $2 on the
    // Nine and takes it back there.
    pane.keys("3 Enter Home Enter 9 Enter");
    ASSERT_TRUE(pane.settled());
    ASSERT_EQ(read_kept(state).facts.bet.size(), 1u);
    ASSERT_TRUE(pane.step("u", " Took back Player 3's $2 on 9")) << pane.pane().screen();
    ASSERT_TRUE(pane.step("u", " Player 3 has nothing to take back")) << pane.pane().screen();
    EXPECT_TRUE(read_kept(state).facts.bet.empty());
    ASSERT_TRUE(pane.step("Escape")) << pane.pane().screen();

    std::ofstream(dir.path() / "stop") << "";
    pane.pane().keys("Escape");
    pane.pane().keys("y");
  }
}

// What the last release kept of a table played: its facts and its history, turn by turn, as that
// release wrote them, from a table the real program played.
struct PlayedOld {
  OldFile file;
  std::string stats;  // --stats of the table as it was played
};

PlayedOld play_and_keep_as_old(const fs::path& dir, const fs::path& state) {
  PlayedOld played;
  {
    PtyProgram program(kBinary, dir.string(), environment({.state = state}));
    to_main_menu(program);
    // Player 1 stakes on the Ace; then two Deals.
    for (const char* key : {"\r", "\r", "\r", "\x1b", "\x1b[A", "\r"}) {
      program.type(key);
      program.settle(100ms);
    }
    EXPECT_TRUE(deal_again(program)) << program.output();
    quit(program);
  }
  int status = -1;
  played.stats = run_plain(state, "--stats", status);
  EXPECT_EQ(status, 0) << played.stats;
  Store::Opened how = Store::Opened::failed;
  std::string why;
  const fs::path path = state / "tavorn" / "table.db";
  OldFile& old = played.file;
  {
    std::unique_ptr<Store> store = Store::open(path.string(), true, how, why);
    bool has_table = false;
    EXPECT_TRUE(store && store->load(old.facts, old.random, has_table, why) == Store::Opened::ok &&
                has_table)
        << why;
    if (!store) return played;
    const std::optional<std::vector<TurnEntry>> turns = store->turns(100, why);
    EXPECT_TRUE(turns) << why;
    if (turns)
      for (const TurnEntry& e : *turns) old.turns.push_back(OldTurn{1, 1, e.turn});
  }
  EXPECT_EQ(old.turns.size(), 2u);
  EXPECT_TRUE(old.facts.take_back.empty());  // a Deal leaves nothing to take back
  for (const char* ending : {"", "-wal", "-shm"}) fs::remove(path.string() + ending);
  EXPECT_TRUE(write_old_file(path.string(), old));
  return played;
}

// A table the last release kept resumes as it was left, with a notice naming the new table and
// the old file, kept aside byte for byte; its history reads in History and in --stats.
TEST(KeptTable, ATableKeptByTheLastReleaseResumesWithItsHistory) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  const PlayedOld played = play_and_keep_as_old(dir.path(), state);
  ASSERT_FALSE(HasFailure());
  const fs::path kept_dir = state / "tavorn";
  const std::string old_bytes = read_bytes(kept_dir / "table.db");
  {
    PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text(" table.db converted; old: table.v1.db")) << program.output();
    program.settle(100ms);
    // History: this deal's two turns, each with what the bank won or lost on it.
    const std::size_t mark = program.output().size();
    program.type("h");
    program.settle(100ms);
    program.type("\r");
    ASSERT_TRUE(program.wait_for_text("this deal: 2 turns", mark)) << program.output().substr(mark);
    program.settle(100ms);
    program.type("\x1b");
    ASSERT_TRUE(program.wait_for_text("resumed as it was left", mark))
        << program.output().substr(mark);
    program.settle(100ms);
    const std::string after = quit(program);
    EXPECT_NE(
        after.find("the table kept by an older tavorn (schema version 1) in " +
                   (kept_dir / "table.db").string() + " was converted; the old file is kept as " +
                   (kept_dir / "table.v1.db").string()),
        std::string::npos)
        << after;
  }
  const Kept kept = read_kept(state);
  ASSERT_TRUE(kept.has_table) << kept.why;
  EXPECT_EQ(rows_of(kept.facts), rows_of(played.file.facts));
  EXPECT_EQ(kept.random, played.file.random);
  EXPECT_TRUE(read_bytes(kept_dir / "table.v1.db") == old_bytes);
  // The figures of the table as it was played; the run that converted it is one more session.
  std::string stats = played.stats;
  const std::string one = "Sessions: 1\n";
  ASSERT_EQ(stats.rfind(one, 0), 0u) << stats;
  stats.replace(0, one.size(), "Sessions: 2\n");
  int status = -1;
  EXPECT_EQ(run_plain(state, "--stats", status), stats);
  EXPECT_EQ(status, 0);
}

// A table of the last release that fails the checks it made is set aside as any unusable file
// is, never converted, and a fresh table starts.
TEST(KeptTable, ATableOfTheLastReleaseThatFailsItsChecksIsSetAside) {
  ScratchDir dir;
  const fs::path state = dir.path() / "state";
  play_and_keep_as_old(dir.path(), state);
  ASSERT_FALSE(HasFailure());
  const fs::path kept_dir = state / "tavorn";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((kept_dir / "table.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE fact SET b = 14 WHERE kind = 5", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string old_bytes = read_bytes(kept_dir / "table.db");
  PtyProgram program(kBinary, dir.path().string(), environment({.state = state}));
  to_main_menu(program, " Unusable table moved to table.bad1.db");
  const std::string after = quit(program);
  EXPECT_NE(after.find("(it was kept by an older tavorn (schema version 1): a fact out of range); "
                       "it was set aside as " +
                       (kept_dir / "table.bad1.db").string()),
            std::string::npos)
      << after;
  EXPECT_TRUE(read_bytes(kept_dir / "table.bad1.db") == old_bytes);
  EXPECT_FALSE(fs::exists(kept_dir / "table.v1.db"));
  const Kept kept = read_kept(state);
  EXPECT_TRUE(kept.has_table) << kept.why;
  EXPECT_TRUE(kept.facts.bet.empty());
}

}  // namespace
}  // namespace tavorn
