/*
 * Picks the directory the table lives in, makes it, checks who may write to it, holds a lock file
 * in it, and moves unusable files out of the way. The steps build on one another: the lock is
 * opened inside a directory that must already exist, and setting aside relies on a rename that
 * refuses to replace. Failures come back as a return value with a reason in `why`, mostly worded
 * from errno.
 */
#include "store/state_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tavorn {

namespace {

std::string error_text(int error) {
  return std::strerror(error);
}

bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Renames without replacing: false with errno EEXIST when `to` is there.
bool rename_new(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors lead to the fallback; any other, EEXIST included, stays in errno for
  // set_aside to read. link() also fails with EEXIST on a taken name, so both ways look alike to
  // it.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a second name and then the first one gone.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  return ::unlink(from.c_str()) == 0;
}

}  // namespace

std::string state_directory(const char* xdg_state_home, const char* home) {
  if (absolute(xdg_state_home)) return std::string(xdg_state_home) + "/tavorn";
  if (absolute(home)) return std::string(home) + "/.local/state/tavorn";
  return "";
}

bool make_state_directory(const std::string& dir, std::string& why,
                          std::vector<std::string>* made) {
  // The search starts past the leading slash, so "/home/u" tries "/home" and then, when find gives
  // npos, the whole path, which ends the loop.
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = dir.find('/', slash + 1);
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) == 0) {
      if (made != nullptr) made->push_back(part);
    } else if (errno != EEXIST) {
      why = part + ": " + error_text(errno);
      return false;
    }
  }
  // mkdir gives EEXIST for a plain file too, so the last part still has to be proved a directory;
  // stat follows a link to one.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    why = dir + ": " + error_text(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = dir + ": " + error_text(ENOTDIR);
    return false;
  }
  return true;
}

bool private_directory(const std::string& dir, std::string& why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    why = dir + ": " + error_text(errno);
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = dir + " belongs to another user";
    return false;
  }
  if ((st.st_mode & S_IWOTH) != 0) {
    why = dir + " can be written by every user";
    return false;
  }
  return true;
}

StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

StateLock::Taken StateLock::take(const std::string& dir, std::string& why) {
  const std::string path = dir + "/lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  bool made = false;
  // Opening without O_CREAT first, then with O_EXCL, shows whether this call made the file, which
  // remove_made() depends on.
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    made = fd >= 0;
  }
  if (fd < 0) {
    why = path + ": " + error_text(errno);
    return Taken::failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close() may change errno before it is read.
    const int error = errno;
    ::close(fd);
    why = path + ": " + error_text(error);
    return error == EWOULDBLOCK ? Taken::elsewhere : Taken::failed;
  }
  fd_ = fd;
  if (made) made_ = path;
  return Taken::yes;
}

void StateLock::remove_made() {
  // The name goes while the lock is still held; fd_ at -1 then leaves the destructor nothing to
  // close.
  if (!made_.empty()) ::unlink(made_.c_str());
  made_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

StemAndExtension split_extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "a.d/table" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {path, ""};
  return {path.substr(0, dot), path.substr(dot)};
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string set_aside(const std::string& path, std::string& why) {
  const auto [stem, ext] = split_extension(path);
  // The log first: a log left without its database would otherwise be read into the next one.
  static const char* const kEndings[] = {"-wal", "-journal", "", "-shm"};
  for (int n = 1; n < 10000; ++n) {
    const std::string to = stem + ".bad" + std::to_string(n) + ext;
    bool taken = false;
    for (const char* ending : kEndings) taken = taken || path_exists(to + ending);
    if (taken) continue;
    bool raced = false;
    for (const char* ending : kEndings) {
      if (!path_exists(path + ending)) continue;
      if (rename_new(path + ending, to + ending)) continue;
      if (errno == EEXIST) {
        raced = true;  // made meanwhile: the rest go under the next free name
        break;
      }
      why = path + ending + ": " + error_text(errno);
      return "";
    }
    if (raced) continue;
    return to;
  }
  why = path + ": no free name to set it aside under";
  return "";
}

}  // namespace tavorn
