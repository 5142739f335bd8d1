// The kept table's facts as rows of whole numbers: every fact kind of the table is one kind of
// row, and each bet action kept for taking back is a list of rows of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table/facts.h"

namespace tavorn {

// One fact as a row: its kind, up to six whole-number fields and the cue marks.
struct FactRow {
  int kind = 0;
  std::array<std::int64_t, 6> v{};
  std::string marks;
  bool operator==(const FactRow&) const = default;
};

// The kinds of fact rows, as the kept table numbers them: the numbers are written in the file, so
// a kind keeps its number for good.
namespace fact_kind {
enum Kind : int {
  kBet,
  kBarredBet,
  kGhostBet,
  kWinnings,
  kDealer,
  kCardDeck,
  kCardCue,
  kTopCards,
  kHockCard,
  kCurrentPlayer,
  kPlayerBetUnit,
  kMenuChoice,
  kMenuWindow,
  kCount
};
}  // namespace fact_kind

// The number of fact kinds: a row of a kind from 0 to this, less one, is a fact.
inline constexpr int kFactKinds = fact_kind::kCount;

// Whether two tables as rows differ in more than what the menus remember (the choice last made in
// each menu, the menu windows open): what a view, a highlight move or a menu opened and closed
// changes, and nothing of the game.
bool same_game(const std::vector<FactRow>& a, const std::vector<FactRow>& b);

// Every fact of `facts`, kind by kind, each kind's list in order.
std::vector<FactRow> rows_of(const Facts& facts);

// Adds the fact a row holds at the end of its list; false when a field is out of its range, so
// that no value the table never makes reaches it.
bool add_row(Facts& facts, const FactRow& r);

// The rows of one bet action kept for taking back: the move, the money's books before it, then the
// facts it could change as they stood before it.
std::vector<FactRow> take_back_level_rows(const TakeBack& kept);

// Reads the rows of one bet action kept for taking back into `kept`; false when they are not
// rows such a one is written as, or a field is out of its range. check_take_back checks the rest.
bool take_back_of_rows(const std::vector<FactRow>& rows, TakeBack& kept);

}  // namespace tavorn
