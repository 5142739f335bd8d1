/*
 * Judges SQLite files by their raw bytes, without opening them through SQLite. Both entry points
 * take bytes already read and keep no state between calls. The database side decodes a few fixed
 * header fields. The log side tests the log's own header first, then walks the frames in order,
 * each checksum going on from the last, and at the first frame that fails looks ahead for a commit
 * that would be lost.
 */
#include "store/file_check.h"

#include <cstring>

namespace tavorn {

namespace {

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[0]};
}

constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kFrameHeader = 24;
constexpr std::uint32_t kLogMagic = 0x377f0682;  // the low bit says how the checksums read words

struct Sum {
  std::uint32_t s0 = 0, s1 = 0;
  bool operator==(const Sum&) const = default;
};

// SQLite's log checksum over `bytes` (a multiple of 8), going on from `sum`.
Sum log_sum(std::string_view bytes, Sum sum, bool big) {
  // Each step feeds the next: s1 takes in the s0 just updated, so the two sums cannot be swapped.
  // From zero, the words 1, 2, 3, 4 give (1, 3) and then (7, 14). Overflow wraps, as the checksum
  // needs.
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t x0 = big ? big_endian(bytes, i) : little_endian(bytes, i);
    const std::uint32_t x1 = big ? big_endian(bytes, i + 4) : little_endian(bytes, i + 4);
    sum.s0 += x0 + sum.s1;
    sum.s1 += x1 + sum.s0;
  }
  return sum;
}

}  // namespace

DatabaseHeader read_database_header(std::string_view bytes) {
  DatabaseHeader h;
  // The literal's ending zero is the 16th byte compared.
  if (bytes.size() < 100 || std::memcmp(bytes.data(), "SQLite format 3", 16) != 0) return h;
  h.sqlite = true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  h.page_size = (std::uint32_t{p[16]} << 8) | p[17];
  // 65536 does not fit in two bytes, so the format writes it as 1.
  if (h.page_size == 1) h.page_size = 65536;
  h.wal = p[18] == 2 && p[19] == 2;
  h.user_version = static_cast<std::int32_t>(big_endian(bytes, 60));
  h.application_id = big_endian(bytes, 68);
  return h;
}

LogState check_log(std::string_view bytes) {
  if (bytes.size() < kLogHeader) return LogState::empty;
  const std::uint32_t magic = big_endian(bytes, 0);
  const std::uint32_t page_size = big_endian(bytes, 8);
  const bool big = (magic & 1) != 0;
  const bool page_size_ok =
      page_size >= 512 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
  // With an unusable page size the smallest legal one stands in, so a bad header counts as damage
  // once 32 + 536 bytes are there.
  const std::size_t frame = kFrameHeader + (page_size_ok ? page_size : 512);
  const std::size_t frames = (bytes.size() - kLogHeader) / frame;
  const bool header_ok =
      (magic & ~1u) == kLogMagic && big_endian(bytes, 4) == 3007000 && page_size_ok &&
      log_sum(bytes.substr(0, 24), {}, big) == Sum{big_endian(bytes, 24), big_endian(bytes, 28)};
  if (!header_ok) return frames == 0 ? LogState::empty : LogState::damaged;

  const std::uint32_t salt1 = big_endian(bytes, 16);
  const std::uint32_t salt2 = big_endian(bytes, 20);
  // Whether frame `i` is whole when its checksum goes on from `from`; its own checksum in `own`.
  auto whole = [&](std::size_t i, Sum from, Sum& own, bool& commit) {
    const std::string_view f = bytes.substr(kLogHeader + i * frame, frame);
    // Filled before any test can fail, because the search after a bad frame goes on from its
    // stored checksum.
    own = Sum{big_endian(f, 16), big_endian(f, 20)};
    commit = big_endian(f, 4) != 0;
    // Other salts mark a frame left over from before the log was last restarted.
    if (big_endian(f, 0) == 0 || big_endian(f, 8) != salt1 || big_endian(f, 12) != salt2)
      return false;
    // The salts and the checksum itself are not summed, just the first 8 header bytes and the
    // page.
    Sum sum = log_sum(f.substr(0, 8), from, big);
    sum = log_sum(f.substr(kFrameHeader), sum, big);
    return sum == own;
  };
  Sum chain{big_endian(bytes, 24), big_endian(bytes, 28)};
  bool committed = false;
  for (std::size_t i = 0; i < frames; ++i) {
    Sum own;
    bool commit = false;
    if (whole(i, chain, own, commit)) {
      chain = own;
      committed = committed || commit;
      continue;
    }
    // The log ends here for SQLite. A commit whole after it, each frame checked from the
    // checksum the one before carries, is one SQLite would lose.
    Sum carried = own;
    for (std::size_t j = i + 1; j < frames; ++j) {
      Sum next;
      bool later_commit = false;
      if (whole(j, carried, next, later_commit) && later_commit) return LogState::damaged;
      carried = next;
    }
    break;
  }
  return committed ? LogState::good : LogState::empty;
}

}  // namespace tavorn
