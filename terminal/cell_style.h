// How a PC text attribute byte looks on a terminal: colours in the terminal's numbering, bold or
// reverse video where colours are missing, and the bytes that set them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal_caps.h"

namespace tavorn {

enum class ColourMode {
  none,     // no colours, or the user asked for none: bold and reverse video only
  eight,    // eight colours: a bright foreground is drawn bold
  sixteen,  // sixteen or more: a bright foreground is colour 8-15
};

// The colour mode of a terminal: none where it has no colours or NO_COLOR asks for none.
ColourMode colour_mode(const TerminalCaps& caps, bool no_color);

struct CellStyle {
  int fg = -1;  // terminal colour numbers; -1 for the terminal's own (ColourMode::none)
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The foreground is the low four bits of attr, the background the next three; the top bit
// (blink) is not drawn. Without colours any background but black becomes reverse video, so a
// highlight such as black on grey stays visible, and a bright foreground becomes bold.
CellStyle cell_style(std::uint8_t attr, ColourMode mode);

// Sets a terminal's attributes: where its strings are the ANSI forms (ESC [ ... m), everything
// that changes goes in one sequence, bold and reverse video are turned off by themselves on a
// colour terminal, and a reset carries the new attributes with it; otherwise the terminal's own
// strings follow one another, and turning bold or reverse video off resets all.
class StyleSetter {
 public:
  explicit StyleSetter(const TerminalCaps& caps);

  // Appends the bytes that take the terminal from `from` (nothing: not known) to `to`. True when
  // they reset the terminal's attributes on the way.
  bool change(std::string& out, const std::optional<CellStyle>& from, const CellStyle& to) const;
  // Appends the reset to the terminal's own attributes.
  void reset(std::string& out) const { out += sgr0_; }
  // True when the reset also leaves the line-drawing set.
  bool reset_leaves_line_drawing() const { return reset_leaves_acs_; }

 private:
  struct Piece {
    std::optional<std::string> param;  // the parameter of the ANSI form, when it is one
    std::string bytes;                 // the terminal's own string
  };
  void add_pieces(std::vector<const Piece*>& pieces, const CellStyle& from,
                  const CellStyle& to) const;

  std::string sgr0_;
  // sgr0 as text around an ANSI reset: prefix ESC [ params m suffix.
  std::optional<std::string> reset_params_;
  std::string reset_prefix_, reset_suffix_;
  bool reset_leaves_acs_ = false;
  bool can_unset_ = false;  // 22 and 27 turn bold and reverse video off
  Piece bold_, rev_, bold_off_, rev_off_;
  std::vector<Piece> fg_, bg_;
};

}  // namespace tavorn
