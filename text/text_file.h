// The table's text files (the help and the symbol legend): where they are looked for, and a file
// held open for the viewer, read in pieces as it is shown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavorn {

// What a text read whole may take in memory, the text and the viewer's index of its rows
// together: a hundred times the largest help text, and small beside any machine's memory.
inline constexpr std::size_t kTextBudget = std::size_t{64} << 20;

// The largest text, in bytes, that fits in `budget` together with the viewer's index of its rows.
std::size_t largest_text(std::size_t budget);

// Why a text file could not be opened or read: there is no such file; it is no regular file (a
// directory, a FIFO, a device); it is larger than the table holds; or it exists and reading it
// failed (no permission, a symbolic link loop, an I/O error).
enum class TextFileProblem { missing, not_a_file, too_large, unreadable };

// Where the table's texts are looked for when they are not in the current directory, in order:
// the data directory the program was installed with, the program's own directory (a build tree)
// and the share/tavorn directory beside it (a copy installed under another prefix). Each
// directory once, in the form it is opened in.
std::vector<std::string> default_text_directories();

// A text file held open for the viewer, read in pieces as it is shown: what it holds is never
// in memory all at once, whatever its size.
class TextFile {
 public:
  explicit TextFile(int fd) : fd_(fd) {}
  TextFile(TextFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TextFile& operator=(TextFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~TextFile();
  // Reads up to `len` bytes from `offset` into `into`; gives how many were read, fewer than
  // `len` only at the end of the file (or where it can no longer be read).
  std::size_t read(std::size_t offset, char* into, std::size_t len) const;
  // The size the file system gives the file now, 0 when it cannot tell: only a hint of where it
  // ends (a file may grow, a file under /proc says 0).
  std::size_t size() const;

 private:
  int fd_ = -1;
};

// Opens a text file for the viewer; of any size. A name with a directory in it means that file
// only; a bare name is looked for in the current directory first, then in each of `dirs` in
// turn, the first entry of that name standing for all (a directory of that name here hides the
// installed file). The file is opened without blocking, so a FIFO or a device never makes the
// table wait. Nothing when it cannot be read, and then `problem` (if given) tells why.
std::optional<TextFile> open_text_file(std::string_view name, const std::vector<std::string>& dirs,
                                       TextFileProblem* problem = nullptr);

}  // namespace tavorn
