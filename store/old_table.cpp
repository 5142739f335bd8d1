/*
 * Turns a table file of schema version 1 or 2 into an OldTable in memory, and gives the original
 * file a second name. Reading goes through a temporary copy: the file and its log are copied,
 * SQLite opens the copy, and the kept table, the sessions, the turns and the turns' parts are read
 * in that order, each step stopping the rest when it fails. Turns get their numbers last, since
 * these depend on the kept table's facts and on every turn being loaded. A reason for failure
 * travels in `why`, next to a result that tells a bad file from one out of reach.
 */
#include "store/old_table.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "store/fact_rows.h"
#include "store/file_check.h"
#include "store/sqlite_statement.h"
#include "store/state_dir.h"

namespace tavorn {

namespace {

// Copies a file's bytes to a new file; true with `there` false when there is nothing to copy.
bool copy_file(const std::string& from, const std::string& to, bool& there, std::string& why,
               bool sync = false) {
  there = false;
  // O_NOFOLLOW makes a symbolic link at `from` an error instead of a way to some other file.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    if (errno == ENOENT) return true;
    why = from + ": " + std::strerror(errno);
    return false;
  }
  there = true;
  // O_EXCL refuses a name that exists, so a copy never overwrites anything. Only the owner can
  // read or write the new file.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (out < 0) {
    // The reason is taken before the close, which may change errno.
    why = to + ": " + std::strerror(errno);
    ::close(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take fewer bytes than asked: if 4096 of 65536 go through, the next round starts
    // at offset 4096. A write that takes none ends the copy as a failure, so the loop cannot spin.
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
    if (!ok) break;
  }
  // The sync comes before success is reported, for a caller that will rely on the copy outliving a
  // crash.
  if (ok && sync && ::fsync(out) != 0) ok = false;
  if (!ok) why = to + ": " + std::strerror(errno);
  ::close(in);
  ::close(out);
  // A copy cut short is removed, so `to` never stands for half a file.
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// A private directory that holds the copy being read, and is gone with everything in it after.
class Scratch {
 public:
  bool make(std::string& why) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the name it chose over the X's, so the pattern has to be a string that can be
    // changed.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tavorn-old-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      why = "cannot make a directory to read it in: " + std::string(std::strerror(errno));
      return false;
    }
    // Set only once the directory exists; an empty dir_ tells the destructor there is nothing to
    // remove.
    dir_ = pattern;
    return true;
  }
  std::string database() const { return dir_ + "/table.db"; }
  ~Scratch() {
    if (dir_.empty()) return;
    // SQLite may have made files of its own beside the copy, and rmdir works only on an empty
    // directory. Names that do not exist just fail to unlink.
    for (const char* ending : {"", "-wal", "-shm", "-journal"})
      ::unlink((database() + ending).c_str());
    ::rmdir(dir_.c_str());
  }

 private:
  std::string dir_;
};

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v >= low && v <= high;
}

Opened refused(std::string& why, std::string what) {
  why = std::move(what);
  return Opened::unusable;
}

// What a failed read says of the file: unusable when SQLite finds it damaged, failed when it is
// merely out of reach.
Opened unread(sqlite3* db, int rc, std::string& why) {
  why = std::string("cannot read it: ") + sqlite3_errmsg(db);
  return damaged(rc) ? Opened::unusable : Opened::failed;
}

// The facts' rows, each checked against its kind's ranges as the older tavorn checked them.
Opened read_old_facts(sqlite3* db, Facts& into, std::string& why) {
  // Rows come by kind and then by place, so add_row meets each kind's rows in their kept order.
  Statement facts(db, "SELECT kind, a, b, c, d, e, f, marks FROM fact ORDER BY kind, pos");
  std::size_t count = 0;
  int rc;
  while ((rc = facts.step()) == SQLITE_ROW) {
    sqlite3_stmt* s = facts.get();
    if (!facts.whole(7) ||
        (sqlite3_column_type(s, 7) != SQLITE_BLOB && sqlite3_column_type(s, 7) != SQLITE_TEXT))
      return refused(why, "a fact is not whole");
    // Tested on the 64-bit value, before the cast: 4294967296 cut to 32 bits could pass for kind
    // 0.
    if (!within(facts.at(0), 0, kFactKinds - 1)) return refused(why, "a fact of no kind");
    FactRow r;
    r.kind = static_cast<int>(facts.at(0));
    for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = facts.at(c + 1);
    const void* blob = sqlite3_column_blob(s, 7);
    const int bytes = sqlite3_column_bytes(s, 7);
    // SQLite gives a null pointer for an empty blob, so empty marks leave the string empty.
    if (blob != nullptr && bytes > 0) r.marks.assign(static_cast<const char*>(blob), bytes);
    if (!add_row(into, r)) return refused(why, "a fact out of range");
    // The 1001st row is refused, which bounds the memory a strange file can take.
    if (++count > 1000) return refused(why, "too many facts");
  }
  return rc == SQLITE_DONE ? Opened::ok : unread(db, rc, why);
}

// The bet actions kept for taking back (schema version 2), level by level.
Opened read_old_take_back(sqlite3* db, Facts& into, std::string& why) {
  Statement levels(db,
                   "SELECT level, pos, kind, a, b, c, d, e, f FROM take_back "
                   "ORDER BY level, pos");
  std::vector<std::vector<FactRow>> take_back;
  int rc;
  while ((rc = levels.step()) == SQLITE_ROW) {
    if (!levels.whole(9)) return refused(why, "a bet action kept is not whole");
    // Levels count up from 0 and each level's rows from 0, with no gap.
    const auto have = static_cast<std::int64_t>(take_back.size());
    // Rows (0,0), (0,1), (1,0) pass: the first and third open a level, the second finds one row
    // already in level 0. After (0,0), a row (0,2) is refused for its gap, and so is (2,0) for the
    // level it skips.
    if (levels.at(0) == have && levels.at(1) == 0)
      take_back.emplace_back();
    else if (levels.at(0) != have - 1 ||
             levels.at(1) != static_cast<std::int64_t>(take_back.back().size()))
      return refused(why, "a bet action kept is not whole");
    FactRow r;
    // Clamping keeps a huge number from wrapping into a real kind when it is narrowed: 4294967296
    // becomes 1000, not 0. Whether the kind fits is left to take_back_of_rows.
    r.kind = static_cast<int>(std::clamp<std::int64_t>(levels.at(2), -1, 1000));
    for (int c = 0; c < 6; ++c) r.v[static_cast<std::size_t>(c)] = levels.at(c + 3);
    take_back.back().push_back(std::move(r));
    if (take_back.back().size() > 1000) return refused(why, "too many facts");
  }
  if (rc != SQLITE_DONE) return unread(db, rc, why);
  // The levels are turned into bet actions only after the last row, when each is known to be
  // complete.
  for (const std::vector<FactRow>& level : take_back) {
    TakeBack t;
    if (!take_back_of_rows(level, t)) return refused(why, "a bet action kept is out of range");
    into.take_back.push_back(std::move(t));
  }
  return Opened::ok;
}

// The table itself, when one is kept, by the checks the older tavorn made as it resumed it.
Opened read_old_kept(sqlite3* db, int version, OldTable& table, std::string& why) {
  Statement kept(db, "SELECT table_no, seed, draws, taken_away, past_limit FROM kept WHERE id = 1");
  // `id = 1` is asked for, so one step decides: a row is the kept table, SQLITE_DONE means there
  // is none, and anything else is a read error.
  const int rc = kept.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return unread(db, rc, why);
  table.has_table = rc == SQLITE_ROW;
  if (!table.has_table) return Opened::ok;
  if (!kept.whole(5)) return refused(why, "its table is not whole");
  table.table_no = kept.at(0);
  // SQLite's integers are signed, so the casts bring back the full unsigned range: a seed stored
  // as -1 is 18446744073709551615.
  table.random =
      RandomState{static_cast<std::uint64_t>(kept.at(1)), static_cast<std::uint64_t>(kept.at(2))};
  table.facts.ledger.taken_away = kept.at(3);
  table.facts.ledger.past_limit = kept.at(4);
  // A negative count of draws has become a huge unsigned one by now, and is refused here too.
  if (table.random.draws >= kReseedDraws) return refused(why, "its random source is out of range");
  if (Opened how = read_old_facts(db, table.facts, why); how != Opened::ok) return how;
  // Version 1 has no take_back table, and asking for it would fail.
  if (version >= 2)
    if (Opened how = read_old_take_back(db, table.facts, why); how != Opened::ok) return how;
  if (std::string broken = check_state(table.facts); !broken.empty())
    return refused(why, "its table does not hold together: " + broken);
  if (!table.facts.dealer) return refused(why, "its table has no dealer");
  if (table.facts.card_deck.size() != 52) return refused(why, "its table has no deck");
  if (std::string broken = check_take_back(table.facts); !broken.empty())
    return refused(why, "its table does not hold together: " + broken);
  return Opened::ok;
}

// The sessions and the turns of the history, each turn's place in `table.turns` kept in `by_id`.
// The older tavorn never checked its history as it resumed; what it wrote is always in range, and
// a value out of range is no history of a tavorn's.
Opened read_old_sessions_and_turns(sqlite3* db, OldTable& table,
                                   std::map<std::int64_t, std::size_t>& by_id, std::string& why) {
  Statement sessions(db, "SELECT id, table_no, started FROM session ORDER BY id");
  int rc;
  while ((rc = sessions.step()) == SQLITE_ROW) {
    if (!sessions.whole(2)) return refused(why, "a session of its history is not whole");
    const unsigned char* started = sqlite3_column_text(sessions.get(), 2);
    // A start time that is NULL is kept as empty text.
    table.sessions.push_back({sessions.at(0), sessions.at(1),
                              started != nullptr ? reinterpret_cast<const char*>(started) : ""});
  }
  if (rc != SQLITE_DONE) return unread(db, rc, why);
  Statement turns(db, "SELECT id, session, table_no, winner, loser, bank FROM turn ORDER BY id");
  while ((rc = turns.step()) == SQLITE_ROW) {
    if (!turns.whole(6) || !within(turns.at(3), 1, kRanks) || !within(turns.at(4), 1, kRanks) ||
        !within(turns.at(5), -kMoneyLimit, kMoneyLimit))
      return refused(why, "a turn of its history is out of range");
    OldTable::Turn t;
    t.id = turns.at(0);
    t.session = turns.at(1);
    t.table_no = turns.at(2);
    t.turn.winner = static_cast<int>(turns.at(3));
    t.turn.loser = static_cast<int>(turns.at(4));
    t.turn.bank = static_cast<Money>(turns.at(5));
    // The size before the push is the index this turn is about to get. Indexes stay right while
    // the vector grows, where pointers would not.
    by_id[t.id] = table.turns.size();
    table.turns.push_back(std::move(t));
  }
  return rc == SQLITE_DONE ? Opened::ok : unread(db, rc, why);
}

// Each turn's stakes and the winnings after it, to the turns `by_id` finds.
Opened read_old_turn_parts(sqlite3* db, OldTable& table,
                           const std::map<std::int64_t, std::size_t>& by_id, std::string& why) {
  Statement stakes(db, "SELECT turn, player, rank, outcome FROM turn_stake ORDER BY rowid");
  int rc;
  while ((rc = stakes.step()) == SQLITE_ROW) {
    const auto it = by_id.find(stakes.at(0));
    // A stake whose turn was not read has nowhere to go and makes the history unusable. The
    // outcome is held to 0, 1 or 2 before it is cast.
    if (!stakes.whole(4) || it == by_id.end() || !within(stakes.at(1), 1, kPlayers) ||
        !within(stakes.at(2), 1, kRanks) || !within(stakes.at(3), 0, 2))
      return refused(why, "a turn of its history is out of range");
    table.turns[it->second].turn.outcomes.push_back(
        OutcomeMark{static_cast<int>(stakes.at(1)), static_cast<int>(stakes.at(2)),
                    static_cast<Outcome>(stakes.at(3))});
  }
  if (rc != SQLITE_DONE) return unread(db, rc, why);
  Statement winnings(db, "SELECT turn, player, amount FROM turn_winnings ORDER BY rowid");
  while ((rc = winnings.step()) == SQLITE_ROW) {
    const auto it = by_id.find(winnings.at(0));
    if (!winnings.whole(3) || it == by_id.end() || !within(winnings.at(1), 1, kPlayers) ||
        !within(winnings.at(2), -kMoneyLimit, kMoneyLimit))
      return refused(why, "a turn of its history is out of range");
    table.turns[it->second].turn.winnings.push_back(
        Winnings{static_cast<int>(winnings.at(1)), static_cast<Money>(winnings.at(2))});
  }
  return rc == SQLITE_DONE ? Opened::ok : unread(db, rc, why);
}

// The checks the older tavorn made as it resumed the table, then its history, read.
Opened read_copy(sqlite3* db, int version, OldTable& table, std::string& why) {
  {
    // quick_check answers with one row, "ok", for a sound file, and otherwise with rows that
    // describe the trouble, of which the first is reported. It runs before the reads so that they
    // do not work on damaged pages.
    Statement check(db, "PRAGMA quick_check");
    if (check.step() != SQLITE_ROW) return unread(db, check.rc(), why);
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    if (verdict == nullptr || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
      return refused(why, std::string("it is damaged: ") +
                              (verdict ? reinterpret_cast<const char*>(verdict) : "unknown"));
  }
  if (Opened how = read_old_kept(db, version, table, why); how != Opened::ok) return how;
  std::map<std::int64_t, std::size_t> by_id;
  if (Opened how = read_old_sessions_and_turns(db, table, by_id, why); how != Opened::ok)
    return how;
  if (Opened how = read_old_turn_parts(db, table, by_id, why); how != Opened::ok) return how;
  // The size of this pile is taken as the number of turns dealt in the deal in play. With no kept
  // table it is 0, and number_old_turns then treats every table alike.
  const std::size_t in_deal = table.has_table ? pile_size(table.facts, Pile::left) : 0;
  number_old_turns(table.turns, table.has_table ? table.table_no : 0, in_deal);
  return Opened::ok;
}

}  // namespace

void number_old_turns(std::vector<OldTable::Turn>& turns, std::int64_t kept_table,
                      std::size_t in_deal) {
  // The lists point into `turns`, which must not grow or be reordered while they are used. Each
  // list keeps the order its turns had there.
  std::map<std::int64_t, std::vector<TurnRecord*>> tables;
  for (OldTable::Turn& t : turns) tables[t.table_no].push_back(&t.turn);
  for (auto& [table_no, list] : tables) {
    std::size_t end = list.size();  // the turns before `end` are not numbered yet
    if (table_no == kept_table && in_deal > 0) {
      // The history may hold fewer turns than the deal in play has had. With in_deal 5 and two
      // turns kept, n is 2 and they are numbered 4 and 5; with in_deal 3 and five kept, the last
      // three get 1 to 3.
      const std::size_t n = std::min(in_deal, end);
      for (std::size_t i = 0; i < n; ++i)
        list[end - n + i]->number = static_cast<int>(in_deal - n + i + 1);
      end -= n;
    }
    while (end > 0) {
      // Indexed by rank from 1 to 13, with place 0 unused; ranks outside that must have been
      // refused already.
      std::array<int, 14> dealt{};
      std::size_t begin = end;
      while (begin > 0 && end - begin < 25) {
        const TurnRecord& t = *list[begin - 1];
        // A turn with both cards of one rank uses two of its four: with three dealt, 3 + 1 + 1 is
        // over 4 and the turn belongs to an earlier deal. The first turn tried against empty
        // counts always fits, so each round takes at least one and the outer loop ends.
        if (dealt[static_cast<std::size_t>(t.winner)] + 1 > 4 ||
            dealt[static_cast<std::size_t>(t.loser)] + 1 + (t.winner == t.loser ? 1 : 0) > 4)
          break;
        ++dealt[static_cast<std::size_t>(t.winner)];
        ++dealt[static_cast<std::size_t>(t.loser)];
        --begin;
      }
      // Five turns that all have rank 1 as winner and other losers are split after the first:
      // going back, four fit, and the numbers come out 1, 1, 2, 3, 4.
      for (std::size_t i = begin; i < end; ++i) list[i]->number = static_cast<int>(i - begin + 1);
      end = begin;
    }
  }
}

std::string keep_old_aside(const std::string& path, int version, std::string& why) {
  const auto [stem, ext] = split_extension(path);
  const bool log = path_exists(path + "-wal");
  for (int n = 1; n < 10000; ++n) {
    const std::string to = stem + ".v" + std::to_string(version) +
                           (n > 1 ? "-" + std::to_string(n) : std::string()) + ext;
    bool taken = false;
    // A name is free only if none of the side files exists either, since SQLite would take a stray
    // log there for this file's own.
    for (const char* ending : {"", "-wal", "-journal", "-shm"})
      taken = taken || path_exists(to + ending);
    if (taken) continue;
    // A second name for the same bytes where the file system has them, else a copy made whole
    // on the disk before anything else is done.
    bool raced = false;
    // The log goes first, so once the database has its new name its log is already beside it.
    for (const char* ending : {"-wal", ""}) {
      if (std::strcmp(ending, "-wal") == 0 && !log) continue;
      const std::string from = path + ending;
      // link never replaces an existing file, so a name taken since the test above shows up as
      // EEXIST.
      if (::link(from.c_str(), (to + ending).c_str()) == 0) continue;
      if (errno == EEXIST) {
        // Made meanwhile: the file goes under the next free name, its log with it.
        if (*ending == '\0' && log) ::unlink((to + "-wal").c_str());
        raced = true;
        break;
      }
      bool there = false;
      if (!copy_file(from, to + ending, there, why, true) || !there) {
        // A source that could not be opened also leaves `there` false, but has given its reason;
        // this one is for a file that vanished.
        if (!there && why.empty()) why = from + ": it is gone";
        ::unlink((to + "-wal").c_str());
        return "";
      }
    }
    if (raced) continue;
    const std::size_t end = to.rfind('/');
    // "a/table.v1.db" gives "a", "/table.v1.db" gives "/", and a bare name gives ".".
    const std::string dir = end == std::string::npos ? "." : end == 0 ? "/" : to.substr(0, end);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the directory puts the new names themselves on the disk, which syncing a file does
    // not promise.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) {
      why = dir + ": " + std::strerror(errno);
      return "";
    }
    return to;
  }
  why = path + ": no free name to keep it under";
  return "";
}

int old_schema_version(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char bytes[100];
  const ssize_t n = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  // A file shorter than the header is no database of any version.
  if (n != static_cast<ssize_t>(sizeof bytes)) return 0;
  const DatabaseHeader h = read_database_header(std::string_view(bytes, sizeof bytes));
  // The version number alone could belong to any program's database; an application id of 0 is
  // asked for as well.
  const bool older =
      h.sqlite && h.application_id == 0 && (h.user_version == 1 || h.user_version == 2);
  return older ? static_cast<int>(h.user_version) : 0;
}

Opened read_old_table(const std::string& path, int version, OldTable& table, std::string& why) {
  // Nothing from an earlier call stays in `table`. After a failure it may hold what was read up to
  // then, so the result has to be looked at first.
  table = OldTable{};
  table.version = version;
  Scratch scratch;
  if (!scratch.make(why)) return Opened::failed;
  bool there = false;
  if (!copy_file(path, scratch.database(), there, why)) return Opened::failed;
  if (!there) {
    why = path + ": it is gone";
    return Opened::failed;
  }
  // Its log holds what was saved last where the older tavorn ended without closing it.
  if (!copy_file(path + "-wal", scratch.database() + "-wal", there, why)) return Opened::failed;
  // With no log, the copy is read as a file nothing changes: SQLite then makes nothing beside it.
  // With one, it is opened as the older tavorn would have, so that SQLite reads the log in.
  std::string name = scratch.database();
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI;
  // `there` now speaks of the log, as the second copy set it.
  if (there) {
    flags |= SQLITE_OPEN_READWRITE;
  } else {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : name) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        uri.push_back(static_cast<char>(c));
      } else {
        // The path may hold characters that mean something in a URI, such as "?" or "%". Each byte
        // outside the plain ones is written in hex: a space, 0x20, becomes "%20".
        uri += {'%', hex[c >> 4], hex[c & 15]};
      }
    }
    name = uri + "?immutable=1";
    flags |= SQLITE_OPEN_READONLY;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  Opened how = Opened::failed;
  if (rc != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails, and the message is read from it; a
    // null one means there was no memory for it.
    why = std::string("cannot open it: ") + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    how = damaged(rc) ? Opened::unusable : Opened::failed;
  } else {
    sqlite3_extended_result_codes(db, 1);
    how = read_copy(db, version, table, why);
  }
  // Closed whether or not the open succeeded, and before `scratch` goes out of scope and removes
  // the files. Closing a null handle does nothing.
  sqlite3_close(db);
  return how;
}

}  // namespace tavorn
