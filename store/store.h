// The kept table: the whole state of a table (every fact in order, the money's books and the
// random source's state) and the history of the turns dealt, in one SQLite database.
//
// Crash safety is SQLite's: the journal is a write-ahead log synced in full at every commit, and
// each save is one transaction, so a table read back is always one that was saved whole. The
// store knows nothing of screens or menus; it is told what to save and when.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "table/facts.h"
#include "table/random_source.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavorn {

struct FactRow;

// The version of the schema this program writes, kept in PRAGMA user_version.
inline constexpr int kSchemaVersion = 2;

// One turn dealt, for the history.
struct TurnRecord {
  int winner = 0;
  int loser = 0;
  std::vector<GhostBet> outcomes;  // each stake's outcome
  std::vector<Winnings> winnings;  // each player's winnings after the turn
  Money bank = 0;                  // the dealer's bank after the turn
};

// What the history says of the table kept now.
struct TableHistory {
  int sessions = 0;
  int turns = 0;
  int tables = 0;  // tables begun in this database, the kept one included
  struct Player {
    int player = 0;
    Money now = 0;
    Money best = 0;
    Money worst = 0;
  };
  std::vector<Player> players;
  Money bank_now = 0;
  Money bank_high = 0;
  Money bank_low = 0;
};

class Store {
 public:
  // How opening went.
  enum class Opened {
    ok,        // open and ready: a table may or may not be kept in it
    unusable,  // the file is no database of ours (damaged, truncated, of a newer schema)
    failed,    // it could not be opened or written here (permissions, I/O): leave it alone
  };

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the database at `path`, creating it and its schema when there is none. Gives the store
  // or, with `why` set, nothing and whether the file is unusable or merely out of reach.
  // `read_only`: never create or write anything.
  static std::unique_ptr<Store> open(const std::string& path, bool read_only, Opened& how,
                                     std::string& why);

  // Reads the kept table into `facts` and `random`. Gives ok with a table, ok with nothing kept
  // (has_table false), or unusable / failed with `why`. A table given passes check_state.
  Opened load(Facts& facts, RandomState& random, bool& has_table, std::string& why);

  // Saves the whole table in one transaction, with `turn` added to the history when given.
  // Nothing is written when the table is the one saved last and there is no turn. False, with
  // `why`, when the transaction could not be committed: the table saved before stays.
  bool save(const Facts& facts, const RandomState& random, const TurnRecord* turn,
            std::string& why);

  // From the next save on, the kept table is a new one (its history starts afresh).
  void begin_new_table() { new_table_ = true; }

  // Records this run as a session of the kept table where no save has yet (a run that changed
  // nothing writes nothing until it ends). Its start is the time the store was opened.
  bool record_session(std::string& why);

  // The history of the kept table; nothing, with `why`, when it cannot be read.
  std::optional<TableHistory> history(std::string& why);

 private:
  explicit Store(sqlite3* db);
  bool prepare();
  bool ensure_session(std::string& why);
  bool save_take_back(const std::vector<std::vector<FactRow>>& levels);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_fact_ = nullptr;
  std::vector<FactRow> last_saved_rows_;                    // the table saved last, as its rows
  std::vector<std::vector<FactRow>> last_saved_take_back_;  // its bet actions kept, as rows
  std::optional<RandomState> last_random_;
  bool new_table_ = false;
  bool read_only_ = false;
  bool has_take_back_ = true;  // the file has the table of bet actions kept
  std::int64_t table_no_ = 0;  // 0: not yet known
  std::int64_t session_ = 0;   // 0: no session row written yet
  std::string started_;        // when this run opened the store, as SQLite's datetime() gives it
};

}  // namespace tavorn
