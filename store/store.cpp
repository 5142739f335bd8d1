#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <utility>

namespace tavorn {

// One fact as a row.
struct FactRow {
  int kind = 0;
  std::array<std::int64_t, 6> v{};
  std::string marks;
  bool operator==(const FactRow&) const = default;
};

namespace {

using Row = FactRow;

// The schema, version 2. Every fact is one row of `fact`: its kind, its place in its kind's list
// and up to six whole-number fields (the cue marks in `marks`). `kept` is the single row of what
// is not a fact: the random source, the money's books, the number of the table. `take_back` holds
// the bet actions that can be taken back, `level` 0 the oldest: at `pos` 0 the move, at 1 the
// money's books before it, then the facts it could change as they stood before it. The history has
// a row per session, per turn, per stake settled in a turn and per player's winnings after it.
constexpr const char* kSchema = R"sql(
CREATE TABLE fact (
  kind INTEGER NOT NULL, pos INTEGER NOT NULL,
  a INTEGER NOT NULL DEFAULT 0, b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0,
  d INTEGER NOT NULL DEFAULT 0, e INTEGER NOT NULL DEFAULT 0, f INTEGER NOT NULL DEFAULT 0,
  marks BLOB NOT NULL DEFAULT x'',
  PRIMARY KEY (kind, pos)) WITHOUT ROWID;
CREATE TABLE kept (
  id INTEGER PRIMARY KEY CHECK (id = 1), table_no INTEGER NOT NULL,
  seed INTEGER NOT NULL, draws INTEGER NOT NULL,
  taken_away INTEGER NOT NULL, past_limit INTEGER NOT NULL);
CREATE TABLE session (
  id INTEGER PRIMARY KEY, table_no INTEGER NOT NULL, started TEXT NOT NULL);
CREATE TABLE turn (
  id INTEGER PRIMARY KEY, session INTEGER NOT NULL, table_no INTEGER NOT NULL,
  winner INTEGER NOT NULL, loser INTEGER NOT NULL, bank INTEGER NOT NULL);
CREATE TABLE turn_stake (
  turn INTEGER NOT NULL, player INTEGER NOT NULL, rank INTEGER NOT NULL, outcome INTEGER NOT NULL);
CREATE TABLE turn_winnings (
  turn INTEGER NOT NULL, player INTEGER NOT NULL, amount INTEGER NOT NULL);
CREATE INDEX turn_by_table ON turn (table_no);
CREATE INDEX turn_winnings_by_turn ON turn_winnings (turn);
)sql";

// What version 2 added to version 1, the bet actions kept for taking back.
constexpr const char* kTakeBackSchema = R"sql(
CREATE TABLE take_back (
  level INTEGER NOT NULL, pos INTEGER NOT NULL, kind INTEGER NOT NULL,
  a INTEGER NOT NULL DEFAULT 0, b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0,
  d INTEGER NOT NULL DEFAULT 0, e INTEGER NOT NULL DEFAULT 0, f INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (level, pos)) WITHOUT ROWID;
PRAGMA user_version = 2;
)sql";

enum Kind : int {
  kBet,
  kBarredBet,
  kGhostBet,
  kWinnings,
  kDealer,
  kCardDeck,
  kCardCue,
  kTopCards,
  kHockCard,
  kCurrentPlayer,
  kPlayerBetUnit,
  kMenuChoice,
  kMenuWindow,
  kKinds
};

// The kinds of the rows of a bet action kept for taking back that are no facts.
constexpr int kTakeBackMove = 100;    // player, move, value
constexpr int kTakeBackLedger = 101;  // taken away, past the limit

std::string message_of(sqlite3* db, const char* doing) {
  return std::string(doing) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// Whether an SQLite result says the file is no usable database, rather than out of reach.
bool damaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
         primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH || primary == SQLITE_ERROR;
}

std::vector<Row> rows_of(const Facts& facts) {
  std::vector<Row> rows;
  auto add = [&](int kind, std::array<std::int64_t, 6> v, std::string marks = {}) {
    rows.push_back(Row{kind, v, std::move(marks)});
  };
  auto stake = [](const Bet& b) -> std::array<std::int64_t, 6> {
    return {b.player, b.rank, b.amount, static_cast<int>(b.copper), static_cast<int>(b.size),
            b.parleys};
  };
  for (const Bet& b : facts.bet.to_vector()) add(kBet, stake(b));
  for (const Bet& b : facts.barred_bet.to_vector()) add(kBarredBet, stake(b));
  for (const GhostBet& g : facts.ghost_bet.to_vector())
    add(kGhostBet, {g.player, g.rank, static_cast<int>(g.outcome)});
  for (const Winnings& w : facts.winnings.to_vector()) add(kWinnings, {w.player, w.amount});
  for (const Dealer& d : facts.dealer.to_vector()) add(kDealer, {d.bank});
  for (const CardDeck& c : facts.card_deck.to_vector())
    add(kCardDeck, {static_cast<int>(c.pile), c.card});
  for (const CardCue& c : facts.card_cue.to_vector()) add(kCardCue, {c.rank, c.count}, c.marks);
  for (const TopCards& t : facts.top_cards.to_vector()) add(kTopCards, {t.winner, t.loser});
  for (const HockCard& h : facts.hock_card.to_vector()) add(kHockCard, {h.rank});
  for (const CurrentPlayer& c : facts.current_player.to_vector()) add(kCurrentPlayer, {c.player});
  for (const PlayerBetUnit& u : facts.player_bet_unit.to_vector())
    add(kPlayerBetUnit, {u.player, u.unit});
  for (const MenuChoice& m : facts.menu_choice.to_vector())
    add(kMenuChoice, {static_cast<int>(m.menu), m.choice});
  for (const MenuWindow& m : facts.menu_window.to_vector()) add(kMenuWindow, {m.window});
  return rows;
}

// The rows of each bet action kept for taking back, oldest first.
std::vector<std::vector<Row>> take_back_rows(const Facts& facts) {
  std::vector<std::vector<Row>> levels;
  for (const TakeBack& t : facts.take_back) {
    Facts before;
    restore_bet_facts(before, t.before);
    std::vector<Row> rows = {
        Row{kTakeBackMove, {t.player, static_cast<int>(t.move), t.value}, {}},
        Row{kTakeBackLedger, {t.before.ledger.taken_away, t.before.ledger.past_limit}, {}}};
    for (Row& r : rows_of(before)) rows.push_back(std::move(r));
    levels.push_back(std::move(rows));
  }
  return levels;
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

// Adds the fact a row holds at the end of its list; false when a field is out of its range, so
// that no value the table never makes reaches it.
bool add_row(Facts& facts, const Row& r) {
  const auto& v = r.v;
  const bool player = within(v[0], 1, 5);
  const auto money = [](std::int64_t m) { return within(m, -kMoneyLimit, kMoneyLimit); };
  const auto i = [](std::int64_t x) { return static_cast<int>(x); };
  switch (r.kind) {
    case kBet:
    case kBarredBet: {
      if (!player || !within(v[1], 1, 13) || !within(v[2], 0, kMoneyLimit) || !within(v[3], 0, 1) ||
          !within(v[4], 0, 1) || !within(v[5], 0, 3))
        return false;
      Bet b{i(v[0]),
            i(v[1]),
            static_cast<Money>(v[2]),
            static_cast<Copper>(v[3]),
            static_cast<Size>(v[4]),
            i(v[5])};
      (r.kind == kBet ? facts.bet : facts.barred_bet).add_end(b);
      return true;
    }
    case kGhostBet:
      if (!player || !within(v[1], 1, 13) || !within(v[2], 0, 2)) return false;
      facts.ghost_bet.add_end(GhostBet{i(v[0]), i(v[1]), static_cast<Outcome>(v[2])});
      return true;
    case kWinnings:
      if (!player || !money(v[1])) return false;
      facts.winnings.add_end(Winnings{i(v[0]), static_cast<Money>(v[1])});
      return true;
    case kDealer:
      if (!money(v[0])) return false;
      facts.dealer.add_end(Dealer{static_cast<Money>(v[0])});
      return true;
    case kCardDeck:
      if (!within(v[0], 0, 2) || !within(v[1], 1, 13)) return false;
      facts.card_deck.add_end(CardDeck{static_cast<Pile>(v[0]), i(v[1])});
      return true;
    case kCardCue:
      if (!within(v[0], 1, 13) || !within(v[1], 0, 4) || r.marks.size() > 4) return false;
      facts.card_cue.add_end(CardCue{i(v[0]), i(v[1]), r.marks});
      return true;
    case kTopCards:
      if (!within(v[0], 1, 13) || !within(v[1], 1, 13)) return false;
      facts.top_cards.add_end(TopCards{i(v[0]), i(v[1])});
      return true;
    case kHockCard:
      if (!within(v[0], 1, 13)) return false;
      facts.hock_card.add_end(HockCard{i(v[0])});
      return true;
    case kCurrentPlayer:
      if (!player) return false;
      facts.current_player.add_end(CurrentPlayer{i(v[0])});
      return true;
    case kPlayerBetUnit:
      if (!player || !within(v[1], 1, 100)) return false;
      facts.player_bet_unit.add_end(PlayerBetUnit{i(v[0]), i(v[1])});
      return true;
    case kMenuChoice:
      if (!within(v[0], 0, 3) || !within(v[1], 0, 12)) return false;
      facts.menu_choice.add_end(MenuChoice{static_cast<MenuName>(v[0]), i(v[1])});
      return true;
    case kMenuWindow:
      if (!within(v[0], 100, 127)) return false;
      facts.menu_window.add_end(MenuWindow{i(v[0])});
      return true;
    default:
      return false;
  }
}

// Reads the rows of one bet action kept for taking back into `kept`; false when they are not
// rows such a one is written as, or a field is out of its range. check_take_back checks the rest.
bool take_back_of_rows(const std::vector<Row>& rows, TakeBack& kept) {
  if (rows.size() < 2 || rows[0].kind != kTakeBackMove || rows[1].kind != kTakeBackLedger)
    return false;
  const auto& move = rows[0].v;
  if (!within(move[0], 1, 5) || !within(move[1], 0, static_cast<int>(Move::leave)) ||
      !within(move[2], 0, 100))
    return false;
  Facts before;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    const int kind = rows[i].kind;
    const bool changeable = kind == kBet || kind == kBarredBet || kind == kGhostBet ||
                            kind == kWinnings || kind == kDealer || kind == kPlayerBetUnit;
    if (!changeable || !add_row(before, rows[i])) return false;
  }
  kept.player = static_cast<int>(move[0]);
  kept.move = static_cast<Move>(move[1]);
  kept.value = static_cast<int>(move[2]);
  kept.before = copy_bet_facts(before);
  kept.before.ledger = MoneyLedger{rows[1].v[0], rows[1].v[1]};
  return true;
}

// A statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int prepared() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  int step() { return sqlite3_step(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

int exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The single integer the query gives, or nothing.
std::optional<std::int64_t> query_int(sqlite3* db, const char* sql, int* rc_out = nullptr) {
  Statement s(db, sql);
  int rc = s.prepared();
  std::optional<std::int64_t> value;
  if (s.ok()) {
    rc = s.step();
    if (rc == SQLITE_ROW && sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER)
      value = sqlite3_column_int64(s.get(), 0);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc_out != nullptr) *rc_out = rc;
  return value;
}

// Now in UTC as SQLite's datetime('now') writes it: "2026-12-25 21:04:09".
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace

Store::Store(sqlite3* db) : db_(db), started_(utc_now()) {}

Store::~Store() {
  sqlite3_finalize(insert_fact_);
  sqlite3_close(db_);
}

std::unique_ptr<Store> Store::open(const std::string& path, bool read_only, Opened& how,
                                   std::string& why) {
  // Set once, before SQLite's first use. The kept table is a few dozen pages: pages are taken as
  // they are needed, not reserved in bulk at the start, and no allocation is counted.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  sqlite3* db = nullptr;
  const int flags =
      (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  std::unique_ptr<Store> store(new Store(db));  // closes the handle however this ends
  auto fail = [&](int code, const char* doing) -> std::unique_ptr<Store> {
    how = damaged(code) ? Opened::unusable : Opened::failed;
    why = message_of(db, doing);
    return nullptr;
  };
  if (rc != SQLITE_OK) return fail(rc, "cannot open it");
  sqlite3_extended_result_codes(db, 1);
  // A second program on the same file is ruled out by the lock beside it; a reader such as
  // --stats may meet a checkpoint, which is short.
  sqlite3_busy_timeout(db, 2000);
  // Reading the header tells a database from any other file.
  std::optional<std::int64_t> version = query_int(db, "PRAGMA user_version", &rc);
  if (rc != SQLITE_OK || !version) return fail(rc, "cannot read it");
  if (*version > kSchemaVersion) {
    how = Opened::unusable;
    why = "it was written by a newer tavorn (schema version " + std::to_string(*version) + ")";
    return nullptr;
  }
  // Version 0 is a database without our schema: a new empty file gets it, anything else is not
  // ours, and is left as it is.
  std::optional<std::int64_t> tables = query_int(db, "SELECT count(*) FROM sqlite_schema", &rc);
  if (rc != SQLITE_OK || !tables) return fail(rc, "cannot read it");
  if (*version == 0 && *tables != 0) {
    how = Opened::unusable;
    why = "it holds no table of tavorn's";
    return nullptr;
  }
  // A table kept by version 1 has no bet actions kept. It is read as it is, and gets what
  // version 2 added at its first save: nothing is written to a file before it was read whole.
  store->has_take_back_ = *version == 0 || *version >= 2;
  if (read_only) {
    how = Opened::ok;
    store->read_only_ = true;
    return store;
  }
  {
    // WAL: a commit is one append to the log, and a reader never sees half of one; FULL: the
    // log is synced at every commit, so a commit survives a power cut too.
    Statement journal(db, "PRAGMA journal_mode=WAL");
    rc = journal.ok() ? journal.step() : journal.prepared();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "cannot open its journal");
    rc = exec(db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(rc, "cannot set it up");
    if (sqlite3_db_readonly(db, "main") == 1) {
      how = Opened::failed;
      why = "it cannot be written";
      return nullptr;
    }
  }
  if (*version == 0) {
    const std::string schema = std::string("BEGIN;") + kSchema + kTakeBackSchema + "COMMIT;";
    rc = exec(db, schema.c_str());
    if (rc != SQLITE_OK) {
      exec(db, "ROLLBACK");
      return fail(rc == SQLITE_ERROR ? SQLITE_CANTOPEN : rc, "cannot write it");
    }
  }
  if (!store->prepare()) return fail(SQLITE_CORRUPT, "its tables are not tavorn's");
  how = Opened::ok;
  return store;
}

bool Store::prepare() {
  return sqlite3_prepare_v3(db_,
                            "INSERT INTO fact (kind, pos, a, b, c, d, e, f, marks) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            -1, SQLITE_PREPARE_PERSISTENT, &insert_fact_, nullptr) == SQLITE_OK;
}

Store::Opened Store::load(Facts& facts, RandomState& random, bool& has_table, std::string& why) {
  has_table = false;
  auto fail = [&](int rc, const char* doing) {
    why = message_of(db_, doing);
    return damaged(rc) ? Opened::unusable : Opened::failed;
  };
  auto unusable = [&](std::string what) {
    why = std::move(what);
    return Opened::unusable;
  };
  // A quick look over every page first: a damaged page is found here, not in the middle of play.
  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check.ok()) return fail(check.prepared(), "cannot check it");
    int rc = check.step();
    if (rc != SQLITE_ROW) return fail(rc, "cannot check it");
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    if (verdict == nullptr || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
      return unusable(std::string("it is damaged: ") +
                      (verdict ? reinterpret_cast<const char*>(verdict) : "unknown"));
  }
  Statement kept(db_,
                 "SELECT table_no, seed, draws, taken_away, past_limit FROM kept WHERE id = 1");
  if (!kept.ok()) return fail(kept.prepared(), "cannot read it");
  int rc = kept.step();
  if (rc == SQLITE_DONE) {
    // Nothing kept yet; a new table will be the first. Its number follows any earlier one.
    std::optional<std::int64_t> last = query_int(db_, "SELECT max(table_no) FROM session", &rc);
    if (rc != SQLITE_OK) return fail(rc, "cannot read it");
    table_no_ = last.value_or(0) + 1;
    new_table_ = false;
    return Opened::ok;
  }
  if (rc != SQLITE_ROW) return fail(rc, "cannot read it");
  for (int c = 0; c < 5; ++c)
    if (sqlite3_column_type(kept.get(), c) != SQLITE_INTEGER)
      return unusable("its table is not whole");
  Facts loaded;
  const std::int64_t table_no = sqlite3_column_int64(kept.get(), 0);
  RandomState state{static_cast<std::uint64_t>(sqlite3_column_int64(kept.get(), 1)),
                    static_cast<std::uint64_t>(sqlite3_column_int64(kept.get(), 2))};
  loaded.ledger.taken_away = sqlite3_column_int64(kept.get(), 3);
  loaded.ledger.past_limit = sqlite3_column_int64(kept.get(), 4);
  // A source seeds itself afresh before it has given this many; more is no kept table (and would
  // cost time in proportion to pass over).
  if (state.draws >= kReseedDraws) return unusable("its random source is out of range");

  Statement facts_rows(db_, "SELECT kind, a, b, c, d, e, f, marks FROM fact ORDER BY kind, pos");
  if (!facts_rows.ok()) return fail(facts_rows.prepared(), "cannot read it");
  std::vector<Row> rows;
  while ((rc = facts_rows.step()) == SQLITE_ROW) {
    Row r;
    sqlite3_stmt* s = facts_rows.get();
    for (int c = 0; c < 7; ++c)
      if (sqlite3_column_type(s, c) != SQLITE_INTEGER) return unusable("a fact is not whole");
    if (sqlite3_column_type(s, 7) != SQLITE_BLOB && sqlite3_column_type(s, 7) != SQLITE_TEXT)
      return unusable("a fact is not whole");
    const std::int64_t kind = sqlite3_column_int64(s, 0);
    if (!within(kind, 0, kKinds - 1)) return unusable("a fact of no kind");
    r.kind = static_cast<int>(kind);
    for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = sqlite3_column_int64(s, c + 1);
    const void* blob = sqlite3_column_blob(s, 7);
    const int bytes = sqlite3_column_bytes(s, 7);
    if (blob != nullptr && bytes > 0) r.marks.assign(static_cast<const char*>(blob), bytes);
    if (!add_row(loaded, r)) return unusable("a fact out of range");
    rows.push_back(std::move(r));
    if (rows.size() > 1000) return unusable("too many facts");
  }
  if (rc != SQLITE_DONE) return fail(rc, "cannot read it");
  std::vector<std::vector<Row>> take_back;
  if (has_take_back_) {
    Statement levels(
        db_, "SELECT level, pos, kind, a, b, c, d, e, f FROM take_back ORDER BY level, pos");
    if (!levels.ok()) return fail(levels.prepared(), "cannot read it");
    while ((rc = levels.step()) == SQLITE_ROW) {
      sqlite3_stmt* s = levels.get();
      for (int c = 0; c < 9; ++c)
        if (sqlite3_column_type(s, c) != SQLITE_INTEGER)
          return unusable("a bet action kept is not whole");
      // Levels count up from 0 and each level's rows from 0, with no gap.
      const std::int64_t level = sqlite3_column_int64(s, 0);
      const std::int64_t pos = sqlite3_column_int64(s, 1);
      const auto count = static_cast<std::int64_t>(take_back.size());
      if (level == count && pos == 0)
        take_back.emplace_back();
      else if (level != count - 1 || pos != static_cast<std::int64_t>(take_back.back().size()))
        return unusable("a bet action kept is not whole");
      Row r;
      r.kind = static_cast<int>(std::clamp<std::int64_t>(sqlite3_column_int64(s, 2), -1, 1000));
      for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = sqlite3_column_int64(s, c + 3);
      take_back.back().push_back(std::move(r));
      if (take_back.back().size() > 1000) return unusable("too many facts");
    }
    if (rc != SQLITE_DONE) return fail(rc, "cannot read it");
    for (const std::vector<Row>& level : take_back) {
      TakeBack kept;
      if (!take_back_of_rows(level, kept)) return unusable("a bet action kept is out of range");
      loaded.take_back.push_back(std::move(kept));
    }
  }
  // The table must be one that could have been played to here: whole by the same check a debug
  // build runs after every pass of the main loop, with its dealer and its deck, and so must each
  // table a take-back would bring back.
  if (std::string broken = check_state(loaded); !broken.empty())
    return unusable("its table does not hold together: " + broken);
  if (loaded.dealer.size() != 1) return unusable("its table has no dealer");
  if (loaded.card_deck.size() != 52) return unusable("its table has no deck");
  if (std::string broken = check_take_back(loaded); !broken.empty())
    return unusable("its table does not hold together: " + broken);

  facts = std::move(loaded);
  random = state;
  has_table = true;
  table_no_ = table_no;
  new_table_ = false;
  last_saved_rows_ = std::move(rows);
  last_saved_take_back_ = std::move(take_back);
  last_random_ = state;
  return Opened::ok;
}

bool Store::ensure_session(std::string& why) {
  if (session_ != 0) return true;
  Statement s(db_, "INSERT INTO session (table_no, started) VALUES (?, ?)");
  if (!s.ok()) {
    why = message_of(db_, "cannot write it");
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, table_no_);
  sqlite3_bind_text(s.get(), 2, started_.c_str(), -1, SQLITE_TRANSIENT);
  if (s.step() != SQLITE_DONE) {
    why = message_of(db_, "cannot write it");
    return false;
  }
  session_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool Store::save(const Facts& facts, const RandomState& random, const TurnRecord* turn,
                 std::string& why) {
  if (read_only_ || insert_fact_ == nullptr) {
    why = "it is open for reading only";
    return false;
  }
  std::vector<Row> rows = rows_of(facts);
  std::vector<std::vector<Row>> take_back = take_back_rows(facts);
  // Nothing to write when nothing changed since the last save or the load, not even the
  // session: a resumed table's first frame then waits for no disk.
  if (turn == nullptr && !new_table_ && last_random_ && *last_random_ == random &&
      rows == last_saved_rows_ && take_back == last_saved_take_back_)
    return true;

  auto failed = [&](const char* doing) {
    why = message_of(db_, doing);
    exec(db_, "ROLLBACK");
    return false;
  };
  if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return failed("cannot write it");
  const std::int64_t session_before = session_;
  const std::int64_t table_before = table_no_;
  bool ok = true;
  if (new_table_ || table_no_ == 0) {
    std::optional<std::int64_t> last = query_int(db_, "SELECT max(table_no) FROM session");
    table_no_ = last.value_or(0) + 1;
    session_ = 0;
  }
  ok = ensure_session(why);
  ok = ok && (has_take_back_ || exec(db_, kTakeBackSchema) == SQLITE_OK);
  ok = ok && exec(db_, "DELETE FROM fact") == SQLITE_OK;
  for (std::size_t pos = 0; ok && pos < rows.size(); ++pos) {
    const Row& r = rows[pos];
    sqlite3_stmt* s = insert_fact_;
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, r.kind);
    sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(pos));
    for (int c = 0; c < 6; ++c) sqlite3_bind_int64(s, c + 3, r.v[static_cast<std::size_t>(c)]);
    sqlite3_bind_blob(s, 9, r.marks.data(), static_cast<int>(r.marks.size()), SQLITE_STATIC);
    ok = sqlite3_step(s) == SQLITE_DONE;
  }
  if (ok) {
    Statement k(db_,
                "INSERT OR REPLACE INTO kept (id, table_no, seed, draws, taken_away, past_limit) "
                "VALUES (1, ?, ?, ?, ?, ?)");
    ok = k.ok();
    if (ok) {
      sqlite3_bind_int64(k.get(), 1, table_no_);
      sqlite3_bind_int64(k.get(), 2, static_cast<std::int64_t>(random.seed));
      sqlite3_bind_int64(k.get(), 3, static_cast<std::int64_t>(random.draws));
      sqlite3_bind_int64(k.get(), 4, facts.ledger.taken_away);
      sqlite3_bind_int64(k.get(), 5, facts.ledger.past_limit);
      ok = k.step() == SQLITE_DONE;
    }
  }
  if (ok) ok = save_take_back(take_back);
  if (ok && turn != nullptr) {
    Statement t(db_,
                "INSERT INTO turn (session, table_no, winner, loser, bank) VALUES (?, ?, ?, ?, ?)");
    ok = t.ok();
    if (ok) {
      sqlite3_bind_int64(t.get(), 1, session_);
      sqlite3_bind_int64(t.get(), 2, table_no_);
      sqlite3_bind_int(t.get(), 3, turn->winner);
      sqlite3_bind_int(t.get(), 4, turn->loser);
      sqlite3_bind_int64(t.get(), 5, turn->bank);
      ok = t.step() == SQLITE_DONE;
    }
    const std::int64_t turn_id = sqlite3_last_insert_rowid(db_);
    Statement st(db_, "INSERT INTO turn_stake (turn, player, rank, outcome) VALUES (?, ?, ?, ?)");
    ok = ok && st.ok();
    for (const GhostBet& g : turn->outcomes) {
      if (!ok) break;
      sqlite3_reset(st.get());
      sqlite3_bind_int64(st.get(), 1, turn_id);
      sqlite3_bind_int(st.get(), 2, g.player);
      sqlite3_bind_int(st.get(), 3, g.rank);
      sqlite3_bind_int(st.get(), 4, static_cast<int>(g.outcome));
      ok = st.step() == SQLITE_DONE;
    }
    Statement w(db_, "INSERT INTO turn_winnings (turn, player, amount) VALUES (?, ?, ?)");
    ok = ok && w.ok();
    for (const Winnings& p : turn->winnings) {
      if (!ok) break;
      sqlite3_reset(w.get());
      sqlite3_bind_int64(w.get(), 1, turn_id);
      sqlite3_bind_int(w.get(), 2, p.player);
      sqlite3_bind_int64(w.get(), 3, p.amount);
      ok = w.step() == SQLITE_DONE;
    }
  }
  if (ok && exec(db_, "COMMIT") == SQLITE_OK) {
    new_table_ = false;
    has_take_back_ = true;
    last_saved_rows_ = std::move(rows);
    last_saved_take_back_ = std::move(take_back);
    last_random_ = random;
    return true;
  }
  // All or nothing: the saved table is the one before, and so is what this store knows of it.
  session_ = session_before;
  table_no_ = table_before;
  return failed("cannot write it");
}

bool Store::save_take_back(const std::vector<std::vector<FactRow>>& levels) {
  // Only the levels from the first that differs from the saved ones are written again: a bet
  // action adds one level, a take-back removes one, a Deal all of them. Before the first load or
  // save the file's levels are not known (a fresh table over a kept one), and all of them go.
  std::size_t same = 0;
  const bool known = last_random_.has_value();
  while (known && same < levels.size() && same < last_saved_take_back_.size() &&
         levels[same] == last_saved_take_back_[same])
    ++same;
  if (known && same == levels.size() && same == last_saved_take_back_.size()) return true;
  Statement drop(db_, "DELETE FROM take_back WHERE level >= ?");
  if (!drop.ok()) return false;
  sqlite3_bind_int64(drop.get(), 1, static_cast<std::int64_t>(same));
  if (drop.step() != SQLITE_DONE) return false;
  Statement add(db_,
                "INSERT INTO take_back (level, pos, kind, a, b, c, d, e, f) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!add.ok()) return false;
  for (std::size_t level = same; level < levels.size(); ++level) {
    for (std::size_t pos = 0; pos < levels[level].size(); ++pos) {
      const Row& r = levels[level][pos];
      sqlite3_reset(add.get());
      sqlite3_bind_int64(add.get(), 1, static_cast<std::int64_t>(level));
      sqlite3_bind_int64(add.get(), 2, static_cast<std::int64_t>(pos));
      sqlite3_bind_int(add.get(), 3, r.kind);
      for (int c = 0; c < 6; ++c)
        sqlite3_bind_int64(add.get(), c + 4, r.v[static_cast<std::size_t>(c)]);
      if (add.step() != SQLITE_DONE) return false;
    }
  }
  return true;
}

bool Store::record_session(std::string& why) {
  // Nothing to record of a run that neither read a table nor saved one.
  if (session_ != 0 || read_only_ || !last_random_) return true;
  if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK || !ensure_session(why) ||
      exec(db_, "COMMIT") != SQLITE_OK) {
    if (why.empty()) why = message_of(db_, "cannot write it");
    exec(db_, "ROLLBACK");
    session_ = 0;
    return false;
  }
  return true;
}

std::optional<TableHistory> Store::history(std::string& why) {
  TableHistory h;
  int rc = SQLITE_OK;
  auto fail = [&](const char* doing) -> std::optional<TableHistory> {
    why = message_of(db_, doing);
    return std::nullopt;
  };
  std::optional<std::int64_t> table_no = query_int(db_, "SELECT table_no FROM kept", &rc);
  if (rc != SQLITE_OK) return fail("cannot read it");
  if (!table_no) return h;  // nothing kept
  auto count = [&](const char* sql) {
    Statement s(db_, sql);
    std::int64_t n = 0;
    if (!s.ok()) {
      rc = s.prepared();
      return n;
    }
    sqlite3_bind_int64(s.get(), 1, *table_no);
    rc = s.step();
    if (rc == SQLITE_ROW) n = sqlite3_column_int64(s.get(), 0);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    return n;
  };
  h.sessions = static_cast<int>(count("SELECT count(*) FROM session WHERE table_no = ?"));
  if (rc != SQLITE_OK) return fail("cannot read it");
  h.turns = static_cast<int>(count("SELECT count(*) FROM turn WHERE table_no = ?"));
  if (rc != SQLITE_OK) return fail("cannot read it");
  h.tables = static_cast<int>(
      query_int(db_, "SELECT count(DISTINCT table_no) FROM session", &rc).value_or(0));
  if (rc != SQLITE_OK) return fail("cannot read it");

  // The money now, from the kept facts.
  {
    Statement s(db_, "SELECT kind, a, b FROM fact WHERE kind IN (3, 4) ORDER BY kind, pos");
    if (!s.ok()) return fail("cannot read it");
    while ((rc = s.step()) == SQLITE_ROW) {
      const int kind = sqlite3_column_int(s.get(), 0);
      if (kind == kDealer) {
        h.bank_now = static_cast<Money>(sqlite3_column_int64(s.get(), 1));
      } else {
        TableHistory::Player p;
        p.player = sqlite3_column_int(s.get(), 1);
        p.now = static_cast<Money>(sqlite3_column_int64(s.get(), 2));
        p.best = p.worst = p.now;
        h.players.push_back(p);
      }
    }
    if (rc != SQLITE_DONE) return fail("cannot read it");
  }
  {
    Statement s(db_,
                "SELECT w.player, max(w.amount), min(w.amount) FROM turn_winnings w "
                "JOIN turn t ON t.id = w.turn WHERE t.table_no = ? GROUP BY w.player");
    if (!s.ok()) return fail("cannot read it");
    sqlite3_bind_int64(s.get(), 1, *table_no);
    while ((rc = s.step()) == SQLITE_ROW) {
      const int player = sqlite3_column_int(s.get(), 0);
      for (TableHistory::Player& p : h.players) {
        if (p.player != player) continue;
        p.best = std::max<Money>(p.best, static_cast<Money>(sqlite3_column_int64(s.get(), 1)));
        p.worst = std::min<Money>(p.worst, static_cast<Money>(sqlite3_column_int64(s.get(), 2)));
      }
    }
    if (rc != SQLITE_DONE) return fail("cannot read it");
  }
  std::sort(h.players.begin(), h.players.end(),
            [](const auto& a, const auto& b) { return a.player < b.player; });
  h.bank_high = std::max<Money>(h.bank_now, 0);
  h.bank_low = std::min<Money>(h.bank_now, 0);
  {
    Statement s(db_, "SELECT max(bank), min(bank) FROM turn WHERE table_no = ?");
    if (!s.ok()) return fail("cannot read it");
    sqlite3_bind_int64(s.get(), 1, *table_no);
    rc = s.step();
    if (rc == SQLITE_ROW && sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER) {
      h.bank_high =
          std::max<Money>(h.bank_high, static_cast<Money>(sqlite3_column_int64(s.get(), 0)));
      h.bank_low =
          std::min<Money>(h.bank_low, static_cast<Money>(sqlite3_column_int64(s.get(), 1)));
    } else if (rc != SQLITE_ROW) {
      return fail("cannot read it");
    }
  }
  return h;
}

}  // namespace tavorn
