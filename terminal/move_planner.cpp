#include "terminal/move_planner.h"

#include <functional>

namespace tavorn {
namespace {

// More than any way to a place costs.
constexpr int kFar = 1 << 20;

// Cells sent again rather than jumped over, at most: more are never shorter than a move.
constexpr int kMostResent = 8;

constexpr std::size_t at(MoveCap cap) {
  return static_cast<std::size_t>(cap);
}

}  // namespace

MovePlanner::MovePlanner(const TerminalCaps& caps) : tab_width_(caps.tab_width) {
  caps_[at(MoveCap::cup)] = caps.cup;
  caps_[at(MoveCap::hpa)] = caps.hpa;
  caps_[at(MoveCap::vpa)] = caps.vpa;
  caps_[at(MoveCap::cub)] = caps.cub;
  caps_[at(MoveCap::cuf)] = caps.cuf;
  caps_[at(MoveCap::cuu)] = caps.cuu;
  caps_[at(MoveCap::cud)] = caps.cud;
  caps_[at(MoveCap::cub1)] = caps.cub1;
  caps_[at(MoveCap::cuf1)] = caps.cuf1;
  // The reverse index scrolls only at the top row, which a move up never starts from.
  caps_[at(MoveCap::up1)] =
      !caps.ri.empty() && (caps.cuu1.empty() || caps.ri.size() < caps.cuu1.size()) ? caps.ri
                                                                                   : caps.cuu1;
  caps_[at(MoveCap::cud1)] = caps.cud1;
  caps_[at(MoveCap::cr)] = caps.cr;
  caps_[at(MoveCap::ht)] = caps.ht;
  caps_[at(MoveCap::cbt)] = caps.cbt;
  caps_[at(MoveCap::sc)] = caps.sc;
  caps_[at(MoveCap::rc)] = caps.rc;
}

void MovePlanner::resized(TablePlace place) {
  expansions_.clear();
  cup_sizes_.fill(0);
  place_ = place;
}

const std::string& MovePlanner::bytes(MoveCap cap, int p1, int p2) const {
  if (!has_parameters(cap)) return caps_[at(cap)];
  const Expansion key{cap, p1, p2};
  auto it = expansions_.find(key);
  if (it == expansions_.end()) {
    it = expansions_.emplace(key, expand_capability(caps_[at(cap)], p1, p2)).first;
  }
  return it->second;
}

int MovePlanner::size(MoveCap cap, int p1, int p2) const {
  if (!has_parameters(cap)) return static_cast<int>(caps_[at(cap)].size());
  std::uint8_t* kept = nullptr;
  if (cap == MoveCap::cup) {
    const int r = p1 - place_.top, c = p2 - place_.left;
    if (r >= 0 && r < kTableRows && c >= 0 && c < kTableCols)
      kept = &cup_sizes_[static_cast<std::size_t>(r * kTableCols + c)];
  } else if (p2 == 0 && p1 >= 0 && p1 < kCountedMoves) {
    kept = &counted_sizes_[at(cap)][static_cast<std::size_t>(p1)];
  }
  if (kept != nullptr && *kept > 0) return *kept;
  const int size = static_cast<int>(bytes(cap, p1, p2).size());
  // A move of more bytes than a number of these holds is weighed afresh each time.
  if (kept != nullptr && size < 256) *kept = static_cast<std::uint8_t>(size);
  return size;
}

std::size_t MovePlanner::ExpansionHash::operator()(const Expansion& e) const {
  return std::hash<int>()(static_cast<int>(e.cap)) ^
         (static_cast<std::size_t>(e.p1) * 0x9E3779B97F4A7C15u) ^
         (static_cast<std::size_t>(e.p2) << 32);
}

MovePlan::Step MovePlanner::axis(int delta, MoveCap one, MoveCap counted, MoveCap absolute, int to,
                                 int& bytes) const {
  bytes = 0;
  if (delta == 0) return {};
  bytes = kFar;
  MovePlan::Step best;
  if (!caps_[at(one)].empty()) {
    bytes = size(one) * delta;
    best = {one, 0, delta};
  }
  if (!caps_[at(counted)].empty() && size(counted, delta) < bytes) {
    bytes = size(counted, delta);
    best = {counted, delta, 1};
  }
  if (!caps_[at(absolute)].empty() && size(absolute, to) < bytes) {
    bytes = size(absolute, to);
    best = {absolute, to, 1};
  }
  return best;
}

MovePlan::Step MovePlanner::vertical(int from_row, int to_row, int& bytes) const {
  const int dr = to_row - from_row;
  return dr > 0 ? axis(dr, MoveCap::cud1, MoveCap::cud, MoveCap::vpa, to_row, bytes)
                : axis(-dr, MoveCap::up1, MoveCap::cuu, MoveCap::vpa, to_row, bytes);
}

MovePlan::Step MovePlanner::horizontal(int from_col, int to_col, int& bytes) const {
  const int dc = to_col - from_col;
  return dc > 0 ? axis(dc, MoveCap::cuf1, MoveCap::cuf, MoveCap::hpa, to_col, bytes)
                : axis(-dc, MoveCap::cub1, MoveCap::cub, MoveCap::hpa, to_col, bytes);
}

template <class Offer>
void MovePlanner::ways_across(int from_col, int col, Offer offer) const {
  // Along the row from where the cursor stands, or from the first column after a carriage
  // return: by steps, by the cells in between sent again, and by tabs. Tabs reach the tab stops
  // the terminal starts with, every tab_width columns: forward to the last stop before the
  // column (ht), back to the first stop after it or the last before it (cbt); the rest by steps
  // or by the cells from the stop sent again.
  const int width = tabs_ ? tab_width_ : 0;
  auto offer_way = [&](const Across& way) {
    offer(way, (way.cr ? size(MoveCap::cr) : 0) + size(way.tab) * way.tabs);
  };
  auto across = [&](int start, bool cr) {
    offer_way(Across{cr, MoveCap::ht, 0, start, false});
    if (col > start) offer_way(Across{cr, MoveCap::ht, 0, start, true});
    if (width <= 0) return;
    if (!caps_[at(MoveCap::ht)].empty() && col / width > start / width) {
      const int stop = col / width * width;
      const int tabs = col / width - start / width;
      offer_way(Across{cr, MoveCap::ht, tabs, stop, false});
      if (col > stop) offer_way(Across{cr, MoveCap::ht, tabs, stop, true});
    }
    if (!caps_[at(MoveCap::cbt)].empty() && col < start) {
      // cbt from start lands on the stops below it, the first at (start - 1) / width.
      const int first_back = (start - 1) / width;
      for (const int stop : {(col + width - 1) / width, col / width}) {
        if (stop > first_back) continue;
        const int tabs = first_back - stop + 1;
        offer_way(Across{cr, MoveCap::cbt, tabs, stop * width, false});
        if (col > stop * width) offer_way(Across{cr, MoveCap::cbt, tabs, stop * width, true});
      }
    }
  };
  across(from_col, false);
  if (!caps_[at(MoveCap::cr)].empty()) across(0, true);
}

void MovePlanner::relative(Position from, Position to, const CellsAgain& cells,
                           MovePlan& best) const {
  int vertical_bytes = 0;
  const MovePlan::Step down = vertical(from.row, to.row, vertical_bytes);
  if (vertical_bytes >= kFar) return;
  ways_across(from.col, to.col, [&](const Across& way, int lead) {
    // A way that costs more before its last step than the best does in all cannot win; nor, by
    // steps, one that costs as much.
    const int before = vertical_bytes + lead;
    if (before > best.bytes || (before == best.bytes && !way.resend)) return;
    int bytes = before;
    MovePlan::Step along;
    std::optional<CellsAgain::Cost> again;
    if (way.resend) {
      if (to.col - way.from > kMostResent) return;
      again = cells.price(to.row, way.from, to.col);
      if (!again) return;
      bytes += again->bytes;
    } else {
      int along_bytes = 0;
      along = horizontal(way.from, to.col, along_bytes);
      bytes += along_bytes;
    }
    if (bytes > best.bytes || (bytes == best.bytes && !(way.resend && best.resend_from < 0))) {
      return;
    }
    best = MovePlan{};
    best.bytes = bytes;
    best.vertical = down;
    best.cr = way.cr;
    best.tabs = MovePlan::Step{way.tab, 0, way.tabs};
    best.horizontal = along;
    if (again) {
      best.resend_from = way.from;
      best.resent_colour = again->colour;
    }
  });
}

MovePlan MovePlanner::plan(const std::optional<Position>& from, Position to, const Back* back,
                           const CellsAgain& cells) const {
  if (from == to) return {};
  MovePlan best;
  best.absolute = true;
  best.bytes = size(MoveCap::cup, to.row, to.col);
  if (from) relative(*from, to, cells, best);
  // Back to where the frame saved the cursor, and on from there where that is shorter.
  const int rc = back != nullptr ? size(MoveCap::rc) + (back->again ? size(MoveCap::sc) : 0) : 0;
  if (back != nullptr && rc < best.bytes) {
    MovePlan on;
    if (back->to != to) {
      on.absolute = true;
      on.bytes = size(MoveCap::cup, to.row, to.col);
      relative(back->to, to, cells, on);
    }
    if (rc + on.bytes < best.bytes) {
      best = on;
      best.bytes += rc;
      best.back = true;
      best.again = back->again;
    }
  }
  return best;
}

void MovePlanner::write(const MovePlan& plan, Position to, std::string& out) const {
  if (plan.back) out += bytes(MoveCap::rc);
  if (plan.again) out += bytes(MoveCap::sc);
  if (plan.absolute) {
    out += bytes(MoveCap::cup, to.row, to.col);
    return;
  }
  auto step = [&](const MovePlan::Step& s) {
    for (int i = 0; i < s.times; ++i) out += bytes(s.cap, s.param);
  };
  step(plan.vertical);
  if (plan.cr) out += bytes(MoveCap::cr);
  step(plan.tabs);
  step(plan.horizontal);
}

}  // namespace tavorn
