#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "text/text_rows.h"

namespace tavorn {

namespace {

// Opens a regular file for reading. A name that does not exist (or names a link to nothing) is
// `missing`; a directory, a FIFO or a device is `not_a_file`; one that cannot be opened or read
// at all is `unreadable`. Gives the descriptor, or -1 and the problem.
int open_regular_file(const std::string& path, TextFileProblem& problem) {
  struct stat st {};
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      problem = TextFileProblem::missing;
    } else if (errno == EISDIR || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
      // A directory may refuse to be opened at all; it is still no file.
      problem = TextFileProblem::not_a_file;
    } else {
      problem = TextFileProblem::unreadable;
    }
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    problem = TextFileProblem::unreadable;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    problem = TextFileProblem::not_a_file;
    return -1;
  }
  // A file that cannot be read at all is told now, before anything of it is shown.
  char byte;
  if (::pread(fd, &byte, 1, 0) < 0) {
    ::close(fd);
    problem = TextFileProblem::unreadable;
    return -1;
  }
  return fd;
}

// The directory of the running program, empty when it cannot be found.
std::string program_directory() {
  char path[PATH_MAX];
  ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (len <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(len));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TextFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::size_t>(st.st_size);
}

std::size_t TextFile::read(std::size_t offset, char* into, std::size_t len) const {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t got = ::pread(fd_, into + done, len - done, static_cast<off_t>(offset + done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end, or what can no longer be read is taken as the end
    }
  }
  return done;
}

std::size_t largest_text(std::size_t budget) {
  // The text and the index of its rows together: the index takes at most one offset for each
  // kRowsPerMark bytes of the text, and one more.
  constexpr std::size_t per_mark = kRowsPerMark + sizeof(std::size_t);
  if (budget <= sizeof(std::size_t)) return 0;
  return (budget - sizeof(std::size_t)) / per_mark * kRowsPerMark;
}

std::vector<std::string> default_text_directories() {
  std::vector<std::string> dirs;
  auto add = [&](std::string dir) {
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
#ifdef TAVORN_DATADIR
  add(TAVORN_DATADIR);
#endif
  const std::string exe_dir = program_directory();
  if (!exe_dir.empty()) {
    add(exe_dir);
    // The program's directory is its real path, without links, so the share/tavorn beside it is
    // found by dropping its last part. A copy installed where it was configured to be finds its
    // data directory here again, and it is not listed twice.
    const std::size_t slash = exe_dir.rfind('/');
    add((slash == std::string::npos ? std::string() : exe_dir.substr(0, slash)) + "/share/tavorn");
  }
  return dirs;
}

std::optional<TextFile> open_text_file(std::string_view name, const std::vector<std::string>& dirs,
                                       TextFileProblem* problem) {
  const std::string file(name);
  TextFileProblem why = TextFileProblem::missing;
  int fd = file.empty() ? -1 : open_regular_file(file, why);
  if (!file.empty() && fd < 0 && why == TextFileProblem::missing &&
      file.find('/') == std::string::npos) {
    for (const std::string& dir : dirs) {
      if (dir.empty()) continue;
      fd = open_regular_file(dir + "/" + file, why);
      if (fd >= 0 || why != TextFileProblem::missing) break;
    }
  }
  if (fd < 0) {
    if (problem != nullptr) *problem = why;
    return std::nullopt;
  }
  return TextFile(fd);
}

}  // namespace tavorn
