// The whole table fed an arbitrary keystroke stream. The keystrokes come from the front of the
// input, the shuffle's random fractions from its back; the table's state is checked before every
// keystroke, as in the soak run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/run_table.h"
#include "fuzz/fuzz_common.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "tests/support/table_watch.h"

namespace tavorn::fuzz {
namespace {

// Fractions from the input's last bytes, read backwards; once those are used up, a fixed
// sequence that still shuffles.
class ByteFractions : public RandomSource {
 public:
  ByteFractions(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  double fraction() override {
    if (used_ < size_) return data_[size_ - 1 - used_++] / 256.0;
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
  std::uint64_t state_ = 1851;
};

void run(const std::uint8_t* data, std::size_t size) {
  // The first byte says how many bytes at the end are fractions.
  if (size == 0) return;
  std::size_t fractions = data[0];
  ++data;
  --size;
  if (fractions > size) fractions = size;
  const std::size_t keys = size - fractions;

  KeyBytes bytes(data, keys);
  WatchingTerminal terminal([&] { return bytes.next(); });
  ByteFractions random(data + keys, fractions);
  Console console(terminal);
  Facts facts;
  Table table{console, facts, random};
  table.text_directories = std::vector<std::string>{std::string(TAVORN_SOURCE_DIR) + "/data"};
  terminal.watch(&table);
  if (play_watched(table, terminal) && !console.open_windows().empty())
    broken("windows left open after quitting");
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
