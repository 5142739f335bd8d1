#include "app/kept_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "store/old_table.h"

namespace tavorn {

namespace {

constexpr const char* kResumedNotice = " The table was resumed as it was left";
constexpr const char* kNotKeptNotice = " This table will not be kept";
constexpr const char* kSaveFailedNotice = " Saving failed: the table is not kept";
constexpr const char* kNotPrivateNotice = " Not kept: its directory is not private";

// lstat looks at the link itself, so a symbolic link that leads nowhere still counts as a file.
// Any failure of the call counts as no file.
bool file_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A path without a slash is its own base name.
std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void TableKeeper::not_kept(const std::string& why, const char* notice) {
  store_.reset();
  notices_.push_back(notice != nullptr ? notice : kNotKeptNotice);
  messages_.push_back("the table was not kept: " + why);
}

void TableKeeper::abandon() {
  store_.reset();
  lock_.remove_made();
  for (auto dir = made_.rbegin(); dir != made_.rend(); ++dir) ::rmdir(dir->c_str());
  made_.clear();
}

bool TableKeeper::open(const std::string& dir, bool fresh, Facts& facts,
                       std::optional<RandomState>& random, std::string& refusal) {
  if (dir.empty()) {
    not_kept("neither XDG_STATE_HOME nor HOME names a directory to keep it in");
    return true;
  }
  std::string why;
  if (!make_state_directory(dir, why, &made_)) {
    not_kept(why);
    return true;
  }
  // A directory others can write is one where another user could put a table, or a link, in
  // place of this one's.
  if (!private_directory(dir, why)) {
    not_kept(why, kNotPrivateNotice);
    return true;
  }
  path_ = dir + "/" + kTableFile;
  switch (lock_.take(dir, why)) {
    case StateLock::Taken::yes:
      break;
    case StateLock::Taken::elsewhere:
      refusal = "the table in " + dir + " is open in another tavorn; quit that one first, or " +
                "start this one with --no-save";
      return false;
    case StateLock::Taken::failed:
      // A place that cannot be written: a table kept there can still be played, not saved.
      not_kept(why);
      if (!fresh && file_exists(path_)) connect(false, true, &facts, &random);
      return true;
  }
  // A fresh table has nothing to read: its database is opened at its first save, after the
  // welcome, so that nothing stands between the start and the first frame.
  if (fresh || !file_exists(path_)) {
    connect_at_first_save_ = true;
    return true;
  }
  connect(false, false, &facts, &random);
  return true;
}

// A file that is no usable table is set aside and a new one made in its place; false, with the
// table not kept, when either cannot be done.
bool TableKeeper::set_aside_unusable(const std::string& path, const std::string& reason) {
  store_.reset();
  std::string aside_why;
  const std::string aside = set_aside(path, aside_why);
  if (aside.empty()) {
    not_kept("the saved table " + path + " cannot be used (" + reason +
             ") nor set aside: " + aside_why);
    return false;
  }
  std::string notice = " Unusable table moved to " + base_name(aside);
  if (notice.size() > kTableCols) notice.resize(kTableCols);
  notices_.push_back(notice);
  messages_.push_back("the saved table could not be used (" + reason + "); it was set aside as " +
                      aside);
  Store::Opened how = Store::Opened::ok;
  std::string why;
  store_ = Store::open(path, false, how, why);
  if (!store_) {
    not_kept(path + ": " + why);
    return false;
  }
  return true;
}

// Tells the player, first, that the table an older tavorn kept was converted as it was opened.
void TableKeeper::tell_converted(const std::string& path) {
  const std::string& aside = store_->converted_aside();
  if (aside.empty()) return;
  std::string notice = " " + base_name(path) + " converted; old: " + base_name(aside);
  if (notice.size() > kTableCols) notice.resize(kTableCols);
  // Said first: the files are not as the player left them, and the notice says where each is.
  notices_.push_front(notice);
  messages_.push_back("the table kept by an older tavorn (schema version " +
                      std::to_string(store_->converted_version()) + ") in " + path +
                      " was converted; the old file is kept as " + aside);
}

void TableKeeper::connect(bool fresh, bool read_only, Facts* facts,
                          std::optional<RandomState>* random) {
  const std::string& path = path_;
  std::string why;
  Store::Opened how = Store::Opened::ok;
  auto take_store_notice = [&] {
    if (store_ == nullptr) return;
    if (std::string notice = store_->take_notice(); !notice.empty()) messages_.push_back(notice);
  };

  store_ = Store::open(path, read_only, how, why);
  if (!store_) {
    if (how == Store::Opened::unusable && !read_only) {
      if (!set_aside_unusable(path, why)) return;
    } else {
      if (!read_only) not_kept(path + ": " + why);
      store_.reset();
      // A table an older tavorn kept that cannot be converted here (a full disk, say) is still
      // played as it was left, not kept; the next start converts it.
      if (!read_only && !fresh && facts != nullptr) resume_old(path, *facts, *random);
      return;
    }
  }
  bool has_table = false;
  Facts loaded;
  RandomState state;
  how = store_->load(loaded, state, has_table, why);
  if (how == Store::Opened::unusable) {
    if (read_only || !set_aside_unusable(path, why)) {
      store_.reset();
      return;
    }
    has_table = false;
    how = store_->load(loaded, state, has_table, why);
  }
  if (how != Store::Opened::ok) {
    if (!read_only) not_kept(path + ": " + why);
    store_.reset();
    return;
  }
  if (fresh || facts == nullptr) {
    store_->begin_new_table();
  } else if (has_table) {
    *facts = std::move(loaded);
    *random = state;
    resumed_ = true;
    notices_.push_front(kResumedNotice);
  }
  tell_converted(path);
  take_store_notice();
  if (read_only) store_.reset();
}

void TableKeeper::resume_old(const std::string& path, Facts& facts,
                             std::optional<RandomState>& random) {
  const int version = old_schema_version(path);
  if (version == 0) return;
  OldTable old;
  std::string why;
  if (read_old_table(path, version, old, why) != Store::Opened::ok || !old.has_table) return;
  facts = std::move(old.facts);
  random = old.random;
  resumed_ = true;
  notices_.push_front(kResumedNotice);
}

void TableKeeper::action_done(const Facts& facts) {
  std::optional<TurnRecord> turn;
  if (dealt_) {
    turn.emplace();
    turn->number = dealt_->number;
    turn->winner = dealt_->winner;
    turn->loser = dealt_->loser;
    turn->outcomes = facts.ghost_bet.to_vector();
    turn->winnings = facts.winnings.to_vector();
    turn->bank = bank_of(facts);
    ++turns_;
    run_turns_.push_back({turn->number, turn->winner, turn->loser, turn->bank - bank_});
  }
  dealt_.reset();
  // Only a turn moves the bank, so the bank at one action is the bank before the next turn.
  bank_ = bank_of(facts);
  if (connect_at_first_save_) {
    connect_at_first_save_ = false;
    connect(true, false, nullptr, nullptr);
  }
  if (store_ == nullptr) return;
  const RandomState state = random_ != nullptr ? random_->state() : RandomState{};
  std::string why;
  const bool saved = store_->save(facts, state, turn ? &*turn : nullptr, why);
  if (std::string notice = store_->take_notice(); !notice.empty()) messages_.push_back(notice);
  if (saved) return;
  // Said once; later saves are still tried, and the last one that went through stays readable.
  if (!save_failed_) {
    save_failed_ = true;
    notices_.push_back(kSaveFailedNotice);
    messages_.push_back("the table could not be saved: " + why);
  }
}

void TableKeeper::table_ended() {
  if (store_ == nullptr) return;
  std::string why;
  // Shares save_failed_ with action_done, so a run reports failed saving once, whichever call
  // meets it first.
  if (store_->record_session(why) || save_failed_) return;
  save_failed_ = true;
  messages_.push_back("the table could not be saved: " + why);
}

std::vector<KeptTurn> TableKeeper::kept_turns() {
  if (store_ != nullptr && !save_failed_) {
    std::string why;
    if (std::optional<std::vector<TurnEntry>> entries = store_->turns(kHistoryTurns, why)) {
      std::vector<KeptTurn> kept;
      kept.reserve(entries->size());
      for (const TurnEntry& e : *entries)
        kept.push_back({e.turn.number, e.turn.winner, e.turn.loser, e.bank_change});
      return kept;
    }
  }
  return run_turns_;
}

// Hands out the oldest notice and removes it; an empty string means that none is waiting.
std::string TableKeeper::take_notice() {
  if (notices_.empty()) return "";
  std::string notice = std::move(notices_.front());
  notices_.pop_front();
  return notice;
}

namespace {

// A player's money as it stands: the winnings, the stakes still on the layout and their sum.
std::string money_line(int player, Money winnings, Money on_layout) {
  return "Player " + std::to_string(player) + ": $" + std::to_string(winnings) + " winnings, $" +
         std::to_string(on_layout) + " on the layout, $" +
         std::to_string(std::int64_t{winnings} + on_layout) + " in all";
}

}  // namespace

std::string tally_text(const Facts& facts, int turns_dealt) {
  std::string text;
  for (int p = 1; p <= kPlayers; ++p) {
    if (!facts.winnings.any([p](const Winnings& w) { return w.player == p; })) continue;
    text += money_line(p, winnings_of(facts, p), stakes_of(facts, p)) + "\n";
  }
  text += "Dealer: $" + std::to_string(bank_of(facts)) + "\n";
  text += "Turns dealt: " + std::to_string(turns_dealt) + "\n";
  return text;
}

int print_stats(const std::string& dir) {
  if (dir.empty()) {
    std::fputs("tavorn: neither XDG_STATE_HOME nor HOME names a directory to keep a table in\n",
               stderr);
    return 1;
  }
  const std::string path = dir + "/" + kTableFile;
  std::string text;
  if (!file_exists(path)) {
    text = "No table is kept in " + dir + "\n";
  } else {
    Store::Opened how = Store::Opened::ok;
    std::string why;
    std::unique_ptr<Store> store = Store::open(path, true, how, why);
    std::optional<TableHistory> h;
    Facts facts;
    RandomState random;
    bool has_table = false;
    // Read as a start would read it: a table that fails a check is said to, not summed up.
    if (store && store->load(facts, random, has_table, why) == Store::Opened::ok)
      h = store->history(why);
    if (!h) {
      std::fprintf(stderr, "tavorn: %s: %s\n", path.c_str(), why.c_str());
      return 1;
    }
    if (h->sessions == 0) {
      text = "No table is kept in " + dir + "\n";
    } else {
      text += "Sessions: " + std::to_string(h->sessions) + "\n";
      text += "Turns dealt: " + std::to_string(h->turns) + "\n";
      for (const TableHistory::Player& p : h->players)
        text += money_line(p.player, p.now, p.on_layout) + "; best $" + std::to_string(p.best) +
                ", worst $" + std::to_string(p.worst) + "\n";
      text += "Dealer: $" + std::to_string(h->bank_now) + " now, highest $" +
              std::to_string(h->bank_high) + ", lowest $" + std::to_string(h->bank_low) + "\n";
      if (h->tables > 1)
        text +=
            "Tables begun: " + std::to_string(h->tables) + " (these figures are the last one's)\n";
    }
  }
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ? 1 : 0;
}

}  // namespace tavorn
