#include "store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "store/fact_rows.h"
#include "store/file_check.h"
#include "store/old_table.h"
#include "store/sqlite_statement.h"
#include "store/state_dir.h"

namespace tavorn {

namespace {

using Row = FactRow;

// The schema, version 3. Every fact is one row of `fact`: its kind, its place in its kind's list
// and up to six whole-number fields (the cue marks in `marks`). `take_back` holds the bet actions
// that can be taken back, `level` 0 the oldest: at `pos` 0 the move, at 1 the money's books before
// it, then the facts it could change as they stood before it. `kept` is the single row of what is
// not a fact: the number of the table, the random source, the money's books, whether the log
// beside the database is needed to read the table saved last, and the summary of the history
// that --stats prints; `player_record` holds each player's best and worst winnings after a turn.
// `seal` is the checksum of every row of those tables: the saved state. The history is one row
// a session and one a turn, each stake's outcome one byte of `stakes` and each player's winnings
// after the turn a few bytes of `winnings`.
struct SchemaPart {
  const char* name;
  bool state;  // part of the saved state, under the seal
  const char* sql;
};
constexpr SchemaPart kSchema[] = {
    {"fact", true,
     "CREATE TABLE fact (\n"
     "  kind INTEGER NOT NULL, pos INTEGER NOT NULL,\n"
     "  a INTEGER NOT NULL DEFAULT 0, b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0,\n"
     "  d INTEGER NOT NULL DEFAULT 0, e INTEGER NOT NULL DEFAULT 0, f INTEGER NOT NULL DEFAULT 0,\n"
     "  marks BLOB NOT NULL DEFAULT x'',\n"
     "  PRIMARY KEY (kind, pos)) WITHOUT ROWID"},
    {"take_back", true,
     "CREATE TABLE take_back (\n"
     "  level INTEGER NOT NULL, pos INTEGER NOT NULL, kind INTEGER NOT NULL,\n"
     "  a INTEGER NOT NULL DEFAULT 0, b INTEGER NOT NULL DEFAULT 0, c INTEGER NOT NULL DEFAULT 0,\n"
     "  d INTEGER NOT NULL DEFAULT 0, e INTEGER NOT NULL DEFAULT 0, f INTEGER NOT NULL DEFAULT 0,\n"
     "  PRIMARY KEY (level, pos)) WITHOUT ROWID"},
    {"kept", true,
     "CREATE TABLE kept (\n"
     "  id INTEGER PRIMARY KEY CHECK (id = 1), table_no INTEGER NOT NULL,\n"
     "  seed INTEGER NOT NULL, draws INTEGER NOT NULL,\n"
     "  taken_away INTEGER NOT NULL, past_limit INTEGER NOT NULL, log_needed INTEGER NOT NULL,\n"
     "  tables INTEGER NOT NULL, sessions INTEGER NOT NULL, turns INTEGER NOT NULL,\n"
     "  bank_high INTEGER NOT NULL, bank_low INTEGER NOT NULL)"},
    {"player_record", true,
     "CREATE TABLE player_record (\n"
     "  player INTEGER PRIMARY KEY, best INTEGER NOT NULL, worst INTEGER NOT NULL)"},
    {"seal", false,
     "CREATE TABLE seal (id INTEGER PRIMARY KEY CHECK (id = 1), sum INTEGER NOT NULL)"},
    {"session", false,
     "CREATE TABLE session (\n"
     "  id INTEGER PRIMARY KEY, table_no INTEGER NOT NULL, started TEXT NOT NULL)"},
    {"turn", false,
     "CREATE TABLE turn (\n"
     "  id INTEGER PRIMARY KEY, table_no INTEGER NOT NULL, session INTEGER NOT NULL,\n"
     "  number INTEGER NOT NULL, winner INTEGER NOT NULL, loser INTEGER NOT NULL,\n"
     "  bank INTEGER NOT NULL, stakes BLOB NOT NULL, winnings BLOB NOT NULL)"},
    {"turn_by_table", false, "CREATE INDEX turn_by_table ON turn (table_no)"},
};

std::string message_of(sqlite3* db, const char* doing) {
  return std::string(doing) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

// Runs statements that give no rows; SQLite's result, with `why` set on a failure.
int exec(sqlite3* db, const char* sql, std::string* why = nullptr) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK && why != nullptr) *why = error != nullptr ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  return rc;
}

// The text a pragma that sets a mode answers with ("wal", "off"), or "" when it failed.
std::string pragma_answer(sqlite3* db, const char* sql, std::string& why) {
  Statement s(db, sql);
  if (s.step() != SQLITE_ROW) {
    why = s.why();
    return "";
  }
  const unsigned char* text = sqlite3_column_text(s.get(), 0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Now in UTC as SQLite's datetime('now') writes it: "2026-12-25 21:04:09".
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// A checksum over whole rows, which does not depend on the order they are read in: the sum of a
// strong 64-bit hash of each row (its table's name, then each value's type and bytes).
struct RowHash {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  }
  std::uint64_t done() const {
    std::uint64_t z = h + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
};

// The checksum share of one row of `take_back`, as state_sum reads it: every column a whole number.
std::uint64_t take_back_row_sum(std::size_t level, std::size_t pos, const FactRow& r) {
  static constexpr char kName[] = "take_back";
  RowHash h;
  h.add(kName, sizeof kName);
  const std::int64_t columns[] = {static_cast<std::int64_t>(level),
                                  static_cast<std::int64_t>(pos),
                                  r.kind,
                                  r.v[0],
                                  r.v[1],
                                  r.v[2],
                                  r.v[3],
                                  r.v[4],
                                  r.v[5]};
  for (std::int64_t v : columns) {
    const unsigned char type = SQLITE_INTEGER;
    h.add(&type, 1);
    h.add(&v, sizeof v);
  }
  return h.done();
}

// The history's compact forms: a stake's outcome in one byte, each player's winnings as the
// player's number and the amount in the fewest bytes (zigzag, seven bits a byte).
std::string pack_outcomes(const std::vector<OutcomeMark>& outcomes) {
  std::string bytes;
  for (const OutcomeMark& g : outcomes)
    bytes.push_back(static_cast<char>(((g.player - 1) * kRanks + (g.rank - 1)) * 3 +
                                      static_cast<int>(g.outcome)));
  return bytes;
}

std::optional<std::vector<OutcomeMark>> unpack_outcomes(const std::string& bytes) {
  std::vector<OutcomeMark> outcomes;
  for (unsigned char b : bytes) {
    if (b >= kPlayers * kRanks * 3) return std::nullopt;
    outcomes.push_back(
        OutcomeMark{b / 3 / kRanks + 1, b / 3 % kRanks + 1, static_cast<Outcome>(b % 3)});
  }
  return outcomes;
}

std::string pack_winnings(const std::vector<Winnings>& winnings) {
  std::string bytes;
  for (const Winnings& w : winnings) {
    bytes.push_back(static_cast<char>(w.player));
    const std::int64_t v = w.amount;
    std::uint64_t z = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    do {
      bytes.push_back(static_cast<char>((z & 0x7f) | (z > 0x7f ? 0x80 : 0)));
      z >>= 7;
    } while (z != 0);
  }
  return bytes;
}

std::optional<std::vector<Winnings>> unpack_winnings(const std::string& bytes) {
  std::vector<Winnings> winnings;
  for (std::size_t i = 0; i < bytes.size();) {
    const int player = static_cast<unsigned char>(bytes[i++]);
    std::uint64_t z = 0;
    int shift = 0;
    for (;;) {
      if (i >= bytes.size() || shift > 35) return std::nullopt;
      const auto b = static_cast<unsigned char>(bytes[i++]);
      z |= std::uint64_t{b & 0x7fu} << shift;
      shift += 7;
      if ((b & 0x80) == 0) break;
    }
    const std::int64_t v = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
    if (player < 1 || player > kPlayers || v < -kMoneyLimit || v > kMoneyLimit) return std::nullopt;
    winnings.push_back(Winnings{player, static_cast<Money>(v)});
  }
  return winnings;
}

std::string column_bytes(sqlite3_stmt* s, int column) {
  const void* blob = sqlite3_column_blob(s, column);
  const int n = sqlite3_column_bytes(s, column);
  return blob != nullptr && n > 0 ? std::string(static_cast<const char*>(blob), n) : "";
}

bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The whole of a file, or its first `most` bytes, or nothing when it is not there; false when it
// is there but unreadable.
bool read_whole(const std::string& path, std::optional<std::string>& bytes,
                std::size_t most = std::string::npos) {
  bytes.reset();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  std::string all;
  char buffer[65536];
  while (all.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - all.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  bytes = std::move(all);
  return true;
}

// The path as an SQLite URI, for the parameters only a URI can give.
std::string uri_of(const std::string& path) {
  std::string uri = "file:";
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(hex[c >> 4]);
      uri.push_back(hex[c & 15]);
    }
  }
  return uri;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Moves the log beside the database at `path` out of its way, under the first name
// "table.badN.db-wal" that no file set aside has with any ending; gives the name, or "" with `why`.
std::string set_log_aside(const std::string& path, std::string& why) {
  const auto [stem, ext] = split_extension(path);
  const std::string log = path + "-wal";
  for (int n = 1; n < 10000; ++n) {
    const std::string to = stem + ".bad" + std::to_string(n) + ext;
    bool taken = false;
    for (const char* ending : {"", "-wal", "-journal", "-shm"}) {
      taken = taken || path_exists(to + ending);
    }
    if (taken) continue;
    if (::link(log.c_str(), (to + "-wal").c_str()) != 0) {
      if (errno == EEXIST) continue;
      why = log + ": " + std::strerror(errno);
      return "";
    }
    if (::unlink(log.c_str()) != 0) {
      why = log + ": " + std::strerror(errno);
      return "";
    }
    ::unlink((path + "-shm").c_str());
    return to + "-wal";
  }
  why = log + ": no free name to set it aside under";
  return "";
}

}  // namespace

Store::Store(sqlite3* db, std::string path)
    : db_(db), path_(std::move(path)), started_(utc_now()) {}

Store::~Store() {
  close();
}

void Store::close() {
  if (db_ == nullptr) return;
  // A table that leaves with its log checkpointed into the database and the log gone says so,
  // so that a later start without a log knows the log was not lost. Where that cannot be said,
  // the log is kept, checkpointed or not, for the database keeps saying it needs one.
  if (log_needed_ && wal_ && !read_only_) {
    std::string why;
    const bool said = sync_made(why) && exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK &&
                      exec(db_, "UPDATE kept SET log_needed = 0") == SQLITE_OK && seal(why) &&
                      commit(why);
    if (!said) {
      exec(db_, "ROLLBACK");
      int keep = 1;
      sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
  }
  sqlite3_close(db_);
  db_ = nullptr;
}

namespace {

// Gives no store, with how and `why` set.
std::unique_ptr<Store> refused(Opened& how, std::string& why, Opened as, std::string reason) {
  how = as;
  why = std::move(reason);
  return nullptr;
}

}  // namespace

// Converts the table an older tavorn kept at `path` in schema `version`, then opens it.
std::unique_ptr<Store> Store::open_older(const std::string& path, int version, bool read_only,
                                         Opened& how, std::string& why) {
  const std::string older =
      "it was kept by an older tavorn (schema version " + std::to_string(version) + ")";
  // A reader leaves it as it is; a start converts it, once it passes the checks the older
  // tavorn made of it. One that fails them is set aside as any other unusable file.
  if (read_only) return refused(how, why, Opened::unusable, older);
  OldTable old;
  std::string reason;
  const Opened read = read_old_table(path, version, old, reason);
  if (read == Opened::unusable) return refused(how, why, Opened::unusable, older + ": " + reason);
  if (read != Opened::ok) return refused(how, why, read, older + ", and " + reason);
  if (!old.has_table) return refused(how, why, Opened::unusable, older + ": it holds no table");
  std::string aside;
  if (!convert(path, old, aside, reason))
    return refused(how, why, Opened::failed, older + ", and cannot be converted: " + reason);
  std::unique_ptr<Store> converted = open(path, false, how, why);
  if (converted) {
    converted->converted_aside_ = aside;
    converted->converted_version_ = version;
  }
  return converted;
}

// Opens the database with SQLite, once its files were found to be this table's. False, with how
// and `why`, when it cannot be.
bool Store::open_database(bool read_only, bool with_log, Opened& how, std::string& why) {
  // Only now is SQLite let near it. A reader with no log to read opens the file as one that
  // nothing changes, so that no log and no index are made beside it.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI;
  flags |= read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  const std::string name = read_only && !with_log ? uri_of(path_) + "?immutable=1" : uri_of(path_);
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    how = damaged(rc) ? Opened::unusable : Opened::failed;
    why = message_of(db_, "cannot open it");
    return false;
  }
  return true;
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
  auto refuse = [&](Opened as, std::string reason) -> std::unique_ptr<Store> {
    how = as;
    why = std::move(reason);
    return nullptr;
  };
  const std::string log = path + "-wal";
  for (const std::string& p : {path, log, path + "-shm"})
    if (is_link(p)) return refuse(Opened::failed, p + " is a symbolic link");
  std::optional<std::string> header;
  if (!read_whole(path, header, 100))
    return refuse(Opened::failed, path + ": " + std::strerror(errno));
  std::optional<std::string> log_bytes;
  if (!read_whole(log, log_bytes)) return refuse(Opened::failed, log + ": " + std::strerror(errno));
  std::unique_ptr<Store> store(new Store(nullptr, path));
  store->read_only_ = read_only;
  store->had_log_ = log_bytes.has_value();
  if (!header || header->empty()) {
    // No database: nothing is kept, and a new one is made at the first save. A log with
    // commits and no database is what is left of one.
    if (log_bytes && check_log(*log_bytes) != LogState::empty)
      return refuse(Opened::unusable, "its log is there without its database");
    how = Opened::ok;
    return store;
  }
  const DatabaseHeader h = read_database_header(*header);
  if (!h.sqlite) return refuse(Opened::unusable, "it is no database");
  if (h.application_id != kApplicationId) {
    if (h.application_id == 0 && (h.user_version == 1 || h.user_version == 2))
      return open_older(path, static_cast<int>(h.user_version), read_only, how, why);
    return refuse(Opened::unusable, "it holds no table of tavorn's");
  }
  if (h.user_version > kSchemaVersion)
    return refuse(Opened::unusable, "it was written by a newer tavorn (schema version " +
                                        std::to_string(h.user_version) + ")");
  if (h.user_version != kSchemaVersion) return refuse(Opened::unusable, "its schema is not whole");
  if (log_bytes && check_log(*log_bytes) == LogState::damaged)
    return refuse(Opened::unusable, "its log is damaged");
  // A database kept with a rollback journal never wrote a log: commits in one beside it are
  // another database's, left by a conversion cut off as it put the new table in place of the old
  // file (kept aside with its log). SQLite would read them into this one: a reader passes them
  // over, and a start sets them aside, never deleted.
  if (!h.wal && log_bytes && check_log(*log_bytes) != LogState::empty) {
    if (!read_only) {
      std::string reason;
      const std::string aside = set_log_aside(path, reason);
      if (aside.empty()) return refuse(Opened::failed, reason);
      store->notice_ = "a log beside it that was not its own was set aside as " + aside;
      store->had_log_ = false;
    }
    log_bytes.reset();
  }
  store->wal_ = h.wal;
  store->log_in_database_ = true;  // read from the table itself by load()

  if (!store->open_database(read_only, log_bytes.has_value(), how, why)) return nullptr;
  if (!store->set_up(read_only, how, why)) return nullptr;
  how = Opened::ok;
  return store;
}

bool Store::set_up(bool read_only, Opened& how, std::string& why) {
  how = Opened::failed;
  sqlite3_extended_result_codes(db_, 1);
  // A second program on the same file is ruled out by the lock beside it; a reader such as
  // --stats may meet a checkpoint, which is short.
  if (sqlite3_busy_timeout(db_, 2000) != SQLITE_OK) {
    why = message_of(db_, "cannot set it up");
    return false;
  }
  if (!read_only) {
    // FULL: the log is synced at every commit, so a commit survives a power cut too.
    const int rc = exec(db_, "PRAGMA synchronous=FULL", &why);
    if (rc != SQLITE_OK) {
      if (damaged(rc)) how = Opened::unusable;
      why = "cannot set it up: " + why;
      return false;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
      why = "it cannot be written";
      return false;
    }
  }
  how = Opened::ok;
  return true;
}

// The first save: the database is made with its schema and the table in one write, without a
// journal (a file that holds nothing yet has nothing to lose), and kept with its log from then
// on. The file is this user's alone, and so are the logs SQLite makes beside it, which take its
// mode. One sync of the database and one of the directory make it last.
bool Store::create(std::string& why) {
  const int fd =
      ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size != 0) {
    why = path_ + ": " + (fd < 0 ? std::strerror(errno) : "it was made meanwhile");
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  // The log's file is there before the database first says it needs one, however the program
  // ends in between; an empty log holds nothing and is taken as such.
  const int log = ::open((path_ + "-wal").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR);
  if (log >= 0) ::close(log);
  const int rc = sqlite3_open_v2(
      uri_of(path_).c_str(), &db_,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI,
      nullptr);
  if (rc != SQLITE_OK) {
    why = message_of(db_, "cannot make it");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  auto fail = [&](const std::string& what) {
    why = "cannot make it: " + what;
    sqlite3_close(db_);
    db_ = nullptr;
    ::unlink(path_.c_str());  // our own empty beginning, nothing of a table
    return false;
  };
  std::string error;
  if (exec(db_, "PRAGMA synchronous=OFF", &error) != SQLITE_OK) return fail(error);
  if (pragma_answer(db_, "PRAGMA journal_mode=OFF", error) != "off") return fail(error);
  std::string schema = "BEGIN;";
  for (const SchemaPart& part : kSchema) schema += std::string(part.sql) + ";\n";
  schema += "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
  schema += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  if (exec(db_, schema.c_str(), &error) != SQLITE_OK) return fail(error);
  return true;
}

// The old file is never written. The new table is made whole beside it, under a name of its own,
// as a fresh one is (its schema and the table in one write, then synced), the old file is kept
// under a name that no file set aside before has, and only then does the new table take its
// place, in one rename. Cut off before that rename, the old file is still where it was, and the
// next start converts it again; after it, the new table is kept. The new one is kept with a
// rollback journal until it is in place: the old file's log may still lie beside it for a
// moment, and open() then knows it for another database's.
bool Store::convert(const std::string& path, const OldTable& old, std::string& aside,
                    std::string& why) {
  const std::string made = path + "-new";
  for (const char* ending : {"", "-wal", "-journal", "-shm"})
    if (::unlink((made + ending).c_str()) != 0 && errno != ENOENT) {
      why = made + ending + ": " + std::strerror(errno);
      return false;
    }
  {
    Store fresh(nullptr, made);
    if (!fresh.create(why)) return false;
    std::string error;
    if (!fresh.write_old(old, error) || !fresh.commit(error)) {
      why = error;
      fresh.close();
      ::unlink(made.c_str());
      ::unlink((made + "-wal").c_str());
      return false;
    }
    fresh.unsynced_ = true;
    const bool synced = fresh.sync_made(why);
    fresh.close();
    ::unlink((made + "-wal").c_str());
    if (!synced) {
      ::unlink(made.c_str());
      return false;
    }
  }
  aside = keep_old_aside(path, old.version, why);
  if (aside.empty()) {
    ::unlink(made.c_str());
    return false;
  }
  if (::rename(made.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    ::unlink(made.c_str());
    return false;
  }
  for (const char* ending : {"-wal", "-shm"}) ::unlink((path + ending).c_str());
  const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool Store::write_old(const OldTable& old, std::string& why) {
  table_no_ = old.table_no;
  summary_ = Summary{};
  summary_.tables = old.table_no;
  {
    Statement s(db_, "INSERT INTO session (id, table_no, started) VALUES (?, ?, ?)");
    for (const OldTable::Session& session : old.sessions) {
      s.again();
      if (!s.bind(session.id).bind(session.table_no).bind_text(session.started).run()) {
        why = s.why();
        return false;
      }
      summary_.tables = std::max(summary_.tables, session.table_no);
      if (session.table_no == table_no_) ++summary_.sessions;
    }
  }
  {
    Statement t(db_,
                "INSERT INTO turn (id, table_no, session, number, winner, loser, bank, stakes, "
                "winnings) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const OldTable::Turn& entry : old.turns) {
      const TurnRecord& turn = entry.turn;
      t.again();
      t.bind(entry.id)
          .bind(entry.table_no)
          .bind(entry.session)
          .bind(turn.number)
          .bind(turn.winner)
          .bind(turn.loser)
          .bind(turn.bank)
          .bind_blob(pack_outcomes(turn.outcomes))
          .bind_blob(pack_winnings(turn.winnings));
      if (!t.run()) {
        why = t.why();
        return false;
      }
      summary_.tables = std::max(summary_.tables, entry.table_no);
      if (entry.table_no != table_no_) continue;
      summary_.count_turn(turn.bank);
      for (const Winnings& w : turn.winnings) summary_.count_winning(w);
    }
  }
  {
    Statement record(db_, "INSERT INTO player_record (player, best, worst) VALUES (?, ?, ?)");
    for (const Summary::Record& r : summary_.players) {
      record.again();
      if (!record.bind(r.player).bind(r.best).bind(r.worst).run()) {
        why = record.why();
        return false;
      }
    }
  }
  if (!insert_facts(rows_of(old.facts), why)) return false;
  if (!save_take_back(old.facts, 0, why)) return false;
  random_ = old.random;
  ledger_ = old.facts.ledger;
  wal_ = false;  // kept with a rollback journal until it is in place
  return write_kept(why) && seal(why);
}

namespace {

// Gives unusable, with `what` as the reason.
Store::Opened unusable(std::string& why, std::string what) {
  why = std::move(what);
  return Store::Opened::unusable;
}

// What a statement's failure says of the file: unusable when SQLite finds it damaged, failed when
// it is merely out of reach.
Store::Opened failure(const Statement& s, const char* doing, std::string& why) {
  why = std::string(doing) + ": " + s.why();
  return damaged(s.rc()) ? Store::Opened::unusable : Store::Opened::failed;
}

// The schema, exactly as this program makes it: a table missing or changed is no table of ours,
// whatever else is in it.
Store::Opened check_schema(sqlite3* db, std::string& why) {
  Statement schema(db, "SELECT name, sql FROM sqlite_schema ORDER BY name");
  std::vector<std::pair<std::string, std::string>> found;
  int rc;
  while ((rc = schema.step()) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(schema.get(), 0);
    const unsigned char* sql = sqlite3_column_text(schema.get(), 1);
    found.emplace_back(name ? reinterpret_cast<const char*>(name) : "",
                       sql ? reinterpret_cast<const char*>(sql) : "");
  }
  if (rc != SQLITE_DONE) return failure(schema, "cannot read it", why);
  std::vector<std::pair<std::string, std::string>> want;
  for (const SchemaPart& part : kSchema) want.emplace_back(part.name, part.sql);
  std::sort(want.begin(), want.end());
  if (found == want) return Store::Opened::ok;
  for (const auto& part : want) {
    const std::string& name = part.first;
    const auto it =
        std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == name; });
    if (it == found.end()) return unusable(why, "its table " + name + " is missing");
    if (it->second != part.second) return unusable(why, "its table " + name + " was changed");
  }
  return unusable(why, "it holds tables that are not tavorn's");
}

// The pages of the saved state, looked over: a damaged one is found here, not in the middle of
// play. The history is not looked at, so that its length costs nothing here.
Store::Opened check_state_pages(sqlite3* db, std::string& why) {
  for (const SchemaPart& part : kSchema) {
    if (!part.state) continue;
    const std::string sql = std::string("PRAGMA quick_check(") + part.name + ")";
    Statement check(db, sql.c_str());
    if (check.step() != SQLITE_ROW) return failure(check, "cannot check it", why);
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    if (verdict == nullptr || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
      return unusable(why, std::string("it is damaged: ") +
                               (verdict ? reinterpret_cast<const char*>(verdict) : "unknown"));
  }
  return Store::Opened::ok;
}

// Reads the facts' rows into `facts`, each checked against its kind's ranges, and keeps them in
// `rows` as they were read.
Store::Opened read_fact_rows(sqlite3* db, Facts& facts, std::vector<FactRow>& rows,
                             std::string& why) {
  Statement facts_rows(db, "SELECT kind, a, b, c, d, e, f, marks FROM fact ORDER BY kind, pos");
  int rc;
  while ((rc = facts_rows.step()) == SQLITE_ROW) {
    FactRow r;
    sqlite3_stmt* s = facts_rows.get();
    for (int c = 0; c < 7; ++c)
      if (sqlite3_column_type(s, c) != SQLITE_INTEGER) return unusable(why, "a fact is not whole");
    if (sqlite3_column_type(s, 7) != SQLITE_BLOB && sqlite3_column_type(s, 7) != SQLITE_TEXT)
      return unusable(why, "a fact is not whole");
    const std::int64_t kind = sqlite3_column_int64(s, 0);
    if (kind < 0 || kind >= kFactKinds) return unusable(why, "a fact of no kind");
    r.kind = static_cast<int>(kind);
    for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = sqlite3_column_int64(s, c + 1);
    r.marks = column_bytes(s, 7);
    if (!add_row(facts, r)) return unusable(why, "a fact out of range");
    rows.push_back(std::move(r));
    if (rows.size() > 1000) return unusable(why, "too many facts");
  }
  if (rc != SQLITE_DONE) return failure(facts_rows, "cannot read it", why);
  return Store::Opened::ok;
}

// Reads the rows of the bet actions kept for taking back, level by level, into `levels`, and the
// bet actions they hold into `facts`.
Store::Opened read_take_back_rows(sqlite3* db, Facts& facts,
                                  std::vector<std::vector<FactRow>>& levels, std::string& why) {
  Statement rows(db,
                 "SELECT level, pos, kind, a, b, c, d, e, f FROM take_back ORDER BY level, pos");
  int rc;
  while ((rc = rows.step()) == SQLITE_ROW) {
    sqlite3_stmt* s = rows.get();
    for (int c = 0; c < 9; ++c)
      if (sqlite3_column_type(s, c) != SQLITE_INTEGER)
        return unusable(why, "a bet action kept is not whole");
    // Levels count up from 0 and each level's rows from 0, with no gap.
    const std::int64_t level = sqlite3_column_int64(s, 0);
    const std::int64_t pos = sqlite3_column_int64(s, 1);
    const auto count = static_cast<std::int64_t>(levels.size());
    if (level == count && pos == 0)
      levels.emplace_back();
    else if (level != count - 1 || pos != static_cast<std::int64_t>(levels.back().size()))
      return unusable(why, "a bet action kept is not whole");
    FactRow r;
    r.kind = static_cast<int>(std::clamp<std::int64_t>(sqlite3_column_int64(s, 2), -1, 1000));
    for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = sqlite3_column_int64(s, c + 3);
    levels.back().push_back(std::move(r));
    if (levels.back().size() > 1000) return unusable(why, "too many facts");
  }
  if (rc != SQLITE_DONE) return failure(rows, "cannot read it", why);
  for (const std::vector<FactRow>& level : levels) {
    TakeBack t;
    if (!take_back_of_rows(level, t)) return unusable(why, "a bet action kept is out of range");
    facts.take_back.push_back(std::move(t));
  }
  return Store::Opened::ok;
}

// Each level's share of the checksum.
std::vector<std::uint64_t> take_back_sums_of(const std::vector<std::vector<FactRow>>& levels) {
  std::vector<std::uint64_t> sums;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    std::uint64_t sum = 0;
    for (std::size_t pos = 0; pos < levels[level].size(); ++pos)
      sum += take_back_row_sum(level, pos, levels[level][pos]);
    sums.push_back(sum);
  }
  return sums;
}

// The table must be one that could have been played to here: whole by the same check a debug
// build runs after every pass of the main loop, with its dealer and its deck, and so must each
// table a take-back would bring back.
Store::Opened check_whole_table(const Facts& facts, std::string& why) {
  if (std::string broken = check_state(facts); !broken.empty())
    return unusable(why, "its table does not hold together: " + broken);
  if (!facts.dealer) return unusable(why, "its table has no dealer");
  if (facts.card_deck.size() != 52) return unusable(why, "its table has no deck");
  if (std::string broken = check_take_back(facts); !broken.empty())
    return unusable(why, "its table does not hold together: " + broken);
  return Store::Opened::ok;
}

}  // namespace

// Reads the row of what is kept (the random source, the money's books, the history's summary),
// once the log it says it needs is found there and the checksum of the whole saved state matches
// the one sealed with it.
Store::Opened Store::read_kept(Loaded& in, std::string& why) {
  Statement kept(db_,
                 "SELECT table_no, seed, draws, taken_away, past_limit, log_needed, tables, "
                 "sessions, turns, bank_high, bank_low FROM kept WHERE id = 1");
  const int rc = kept.step();
  if (rc == SQLITE_DONE)
    return unusable(why, "its table is not whole: the row of what is kept is gone");
  if (rc != SQLITE_ROW) return failure(kept, "cannot read it", why);
  if (!kept.whole(11)) return unusable(why, "its table is not whole");
  auto column = [&](int c) { return kept.at(c); };
  if (column(5) != 0 && wal_ && !had_log_)
    return unusable(why, "its log is missing: the table saved last is in it");
  if (const Opened sealed = check_seal(why); sealed != Opened::ok) return sealed;
  in.table_no = column(0);
  in.random = {static_cast<std::uint64_t>(column(1)), static_cast<std::uint64_t>(column(2))};
  in.facts.ledger.taken_away = column(3);
  in.facts.ledger.past_limit = column(4);
  in.summary.tables = column(6);
  in.summary.sessions = column(7);
  in.summary.turns = column(8);
  in.summary.bank_high = static_cast<Money>(std::clamp<std::int64_t>(column(9), 0, kMoneyLimit));
  in.summary.bank_low = static_cast<Money>(std::clamp<std::int64_t>(column(10), -kMoneyLimit, 0));
  log_in_database_ = log_needed_ = column(5) != 0;
  // A source seeds itself afresh before it has given this many; more is no kept table (and would
  // cost time in proportion to pass over).
  if (in.random.draws >= kReseedDraws) return unusable(why, "its random source is out of range");
  return Opened::ok;
}

// Whether the checksum of the saved state, read afresh, is the one sealed with it.
Store::Opened Store::check_seal(std::string& why) {
  std::string error;
  const std::optional<std::uint64_t> sum = state_sum(error, true);
  if (!sum) return unusable(why, "cannot read it: " + error);
  Statement s(db_, "SELECT sum FROM seal WHERE id = 1");
  const int rc = s.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(s, "cannot read it", why);
  if (rc == SQLITE_DONE || !s.whole(1) || static_cast<std::uint64_t>(s.at(0)) != *sum)
    return unusable(why, "its table is not the one saved: its checksum does not match");
  return Opened::ok;
}

// Reads each player's best and worst, by player.
Store::Opened Store::read_player_records(std::vector<Summary::Record>& players, std::string& why) {
  Statement s(db_, "SELECT player, best, worst FROM player_record ORDER BY player");
  const auto money = [&](int c) {
    return static_cast<Money>(std::clamp<std::int64_t>(s.at(c), -kMoneyLimit, kMoneyLimit));
  };
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    const std::int64_t player = s.at(0);
    if (player < 1 || player > kPlayers) return unusable(why, "a player's record is out of range");
    players.push_back({static_cast<int>(player), money(1), money(2)});
  }
  if (rc != SQLITE_DONE) return failure(s, "cannot read it", why);
  return Opened::ok;
}

Store::Opened Store::load(Facts& facts, RandomState& random, bool& has_table, std::string& why) {
  has_table = false;
  if (db_ == nullptr) return Opened::ok;  // no database: nothing kept
  Loaded in;
  std::vector<std::vector<Row>> take_back;
  if (Opened how = check_schema(db_, why); how != Opened::ok) return how;
  if (Opened how = check_state_pages(db_, why); how != Opened::ok) return how;
  if (Opened how = read_kept(in, why); how != Opened::ok) return how;
  if (Opened how = read_player_records(in.summary.players, why); how != Opened::ok) return how;
  if (Opened how = read_fact_rows(db_, in.facts, in.rows, why); how != Opened::ok) return how;
  if (Opened how = read_take_back_rows(db_, in.facts, take_back, why); how != Opened::ok)
    return how;
  if (Opened how = check_whole_table(in.facts, why); how != Opened::ok) return how;

  random_ = in.random;
  ledger_ = in.facts.ledger;
  facts = std::move(in.facts);
  random = in.random;
  has_table = true;
  table_no_ = in.table_no;
  summary_ = std::move(in.summary);
  new_table_ = false;
  last_saved_rows_ = std::move(in.rows);
  last_saved_take_back_ = facts.take_back;
  take_back_sums_ = take_back_sums_of(take_back);
  last_random_ = in.random;
  return Opened::ok;
}

std::optional<std::uint64_t> Store::state_sum(std::string& why, bool read_take_back) {
  std::uint64_t sum = 0;
  for (const SchemaPart& part : kSchema) {
    if (!part.state) continue;
    // The bet actions kept can be many rows, each written once: their shares are kept as they
    // are written, not read again at every save.
    if (!read_take_back && std::strcmp(part.name, "take_back") == 0) {
      for (std::uint64_t share : take_back_sums_) sum += share;
      continue;
    }
    const std::string sql = std::string("SELECT * FROM ") + part.name;
    Statement s(db_, sql.c_str());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      RowHash h;
      h.add(part.name, std::strlen(part.name) + 1);
      const int columns = sqlite3_column_count(s.get());
      for (int c = 0; c < columns; ++c) {
        const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(s.get(), c));
        h.add(&type, 1);
        if (type == SQLITE_INTEGER) {
          const std::int64_t v = sqlite3_column_int64(s.get(), c);
          h.add(&v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
          const double v = sqlite3_column_double(s.get(), c);
          h.add(&v, sizeof v);
        } else if (type != SQLITE_NULL) {
          const std::string bytes = column_bytes(s.get(), c);
          const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
          h.add(&n, sizeof n);
          h.add(bytes.data(), bytes.size());
        }
      }
      sum += h.done();
    }
    if (rc != SQLITE_DONE) {
      why = s.why();
      return std::nullopt;
    }
  }
  return sum;
}

bool Store::seal(std::string& why) {
  const std::optional<std::uint64_t> sum = state_sum(why);
  if (!sum) return false;
  Statement s(db_, "INSERT OR REPLACE INTO seal (id, sum) VALUES (1, ?)");
  if (s.bind(static_cast<std::int64_t>(*sum)).run()) return true;
  why = s.why();
  return false;
}

bool Store::sync_made(std::string& why) {
  if (!unsynced_) return true;
  const int file = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int dir = ::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = file >= 0 && dir >= 0 && ::fdatasync(file) == 0 && ::fsync(dir) == 0;
  if (!synced) why = "cannot write it: " + path_ + ": " + std::strerror(errno);
  if (file >= 0) ::close(file);
  if (dir >= 0) ::close(dir);
  unsynced_ = !synced;
  return synced;
}

bool Store::commit(std::string& why) {
  if (exec(db_, "COMMIT", &why) != SQLITE_OK) return false;
  wrote_ = true;
  return true;
}

bool Store::ensure_session(std::string& why) {
  if (session_ != 0) return true;
  Statement s(db_, "INSERT INTO session (table_no, started) VALUES (?, ?)");
  if (!s.bind(table_no_).bind_text(started_).run()) {
    why = s.why();
    return false;
  }
  session_ = sqlite3_last_insert_rowid(db_);
  ++summary_.sessions;
  return true;
}

bool Store::write_kept(std::string& why) {
  Statement k(db_,
              "INSERT OR REPLACE INTO kept (id, table_no, seed, draws, taken_away, past_limit, "
              "log_needed, tables, sessions, turns, bank_high, bank_low) "
              "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  k.bind(table_no_)
      .bind(static_cast<std::int64_t>(random_.seed))
      .bind(static_cast<std::int64_t>(random_.draws))
      .bind(ledger_.taken_away)
      .bind(ledger_.past_limit)
      .bind(wal_ ? 1 : 0)
      .bind(summary_.tables)
      .bind(summary_.sessions)
      .bind(summary_.turns)
      .bind(summary_.bank_high)
      .bind(summary_.bank_low);
  if (!k.run()) {
    why = k.why();
    return false;
  }
  log_needed_ = wal_;
  return true;
}

void Store::Summary::count_turn(Money bank) {
  ++turns;
  bank_high = std::max(bank_high, bank);
  bank_low = std::min(bank_low, bank);
}

const Store::Summary::Record& Store::Summary::count_winning(const Winnings& w) {
  auto it = std::find_if(players.begin(), players.end(),
                         [&](const Record& r) { return r.player == w.player; });
  if (it == players.end()) {
    players.push_back({w.player, w.amount, w.amount});
    it = players.end() - 1;
  }
  it->best = std::max(it->best, w.amount);
  it->worst = std::min(it->worst, w.amount);
  return *it;
}

bool Store::insert_facts(const std::vector<Row>& rows, std::string& why) {
  Statement insert(db_,
                   "INSERT INTO fact (kind, pos, a, b, c, d, e, f, marks) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t pos = 0; pos < rows.size(); ++pos) {
    const Row& r = rows[pos];
    insert.again();
    insert.bind(r.kind).bind(static_cast<std::int64_t>(pos));
    for (std::int64_t v : r.v) insert.bind(v);
    if (!insert.bind_blob(r.marks).run()) {
      why = insert.why();
      return false;
    }
  }
  return true;
}

bool Store::write_state(const Facts& facts, const RandomState& random, const std::vector<Row>& rows,
                        std::size_t take_back_from, const TurnRecord* turn, std::string& why) {
  if (new_table_ || table_no_ == 0) {
    table_no_ = ++summary_.tables;
    summary_.sessions = summary_.turns = 0;
    summary_.bank_high = summary_.bank_low = 0;
    summary_.players.clear();
    session_ = 0;
    if (exec(db_, "DELETE FROM player_record", &why) != SQLITE_OK) return false;
  }
  if (!ensure_session(why)) return false;
  if (exec(db_, "DELETE FROM fact", &why) != SQLITE_OK) return false;
  if (!insert_facts(rows, why)) return false;
  if (!save_take_back(facts, take_back_from, why)) return false;
  random_ = random;
  ledger_ = facts.ledger;
  if (turn != nullptr) {
    Statement t(db_,
                "INSERT INTO turn (table_no, session, number, winner, loser, bank, stakes, "
                "winnings) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    t.bind(table_no_)
        .bind(session_)
        .bind(turn->number)
        .bind(turn->winner)
        .bind(turn->loser)
        .bind(turn->bank)
        .bind_blob(pack_outcomes(turn->outcomes))
        .bind_blob(pack_winnings(turn->winnings));
    if (!t.run()) {
      why = t.why();
      return false;
    }
    summary_.count_turn(turn->bank);
    Statement record(db_,
                     "INSERT OR REPLACE INTO player_record (player, best, worst) VALUES (?, ?, ?)");
    for (const Winnings& w : turn->winnings) {
      const Summary::Record& r = summary_.count_winning(w);
      record.again();
      if (!record.bind(w.player).bind(r.best).bind(r.worst).run()) {
        why = record.why();
        return false;
      }
    }
  }
  return write_kept(why) && seal(why);
}

// After a save: a database just made takes on its log (or a rollback journal where there can be
// none), and an open one makes sure the database itself says whether its log is needed.
void Store::settle_journal(bool creating) {
  std::string error;
  if (creating) {
    // The log is taken on now. Nothing is synced before the table is shown: a new table holds
    // nothing a player did, and its one sync of the database and one of the directory come
    // before the first save that does (sync_made()).
    std::string mode = pragma_answer(db_, "PRAGMA journal_mode=WAL", error);
    if (mode != "wal") {
      // A file system that cannot share memory between programs: a rollback journal, as safe.
      // Without one either, no later save could be whole: none is tried.
      const std::string reason = error;
      if (pragma_answer(db_, "PRAGMA journal_mode=DELETE", error) == "delete") {
        notice_ = "the table is kept with a rollback journal, not a log (" + reason + ")";
      } else {
        no_journal_ = "it cannot be kept with a journal (" + error + ")";
      }
      wal_ = false;
    } else {
      wal_ = true;
    }
    unsynced_ = true;
    log_in_database_ = wal_;
    Opened how = Opened::ok;
    std::string setup_why;
    if (!set_up(false, how, setup_why) && notice_.empty()) notice_ = setup_why;
  } else if (wal_ && !log_in_database_) {
    // The first save since a quit: the database itself must say that its log is needed from now
    // on, or a lost log would leave the table of the quit in its place in silence.
    Statement checkpoint(db_, "PRAGMA wal_checkpoint(PASSIVE)");
    if (checkpoint.step() == SQLITE_ROW && sqlite3_column_int(checkpoint.get(), 0) == 0 &&
        sqlite3_column_int(checkpoint.get(), 1) == sqlite3_column_int(checkpoint.get(), 2))
      log_in_database_ = true;
  } else if (!wal_) {
    // A database whose switch to the log was cut off: it takes the log now, and says so in
    // itself at the next save.
    std::string mode = pragma_answer(db_, "PRAGMA journal_mode=WAL", error);
    wal_ = mode == "wal";
    log_in_database_ = false;
  }
}

bool Store::save(const Facts& facts, const RandomState& random, const TurnRecord* turn,
                 std::string& why) {
  if (read_only_) {
    why = "it is open for reading only";
    return false;
  }
  if (!no_journal_.empty()) {
    why = no_journal_;
    return false;
  }
  std::vector<Row> rows = rows_of(facts);
  const std::size_t take_back_from = first_take_back_changed(facts);
  const bool take_back_saved =
      take_back_from == facts.take_back.size() && take_back_from == last_saved_take_back_.size();
  // Nothing to write when nothing of the game changed since the last save or the load, not even
  // the session: a resumed table's first frame then waits for no disk, and a view closed writes
  // nothing. What the menus remember goes with the next save that writes.
  if (turn == nullptr && !new_table_ && last_random_ && *last_random_ == random &&
      same_game(rows, last_saved_rows_) && take_back_saved)
    return true;

  const bool creating = db_ == nullptr;
  if (creating && !create(why)) return false;
  if (!creating && !sync_made(why)) return false;
  // A new database is kept with its log from its first save on: it says so from the start.
  if (creating) wal_ = true;
  // All or nothing: where the transaction fails, the saved table is the one before, and so is
  // what this store knows of it.
  const Summary summary_before = summary_;
  const std::int64_t session_before = session_;
  const std::int64_t table_before = table_no_;
  const RandomState random_before = random_;
  const MoneyLedger ledger_before = ledger_;
  const std::vector<std::uint64_t> take_back_sums_before = take_back_sums_;
  std::string error;
  bool ok = creating || exec(db_, "BEGIN IMMEDIATE", &error) == SQLITE_OK;
  ok = ok && write_state(facts, random, rows, take_back_from, turn, error) && commit(error);
  if (!ok) {
    why = "cannot write it: " + error;
    if (creating) {
      sqlite3_close(db_);
      db_ = nullptr;
      wal_ = false;
      ::unlink(path_.c_str());
    } else {
      exec(db_, "ROLLBACK");
    }
    summary_ = summary_before;
    session_ = session_before;
    table_no_ = table_before;
    random_ = random_before;
    ledger_ = ledger_before;
    take_back_sums_ = take_back_sums_before;
    return false;
  }
  new_table_ = false;
  last_saved_rows_ = std::move(rows);
  last_saved_take_back_.resize(take_back_from);
  last_saved_take_back_.insert(
      last_saved_take_back_.end(),
      facts.take_back.begin() + static_cast<std::ptrdiff_t>(take_back_from), facts.take_back.end());
  last_random_ = random;
  settle_journal(creating);
  return true;
}

std::size_t Store::first_take_back_changed(const Facts& facts) const {
  // Before the first load or save the file's levels are not known (a fresh table over a kept
  // one): all of them are written again.
  if (!last_random_) return 0;
  std::size_t same = 0;
  while (same < facts.take_back.size() && same < last_saved_take_back_.size() &&
         facts.take_back[same] == last_saved_take_back_[same])
    ++same;
  return same;
}

bool Store::save_take_back(const Facts& facts, std::size_t from, std::string& why) {
  // Only the levels from the first that differs from the saved ones are written again: a bet
  // action adds one level, a take-back removes one, a Deal all of them.
  if (from == facts.take_back.size() && from == last_saved_take_back_.size() && last_random_)
    return true;
  Statement drop(db_, "DELETE FROM take_back WHERE level >= ?");
  if (!drop.bind(static_cast<std::int64_t>(from)).run()) {
    why = drop.why();
    return false;
  }
  take_back_sums_.resize(std::min(from, take_back_sums_.size()));
  Statement add(db_,
                "INSERT INTO take_back (level, pos, kind, a, b, c, d, e, f) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t level = from; level < facts.take_back.size(); ++level) {
    const std::vector<Row> rows = take_back_level_rows(facts.take_back[level]);
    std::uint64_t share = 0;
    for (std::size_t pos = 0; pos < rows.size(); ++pos) {
      const Row& r = rows[pos];
      add.again();
      add.bind(static_cast<std::int64_t>(level)).bind(static_cast<std::int64_t>(pos)).bind(r.kind);
      for (std::int64_t v : r.v) add.bind(v);
      if (!add.run()) {
        why = add.why();
        return false;
      }
      share += take_back_row_sum(level, pos, r);
    }
    take_back_sums_.push_back(share);
  }
  return true;
}

bool Store::record_session(std::string& why) {
  // Nothing to record of a run that neither read a table nor saved one.
  if (session_ != 0 || read_only_ || !last_random_ || db_ == nullptr) return true;
  const Summary before = summary_;
  std::string error;
  if (sync_made(error) && exec(db_, "BEGIN IMMEDIATE", &error) == SQLITE_OK &&
      ensure_session(error) && write_kept(error) && seal(error) && commit(error))
    return true;
  why = "cannot write it: " + error;
  exec(db_, "ROLLBACK");
  session_ = 0;
  summary_ = before;
  return false;
}

std::optional<TableHistory> Store::history(std::string& why) {
  TableHistory h;
  if (db_ == nullptr || !last_random_) return h;  // nothing kept
  h.sessions = static_cast<int>(summary_.sessions);
  h.turns = static_cast<int>(summary_.turns);
  h.tables = static_cast<int>(summary_.tables);
  // The money now, from the kept facts.
  Facts facts;
  using namespace fact_kind;
  const std::string money_kinds = std::to_string(kBet) + ", " + std::to_string(kBarredBet) + ", " +
                                  std::to_string(kWinnings) + ", " + std::to_string(kDealer);
  Statement s(db_, ("SELECT kind, a, b, c, d, e, f, marks FROM fact WHERE kind IN (" + money_kinds +
                    ") ORDER BY kind, pos")
                       .c_str());
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    Row r;
    r.kind = sqlite3_column_int(s.get(), 0);
    for (int c = 0; c < 6; ++c)
      r.v[static_cast<std::size_t>(c)] = sqlite3_column_int64(s.get(), c + 1);
    add_row(facts, r);
  }
  if (rc != SQLITE_DONE) {
    why = "cannot read it: " + s.why();
    return std::nullopt;
  }
  h.bank_now = bank_of(facts);
  for (int p = 1; p <= kPlayers; ++p) {
    const bool played = facts.winnings.any([p](const Winnings& w) { return w.player == p; });
    if (!played) continue;
    TableHistory::Player player;
    player.player = p;
    player.now = winnings_of(facts, p);
    player.on_layout = stakes_of(facts, p);
    player.best = player.worst = player.now;
    for (const Summary::Record& r : summary_.players) {
      if (r.player != p) continue;
      player.best = std::max(player.best, r.best);
      player.worst = std::min(player.worst, r.worst);
    }
    h.players.push_back(player);
  }
  h.bank_high = std::max<Money>({h.bank_now, 0, summary_.bank_high});
  h.bank_low = std::min<Money>({h.bank_now, 0, summary_.bank_low});
  return h;
}

std::optional<std::vector<TurnEntry>> Store::turns(int count, std::string& why) {
  std::vector<TurnEntry> entries;
  if (db_ == nullptr || !last_random_ || count <= 0) return entries;
  // One more than asked for: the bank before the first of them.
  Statement s(db_,
              "SELECT id, number, winner, loser, bank, stakes, winnings FROM turn "
              "WHERE table_no = ? ORDER BY id DESC LIMIT ?");
  s.bind(table_no_).bind(count + 1);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    TurnEntry e;
    e.id = sqlite3_column_int64(s.get(), 0);
    e.turn.number = sqlite3_column_int(s.get(), 1);
    e.turn.winner = sqlite3_column_int(s.get(), 2);
    e.turn.loser = sqlite3_column_int(s.get(), 3);
    e.turn.bank = static_cast<Money>(
        std::clamp<std::int64_t>(sqlite3_column_int64(s.get(), 4), -kMoneyLimit, kMoneyLimit));
    std::optional<std::vector<OutcomeMark>> outcomes = unpack_outcomes(column_bytes(s.get(), 5));
    std::optional<std::vector<Winnings>> winnings = unpack_winnings(column_bytes(s.get(), 6));
    if (!outcomes || !winnings) {
      why = "a turn of its history is damaged";
      return std::nullopt;
    }
    e.turn.outcomes = std::move(*outcomes);
    e.turn.winnings = std::move(*winnings);
    entries.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) {
    why = "cannot read it: " + s.why();
    return std::nullopt;
  }
  std::reverse(entries.begin(), entries.end());
  const bool before_first = entries.size() > static_cast<std::size_t>(count);
  for (std::size_t i = 1; i < entries.size(); ++i)
    entries[i].bank_change = entries[i].turn.bank - entries[i - 1].turn.bank;
  if (before_first) {
    entries.erase(entries.begin());
  } else if (!entries.empty()) {
    entries.front().bank_change = entries.front().turn.bank;
  }
  return entries;
}

std::string Store::take_notice() {
  std::string notice = std::move(notice_);
  notice_.clear();
  return notice;
}

}  // namespace tavorn
