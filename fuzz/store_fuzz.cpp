// Arbitrary bytes as the kept table's database and its write-ahead log: the table either resumes
// one that holds together or sets the files aside untouched and starts afresh, and then plays a
// Deal and quits; never a crash, never a broken state, never a write over what could not be read.
// The log begins at the first multiple of 512 bytes where a log's first four bytes stand (as a
// database and its log laid end to end give it); an input without one is a database alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/kept_table.h"
#include "app/run_table.h"
#include "fuzz/fuzz_common.h"
#include "table/console.h"
#include "table/facts.h"
#include "table/random_source.h"
#include "tests/support/table_watch.h"

namespace tavorn::fuzz {
namespace {

namespace fs = std::filesystem;

// One state directory for the whole run, on a memory file system where there is one, emptied
// before each input.
const fs::path& state_dir() {
  static const fs::path dir = [] {
    std::string pattern =
        (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
        "/tavorn-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) broken("cannot make a state directory");
    // Gone again when the fuzzer ends (the name kept where no destructor reaches it first).
    static const std::string* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(*made, ignored);
    });
    return fs::path(pattern) / "tavorn";
  }();
  return dir;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::uint8_t* data, std::size_t size) {
  const fs::path& dir = state_dir();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.size();
  for (std::size_t at = 512; at + 4 <= input.size(); at += 512) {
    if (input.compare(at, 3, "\x37\x7f\x06") == 0 && (input[at + 3] & 0xfe) == '\x82') {
      split = at;
      break;
    }
  }
  const std::string bytes = input.substr(0, split);
  const std::string log = input.substr(split);
  std::ofstream(dir / "table.db", std::ios::binary) << bytes;
  if (!log.empty()) std::ofstream(dir / "table.db-wal", std::ios::binary) << log;

  Facts facts;
  std::optional<RandomState> kept;
  std::string refusal;
  TableKeeper keeper;
  if (!keeper.open(dir.string(), false, facts, kept, refusal)) broken("refused: " + refusal);
  const bool resumed = keeper.resumed();
  if (resumed && !check_state(facts).empty()) broken("resumed a broken table");
  if (fs::exists(dir / "table.bad1.db") && read_bytes(dir / "table.bad1.db") != bytes)
    broken("the file set aside is not the file that was read");
  if (fs::exists(dir / "table.bad1.db-wal") && read_bytes(dir / "table.bad1.db-wal") != log)
    broken("the log set aside is not the log that was read");

  // Resumed: a Deal from the main menu and quit. Fresh: the shuffle's Enter first.
  std::vector<PcKey> script;
  if (!resumed) script.push_back(PcKey{pc::kEnter, 0});
  script.push_back(PcKey{0, pc::kHome});
  script.push_back(PcKey{pc::kEnter, 0});
  script.push_back(PcKey{pc::kEsc, 0});
  script.push_back(PcKey{'y', 0});
  std::size_t next = 0;
  WatchingTerminal terminal([&]() -> std::optional<PcKey> {
    if (next == script.size()) return std::nullopt;
    return script[next++];
  });
  MersenneSource random = kept ? MersenneSource(*kept) : MersenneSource(1851);
  keeper.use_random(&random);
  Console console(terminal);
  Table table{console, facts, random, &keeper};
  table.text_directories = std::vector<std::string>{std::string(TAVORN_SOURCE_DIR) + "/data"};
  terminal.watch(&table);
  if (!play_watched(table, terminal, resumed))
    broken("the table did not quit at the end of the script");
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
