// What the kept table and the reader of an older tavorn's table share of SQLite: a statement
// that cleans up after itself, and how a file that is no usable table is told from one merely out
// of reach by SQLite's result (the first is set aside, the second left alone).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tavorn {

// Whether an SQLite result says the file is no usable database, rather than out of reach.
inline bool damaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
         primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH || primary == SQLITE_ERROR;
}

// A statement that finalizes itself, and keeps the reason of its own first failure: the
// connection's message is read at the failure, before a later statement replaces it.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc_ != SQLITE_OK) note();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  const std::string& why() const { return why_; }
  // Whether the first `columns` columns of the row stepped to are whole numbers.
  bool whole(int columns) const {
    for (int c = 0; c < columns; ++c)
      if (sqlite3_column_type(stmt_, c) != SQLITE_INTEGER) return false;
    return true;
  }
  std::int64_t at(int column) const { return sqlite3_column_int64(stmt_, column); }

  // Binds the values in order from parameter 1; false at the first that fails.
  Statement& bind(std::int64_t v) { return check(sqlite3_bind_int64(stmt_, ++bound_, v)); }
  Statement& bind_text(const std::string& v) {
    return check(sqlite3_bind_text(stmt_, ++bound_, v.c_str(), static_cast<int>(v.size()),
                                   SQLITE_TRANSIENT));
  }
  Statement& bind_blob(const std::string& v) {
    return check(
        sqlite3_bind_blob(stmt_, ++bound_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  // Steps; SQLITE_ROW, SQLITE_DONE, or the failure (kept, with its reason).
  int step() {
    if (!ok()) return rc_;
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      rc_ = rc;
      note();
    }
    return rc;
  }
  // Runs a statement that gives no rows: true when it went through.
  bool run() { return step() == SQLITE_DONE; }
  // Ready to run again with new values.
  void again() {
    if (!ok()) return;
    sqlite3_reset(stmt_);
    bound_ = 0;
  }

 private:
  Statement& check(int rc) {
    if (ok() && rc != SQLITE_OK) {
      rc_ = rc;
      note();
    }
    return *this;
  }
  void note() {
    why_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    if (why_.empty() || why_ == "not an error") why_ = sqlite3_errstr(rc_);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
  int bound_ = 0;
  std::string why_;
};

}  // namespace tavorn
