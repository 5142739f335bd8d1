// A table file as the last release of tavorn kept it (schema version 1) or as the version after
// it did (2: the bet actions kept for taking back), written by SQL in that schema, with the
// program's own journal: a write-ahead log.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/fact_rows.h"
#include "store/store.h"
#include "table/facts.h"
#include "table/random_source.h"

namespace tavorn {

inline constexpr const char* kOldSchema = R"sql(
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
PRAGMA user_version = 1;
)sql";

inline constexpr const char* kOldTakeBackSchema = R"sql(
CREATE TABLE take_back (
  level INTEGER NOT NULL, pos INTEGER NOT NULL, kind INTEGER NOT NULL,
  a INTEGER NOT NULL DEFAULT 0, b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0,
  d INTEGER NOT NULL DEFAULT 0, e INTEGER NOT NULL DEFAULT 0, f INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (level, pos)) WITHOUT ROWID;
PRAGMA user_version = 2;
)sql";

// One turn of the older history: the table and session it was dealt in, and the turn.
struct OldTurn {
  std::int64_t table_no = 1;
  std::int64_t session = 1;
  TurnRecord turn;  // its number is not kept
};

struct OldFile {
  int version = 1;
  Facts facts;
  RandomState random;
  std::int64_t table_no = 1;
  std::vector<std::int64_t> session_tables = {1};  // each session's table, by id from 1
  std::vector<OldTurn> turns;
  // The last save stays in the log alone, as where the older tavorn was killed after it.
  bool last_save_in_log = false;
  int page_size = 4096;
};

// Runs SQL; false where it fails.
inline bool old_sql(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The table's save as the older tavorn made it: its facts and the row of what is kept.
inline std::string old_save_sql(const OldFile& f) {
  std::string sql = "BEGIN; DELETE FROM fact;";
  const std::vector<FactRow> rows = rows_of(f.facts);
  for (std::size_t pos = 0; pos < rows.size(); ++pos) {
    const FactRow& r = rows[pos];
    std::string marks = "x'";
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : r.marks) {
      marks += hex[c >> 4];
      marks += hex[c & 15];
    }
    marks += "'";
    sql += "INSERT INTO fact VALUES (" + std::to_string(r.kind) + ", " + std::to_string(pos);
    for (std::int64_t v : r.v) sql += ", " + std::to_string(v);
    sql += ", " + marks + ");";
  }
  sql += "INSERT OR REPLACE INTO kept VALUES (1, " + std::to_string(f.table_no) + ", " +
         std::to_string(static_cast<std::int64_t>(f.random.seed)) + ", " +
         std::to_string(static_cast<std::int64_t>(f.random.draws)) + ", " +
         std::to_string(f.facts.ledger.taken_away) + ", " +
         std::to_string(f.facts.ledger.past_limit) + ");";
  if (f.version >= 2) {
    sql += "DELETE FROM take_back;";
    for (std::size_t level = 0; level < f.facts.take_back.size(); ++level) {
      const std::vector<FactRow> kept = take_back_level_rows(f.facts.take_back[level]);
      for (std::size_t pos = 0; pos < kept.size(); ++pos) {
        sql += "INSERT INTO take_back VALUES (" + std::to_string(level) + ", " +
               std::to_string(pos) + ", " + std::to_string(kept[pos].kind);
        for (std::int64_t v : kept[pos].v) sql += ", " + std::to_string(v);
        sql += ");";
      }
    }
  }
  return sql + "COMMIT;";
}

// Writes the file at `path` in this process; false where SQLite fails.
inline bool write_old_file_here(const std::string& path, const OldFile& f) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  bool ok = old_sql(db, "PRAGMA page_size=" + std::to_string(f.page_size)) &&
            old_sql(db, "PRAGMA journal_mode=WAL") && old_sql(db, "PRAGMA synchronous=FULL") &&
            old_sql(db, std::string("BEGIN;") + kOldSchema + "COMMIT;");
  if (ok && f.version >= 2)
    ok = old_sql(db, std::string("BEGIN;") + kOldTakeBackSchema + "COMMIT;");
  std::string history = "BEGIN;";
  for (std::size_t s = 0; s < f.session_tables.size(); ++s)
    history += "INSERT INTO session VALUES (" + std::to_string(s + 1) + ", " +
               std::to_string(f.session_tables[s]) + ", '2026-12-2" + std::to_string(s % 10) +
               " 20:00:00');";
  for (std::size_t t = 0; t < f.turns.size(); ++t) {
    const OldTurn& o = f.turns[t];
    const std::string id = std::to_string(t + 1);
    history += "INSERT INTO turn VALUES (" + id + ", " + std::to_string(o.session) + ", " +
               std::to_string(o.table_no) + ", " + std::to_string(o.turn.winner) + ", " +
               std::to_string(o.turn.loser) + ", " + std::to_string(o.turn.bank) + ");";
    for (const OutcomeMark& g : o.turn.outcomes)
      history += "INSERT INTO turn_stake VALUES (" + id + ", " + std::to_string(g.player) + ", " +
                 std::to_string(g.rank) + ", " + std::to_string(static_cast<int>(g.outcome)) + ");";
    for (const Winnings& w : o.turn.winnings)
      history += "INSERT INTO turn_winnings VALUES (" + id + ", " + std::to_string(w.player) +
                 ", " + std::to_string(w.amount) + ");";
  }
  ok = ok && old_sql(db, history + "COMMIT;");
  if (!f.last_save_in_log) {
    ok = ok && old_sql(db, old_save_sql(f));
    return sqlite3_close(db) == SQLITE_OK && ok;
  }
  // Everything before the last save is in the database itself; the last save is in the log,
  // and the connection is never closed, as in a program killed right after it.
  ok = ok && old_sql(db, "PRAGMA wal_checkpoint(TRUNCATE)") &&
       old_sql(db, "PRAGMA wal_autocheckpoint=0") && old_sql(db, old_save_sql(f));
  return ok;  // the handle is left open: it dies with the process that wrote it
}

// Writes the file at `path`; false where SQLite fails. A file whose last save stays in its log is
// written by a process of its own that ends without closing it.
inline bool write_old_file(const std::string& path, const OldFile& f) {
  if (!f.last_save_in_log) return write_old_file_here(path, f);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(write_old_file_here(path, f) ? 0 : 1);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tavorn
