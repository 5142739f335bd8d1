// The kept table: the whole state of a table (every fact in order, the money's books, the bet
// actions that can be taken back and the random source's state) and the history of the turns
// dealt, in one SQLite database.
//
// Crash safety is SQLite's: the journal is a write-ahead log synced in full at every commit, and
// each save is one transaction, so a table read back is always one that was saved whole. What
// SQLite would pass over in silence is looked for here: a file that is not this table's is known
// by its header before SQLite opens it, a log without its database or a database without the
// log it needs, a damaged log, a table of the schema missing or changed, and a checksum over the
// whole saved state, kept with it, finds a value changed in a page SQLite still reads. The store
// knows nothing of screens or menus; it is told what to save and when.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/kept_parts.h"
#include "table/facts.h"
#include "table/random_source.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavorn {

struct FactRow;
struct OldTable;

// The version of the schema this program writes, kept in PRAGMA user_version.
inline constexpr int kSchemaVersion = 3;
// What marks a database as a kept table of tavorn's, kept in PRAGMA application_id: "Faro".
inline constexpr std::uint32_t kApplicationId = 0x4661726f;

// One turn of the kept table's history, as the history gives it back.
struct TurnEntry {
  std::int64_t id = 0;  // counts up over every turn ever dealt in the database
  TurnRecord turn;
  Money bank_change = 0;  // what the bank won (or, below 0, lost) on the turn
};

// What the history says of the table kept now.
struct TableHistory {
  int sessions = 0;
  int turns = 0;
  int tables = 0;  // tables begun in this database, the kept one included
  struct Player {
    int player = 0;
    Money now = 0;        // winnings
    Money on_layout = 0;  // stakes standing on the layout, barred ones too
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
  using Opened = tavorn::Opened;

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the table kept at `path`. Nothing is written before the files are found to be this
  // table's, and where there is no database nothing is made before the first save, which makes
  // it (0600, already kept with its log) with its schema and the table in one write. Gives the
  // store or, with `why` set, nothing and whether the files are unusable or merely out of reach.
  // `read_only`: never create or write anything, nor leave any file behind.
  static std::unique_ptr<Store> open(const std::string& path, bool read_only, Opened& how,
                                     std::string& why);

  // Reads the kept table into `facts` and `random`. Gives ok with a table, ok with nothing kept
  // (has_table false), or unusable / failed with `why`. A table given passed every check: its
  // schema, its pages, its checksum and check_state.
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

  // The history of the kept table; nothing, with `why`, when it cannot be read. Its cost does
  // not grow with the history.
  std::optional<TableHistory> history(std::string& why);

  // The newest `count` turns of the kept table, in the order they were dealt (deal by deal: a
  // turn numbered 1 begins a deal); nothing, with `why`, when they cannot be read.
  std::optional<std::vector<TurnEntry>> turns(int count, std::string& why);

  // Where the file an older tavorn kept was set aside when this store converted it as it opened
  // it, and its schema version; "" and 0 when it did not.
  const std::string& converted_aside() const { return converted_aside_; }
  int converted_version() const { return converted_version_; }

  // Something the player should know of how the table is kept (its log could not be used, say),
  // once; empty when there is nothing.
  std::string take_notice();

 private:
  struct Summary {
    std::int64_t tables = 0, sessions = 0, turns = 0;
    Money bank_high = 0, bank_low = 0;
    struct Record {
      int player;
      Money best, worst;
      bool operator==(const Record&) const = default;
    };
    std::vector<Record> players;  // by player

    // Counts a turn that left the bank at `bank`.
    void count_turn(Money bank);
    // Counts `w` in its player's best and worst, giving the player's record.
    const Record& count_winning(const Winnings& w);
  };

  // What a load has read, taken in only once all of it has passed its checks.
  struct Loaded {
    Facts facts;
    RandomState random;
    std::int64_t table_no = 0;
    Summary summary;
    std::vector<FactRow> rows;  // the facts as they were read
  };

  Store(sqlite3* db, std::string path);
  static std::unique_ptr<Store> open_older(const std::string& path, int version, bool read_only,
                                           Opened& how, std::string& why);
  bool open_database(bool read_only, bool with_log, Opened& how, std::string& why);
  // The steps of a load: each gives ok, or unusable / failed with `why`.
  Opened read_kept(Loaded& in, std::string& why);
  Opened check_seal(std::string& why);
  Opened read_player_records(std::vector<Summary::Record>& players, std::string& why);
  bool create(std::string& why);
  // Makes the table an older tavorn kept at `path` this program's table in its place, the old
  // file kept aside (named in `aside`); false, with `why`, with the old file left as it was.
  static bool convert(const std::string& path, const OldTable& old, std::string& aside,
                      std::string& why);
  bool write_old(const OldTable& old, std::string& why);
  bool set_up(bool read_only, Opened& how, std::string& why);
  bool write_state(const Facts& facts, const RandomState& random, const std::vector<FactRow>& rows,
                   std::size_t take_back_from, const TurnRecord* turn, std::string& why);
  bool ensure_session(std::string& why);
  // Writes `rows` as the kept facts, in their order, into an empty fact table.
  bool insert_facts(const std::vector<FactRow>& rows, std::string& why);
  std::size_t first_take_back_changed(const Facts& facts) const;
  bool save_take_back(const Facts& facts, std::size_t from, std::string& why);
  bool write_kept(std::string& why);
  void settle_journal(bool creating);
  bool seal(std::string& why);
  // The checksum of the saved state; the bet actions kept count as this store knows them saved,
  // unless `read_take_back`.
  std::optional<std::uint64_t> state_sum(std::string& why, bool read_take_back = false);
  bool commit(std::string& why);
  // Syncs a database made without a sync, and its directory; false, with `why`, when it cannot.
  bool sync_made(std::string& why);
  void close();

  sqlite3* db_ = nullptr;
  std::string path_;
  std::vector<FactRow> last_saved_rows_;        // the table saved last, as its rows
  std::vector<TakeBack> last_saved_take_back_;  // its bet actions kept
  std::vector<std::uint64_t> take_back_sums_;   // each one's share of the checksum
  std::optional<RandomState> last_random_;
  RandomState random_;  // the random source's state as the kept row holds it
  MoneyLedger ledger_;  // the money's books as the kept row holds them
  Summary summary_;     // the history's summary as the kept table holds it
  bool new_table_ = false;
  bool read_only_ = false;
  bool wal_ = false;              // kept with a write-ahead log
  bool had_log_ = false;          // a log was there when the store was opened
  bool log_in_database_ = false;  // the database itself says that its log is needed
  bool wrote_ = false;            // this run committed something
  bool log_needed_ = false;       // the kept row says the log is needed
  bool unsynced_ = false;         // made, and not yet synced
  std::int64_t table_no_ = 0;     // 0: not yet known
  std::int64_t session_ = 0;      // 0: no session row written yet
  std::string started_;           // when this run opened the store, as SQLite's datetime() gives it
  std::string notice_;
  std::string converted_aside_;
  int converted_version_ = 0;
  std::string no_journal_;  // why no save can be whole, when none can
};

}  // namespace tavorn
