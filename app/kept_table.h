// The table kept between runs: where it is kept, whether it is resumed, the save after every
// action, what the player is told when it cannot be kept, the tally after a quit and the summary
// of --stats.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/state_dir.h"
#include "store/store.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "table/table.h"

namespace tavorn {

class TableKeeper : public Keeper {
 public:
  TableKeeper() = default;

  // Opens the table kept in `dir` (empty: there is no place for one). Without `fresh`, a table
  // kept there is read into `facts` and `random` and resumed() is true. A table that cannot be
  // kept still plays: there is then a notice, and a message for the end. False, with `refusal`,
  // only when another program holds the same table: nothing may then be touched.
  bool open(const std::string& dir, bool fresh, Facts& facts, std::optional<RandomState>& random,
            std::string& refusal);

  // The random source whose state is saved with the table.
  void use_random(const MersenneSource* random) { random_ = random; }

  bool resumed() const { return resumed_; }
  // True while saves go through (or, before the first one, may).
  bool keeping() const { return (store_ != nullptr || connect_at_first_save_) && !save_failed_; }
  int turns_dealt() const { return turns_; }

  // Saves the table, with the turn just dealt, if any, in its history.
  void action_done(const Facts& facts) override;
  void turn_dealt(const DealtTurn& turn) override { dealt_ = turn; }
  // However the table ended: this run is recorded as a session of it, if no save did so.
  void table_ended();
  // The next notice for the status line, once each: "" when there is none.
  std::string take_notice() override;
  // The kept table's newest turns (at most kHistoryTurns) from where it is kept while saves go
  // through; else (nothing kept, or what is kept cannot be read or is behind) this run's turns.
  std::vector<KeptTurn> kept_turns() override;
  // The turns the history view reads from where the table is kept: a hundred deals.
  static constexpr int kHistoryTurns = 2500;
  // What went wrong with keeping the table, in full, for standard error after the end.
  const std::vector<std::string>& messages() const { return messages_; }

  // The table is not played after all (no terminal to play it on): what open() made, the
  // directories and the lock's file, is taken away again, and nothing is written.
  void abandon();

 private:
  void not_kept(const std::string& why, const char* notice = nullptr);
  // Opens the database at path_, setting aside a file that is no usable table. With `facts`, a
  // table kept there is read into it and `random` unless `fresh`; `read_only`: nothing is ever
  // written.
  void connect(bool fresh, bool read_only, Facts* facts, std::optional<RandomState>* random);
  // Reads the table an older tavorn kept at `path` into `facts` and `random`, for a run that
  // cannot keep it; nothing when there is none, or it cannot be read.
  bool set_aside_unusable(const std::string& path, const std::string& reason);
  void tell_converted(const std::string& path);
  void resume_old(const std::string& path, Facts& facts, std::optional<RandomState>& random);

  std::string path_;
  bool connect_at_first_save_ = false;
  std::unique_ptr<Store> store_;
  StateLock lock_;
  std::vector<std::string> made_;  // the directories open() made, outermost first
  const MersenneSource* random_ = nullptr;
  std::deque<std::string> notices_;
  std::vector<std::string> messages_;
  bool resumed_ = false;
  bool save_failed_ = false;
  int turns_ = 0;
  std::vector<KeptTurn> run_turns_;  // the turns dealt in this run, oldest first
  Money bank_ = 0;                   // the dealer's bank at the last action: before a turn
  std::optional<DealtTurn> dealt_;   // the turn dealt since the last save
};

// The text printed after a quit: each player who has played with the winnings the Winnings view
// shows, the stakes still on the layout and their sum, the dealer's bank, and the turns dealt in
// this run.
std::string tally_text(const Facts& facts, int turns_dealt);

// Prints the summary of the history kept in `dir` on standard output; gives the exit status.
int print_stats(const std::string& dir);

}  // namespace tavorn
