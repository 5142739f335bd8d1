// Where the table is kept and the files beside it: the state directory, the lock that keeps a
// second program off the same table, and setting aside a file that could not be used.
#pragma once

#include <string>
#include <vector>

namespace tavorn {

// The directory the table is kept in: $XDG_STATE_HOME/tavorn when XDG_STATE_HOME is an absolute
// path, else $HOME/.local/state/tavorn when HOME is one; empty when neither gives a place.
// Either argument may be null (unset).
std::string state_directory(const char* xdg_state_home, const char* home);

// Makes `dir` and the missing directories above it, each new one with mode 0700, adding those it
// made to `made`, outermost first. False, with a reason in `why`, when it cannot be made or is no
// directory.
bool make_state_directory(const std::string& dir, std::string& why,
                          std::vector<std::string>* made = nullptr);

// Whether `dir` is this user's own: owned by this user and not writable by every user. False,
// with the reason in `why`, when another user could put files in it or replace them.
bool private_directory(const std::string& dir, std::string& why);

// The database's name inside the state directory.
inline constexpr const char* kTableFile = "table.db";

// A lock on the state directory, held for the life of the program: a second program on the same
// table finds it taken. It is a file of its own beside the database, so that it never stands in
// the way of the database's own locking; the system lets go of it however the program ends.
class StateLock {
 public:
  enum class Taken { yes, elsewhere, failed };

  StateLock() = default;
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // Takes the lock of `dir` without waiting; `why` says what failed.
  Taken take(const std::string& dir, std::string& why);

  // Lets go of the lock and removes its file if taking it made it.
  void remove_made();

 private:
  int fd_ = -1;
  std::string made_;  // the lock file, when taking the lock made it
};

// Sets the database at `path` aside whole beside it, with its log, the log's index and any
// journal, under one name that none of them has in use with any of those endings ("table.db"
// becomes "table.bad1.db", or bad2 and on); the database itself may be missing, when what is left
// is a log. Nothing is overwritten or deleted. Gives the new path, or "" with `why`.
std::string set_aside(const std::string& path, std::string& why);

// `path` cut before the extension of its last part, so that a mark can go between the two:
// "dir/table.db" gives "dir/table" and ".db"; a name without an extension gives itself and "".
struct StemAndExtension {
  std::string stem;
  std::string ext;
};
StemAndExtension split_extension(const std::string& path);

// Whether anything stands at `path`, a dangling link included.
bool path_exists(const std::string& path);

}  // namespace tavorn
