/*
 * Turns a PC attribute byte into the escape bytes that show it on one particular terminal.
 * colour_mode settles how many colours are used, cell_style translates an attribute under that
 * mode, and StyleSetter writes only the difference between two styles. Its constructor expands the
 * terminal's strings once, and change then picks among the stored pieces and joins them where it
 * can. The setter does not remember what the terminal shows, so the caller must pass the last
 * style sent, or nothing when it is not known.
 */
#include "terminal/cell_style.h"

#include <algorithm>

namespace tavorn {

namespace {

// The terminal's number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white)
// of a PC colour (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey).
int terminal_colour(int pc_colour) {
  // The two numberings swap the red and blue bits, so 1 becomes 4 and 6 becomes 3. The mask drops
  // the bright bit: 14 is looked up as 6, and cell_style handles brightness itself.
  constexpr int kTerminalOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTerminalOrder[pc_colour & 7];
}

// The parameters of an ANSI attribute sequence (ESC [ params m), nothing for any other string.
std::optional<std::string> ansi_params(const std::string& s) {
  if (s.size() < 3 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return std::nullopt;
  std::string params = s.substr(2, s.size() - 3);
  for (char c : params)
    if ((c < '0' || c > '9') && c != ';') return std::nullopt;
  return params;
}

}  // namespace

ColourMode colour_mode(const TerminalCaps& caps, bool no_color) {
  if (no_color || caps.colours < 8) return ColourMode::none;
  return caps.colours >= 16 ? ColourMode::sixteen : ColourMode::eight;
}

CellStyle cell_style(std::uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool bright = fg >= 8;
  CellStyle style;
  switch (mode) {
    // fg and bg stay -1 here, so change never sends a colour in this mode.
    case ColourMode::none:
      style.bold = bright;
      style.reverse = bg != 0;
      break;
    case ColourMode::eight:
      style.fg = terminal_colour(fg);
      style.bg = terminal_colour(bg);
      style.bold = bright;
      break;
    case ColourMode::sixteen:
      style.fg = terminal_colour(fg) + (bright ? 8 : 0);
      style.bg = terminal_colour(bg);
      break;
  }
  return style;
}

StyleSetter::StyleSetter(const TerminalCaps& caps) : sgr0_(caps.sgr0) {
  auto piece = [](const std::string& bytes) { return Piece{ansi_params(bytes), bytes}; };
  bold_ = piece(caps.bold);
  rev_ = piece(caps.rev);
  const int colours = caps.colours >= 16 ? 16 : caps.colours >= 8 ? 8 : 0;
  for (int n = 0; n < colours; ++n) fg_.push_back(piece(expand_capability(caps.setaf, n)));
  for (int n = 0; n < std::min(colours, 8); ++n) {
    bg_.push_back(piece(expand_capability(caps.setab, n)));
  }
  // A colour terminal that takes the ANSI colour sequences takes the ANSI ways to turn bold
  // and reverse video off too.
  can_unset_ = !fg_.empty() && !bg_.empty();
  for (const Piece& p : fg_) can_unset_ = can_unset_ && p.param.has_value();
  for (const Piece& p : bg_) can_unset_ = can_unset_ && p.param.has_value();
  bold_off_ = piece("\x1b[22m");
  rev_off_ = piece("\x1b[27m");

  // Splits sgr0 around its ANSI part so that new attributes can ride inside the reset: ESC ( B ESC
  // [ m gives the prefix ESC ( B and an empty suffix. Empty parameters are stored as 0, so joining
  // yields 0;97 and not a leading semicolon.
  const std::size_t start = sgr0_.find("\x1b[");
  if (start != std::string::npos) {
    const std::size_t end = sgr0_.find('m', start);
    if (end != std::string::npos) {
      if (auto params = ansi_params(sgr0_.substr(start, end + 1 - start))) {
        reset_params_ = params->empty() ? "0" : *params;
        reset_prefix_ = sgr0_.substr(0, start);
        reset_suffix_ = sgr0_.substr(end + 1);
      }
    }
  }
  // The emptiness test matters: find of an empty string succeeds at position 0 and would report a
  // match.
  reset_leaves_acs_ = !caps.rmacs.empty() && sgr0_.find(caps.rmacs) != std::string::npos;
}

void StyleSetter::add_pieces(std::vector<const Piece*>& pieces, const CellStyle& from,
                             const CellStyle& to) const {
  if (from.bold && !to.bold) pieces.push_back(&bold_off_);
  if (from.reverse && !to.reverse) pieces.push_back(&rev_off_);
  if (to.bold && !from.bold && !bold_.bytes.empty()) pieces.push_back(&bold_);
  if (to.reverse && !from.reverse && !rev_.bytes.empty()) pieces.push_back(&rev_);
  if (to.fg >= 0 && to.fg != from.fg && to.fg < static_cast<int>(fg_.size())) {
    pieces.push_back(&fg_[static_cast<std::size_t>(to.fg)]);
  }
  if (to.bg >= 0 && to.bg != from.bg && to.bg < static_cast<int>(bg_.size())) {
    pieces.push_back(&bg_[static_cast<std::size_t>(to.bg)]);
  }
}

bool StyleSetter::change(std::string& out, const std::optional<CellStyle>& from,
                         const CellStyle& to) const {
  if (from && *from == to) return false;
  const bool reset = !from || (from->bold && !to.bold && !can_unset_) ||
                     (from->reverse && !to.reverse && !can_unset_) ||
                     (to.fg < 0 && from->fg >= 0) || (to.bg < 0 && from->bg >= 0);
  std::vector<const Piece*> pieces;
  // After a reset nothing is set, so the comparison starts from a blank style and everything
  // wanted is sent again, even what did not change.
  add_pieces(pieces, reset ? CellStyle{} : *from, to);
  bool ansi = true;
  for (const Piece* p : pieces) ansi = ansi && p->param.has_value();
  // The reset goes out as its own string when nothing follows it, or when it cannot be merged with
  // what follows.
  if (reset && (pieces.empty() || !ansi || !reset_params_)) {
    out += sgr0_;
    if (pieces.empty()) return true;
  }
  // Reached without a reset when the styles differ only in something the terminal has no string
  // for.
  if (pieces.empty()) return reset;
  if (!ansi) {
    for (const Piece* p : pieces) out += p->bytes;
    return reset;
  }
  const bool with_reset = reset && reset_params_;
  if (with_reset) out += reset_prefix_;
  out += "\x1b[";
  bool first = true;
  if (with_reset) {
    out += *reset_params_;
    first = false;
  }
  for (const Piece* p : pieces) {
    if (!first) out += ';';
    out += *p->param;
    first = false;
  }
  out += 'm';
  if (with_reset) out += reset_suffix_;
  return reset;
}

}  // namespace tavorn
