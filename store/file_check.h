// Looks at the kept table's files before SQLite is let near them: the database's header, to tell
// a table of ours from any other file without writing a byte of it, and the write-ahead log,
// whose damage SQLite would pass over in silence (it reads a log up to its first bad frame and
// takes the table it finds there as the whole of it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavorn {

// What the first bytes of a database file say.
struct DatabaseHeader {
  bool sqlite = false;  // it starts as every SQLite database does
  std::uint32_t page_size = 0;
  bool wal = false;  // it is kept with a write-ahead log
  std::int64_t user_version = 0;
  std::uint32_t application_id = 0;
};

// Reads the header from the first bytes of a file (at least 100 of them for a database).
DatabaseHeader read_database_header(std::string_view bytes);

enum class LogState {
  empty,    // nothing committed in it (no file, too short, or no whole frame)
  good,     // its frames up to the last commit are whole; what follows is an unfinished write
  damaged,  // a commit stands after a frame that is not whole: SQLite would drop the commit
};

// Judges a write-ahead log from its bytes. A frame that fails its checksum is what a write cut
// off by a crash leaves at the end of the log; one that fails with a commit after it, whole from
// the checksums that frame carries, was damaged after it was written. A header that fails its
// own checksum in front of whole frames is damage too.
LogState check_log(std::string_view bytes);

}  // namespace tavorn
