// A tmux pane read back cell by cell: the text of `capture-pane -p -e -N` (characters with the
// SGR sequences and the shifts into and out of the line-drawing set that tmux writes between
// them) turned into a grid of what each cell shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavorn {

// Stand-ins for the terminal's own colours in PaneCell::fg and PaneCell::bg.
inline constexpr int kDefaultForeground = -1;
inline constexpr int kDefaultBackground = -2;

struct PaneCell {
  char32_t ch = U' ';
  bool line_drawing = false;    // ch is a letter of the terminal's line-drawing set (shifted in)
  int fg = kDefaultForeground;  // colour numbers 0-255, or the terminal's own colour
  int bg = kDefaultBackground;
  bool bold = false;
  bool reverse = false;
  bool other = false;  // dim, italics, underline, blink, hidden or struck out

  // The colours the cell is seen in, reverse video taken into account.
  int shown_fg() const { return reverse ? bg : fg; }
  int shown_bg() const { return reverse ? fg : bg; }
  bool blank() const { return ch == U' ' && !line_drawing; }
  // Whether two cells are drawn alike, whatever they show.
  bool drawn_like(const PaneCell& other_cell) const {
    return line_drawing == other_cell.line_drawing && fg == other_cell.fg && bg == other_cell.bg &&
           bold == other_cell.bold && reverse == other_cell.reverse && other == other_cell.other;
  }
};

using PaneGrid = std::vector<std::vector<PaneCell>>;

namespace pane_grid_detail {

inline void apply_sgr(PaneCell& pen, std::string_view params) {
  std::vector<int> p;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else {  // ';' or ':'
      p.push_back(value < 0 ? 0 : value);
      value = -1;
    }
  }
  p.push_back(value < 0 ? 0 : value);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    // 38 and 48 take an indexed colour (5;n) or a direct one (2;r;g;b, kept as -3: neither a
    // PC colour nor the terminal's own).
    if ((n == 38 || n == 48) && i + 1 < p.size()) {
      int colour = -3;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        i += 2;
      } else {
        i += p[i + 1] == 2 ? 4 : 1;
      }
      (n == 38 ? pen.fg : pen.bg) = colour;
      continue;
    }
    if (n == 0) {
      const bool line = pen.line_drawing;
      pen = PaneCell{};
      pen.line_drawing = line;
    } else if (n == 1) {
      pen.bold = true;
    } else if (n == 7) {
      pen.reverse = true;
    } else if (n == 22) {
      pen.bold = false;
    } else if (n == 27) {
      pen.reverse = false;
    } else if (n == 2 || n == 3 || n == 4 || n == 5 || n == 8 || n == 9) {
      pen.other = true;
    } else if (n >= 23 && n <= 29) {
      pen.other = false;
    } else if (n >= 30 && n <= 37) {
      pen.fg = n - 30;
    } else if (n == 39) {
      pen.fg = kDefaultForeground;
    } else if (n >= 40 && n <= 47) {
      pen.bg = n - 40;
    } else if (n == 49) {
      pen.bg = kDefaultBackground;
    } else if (n >= 90 && n <= 97) {
      pen.fg = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      pen.bg = n - 100 + 8;
    }
  }
}

}  // namespace pane_grid_detail

// The cells of a capture, rows x cols; what the capture leaves out is a blank in the terminal's
// own colours. The pen carries over from one line to the next, as tmux writes only changes.
inline PaneGrid parse_pane_capture(std::string_view text, int rows, int cols) {
  PaneGrid grid(static_cast<std::size_t>(rows),
                std::vector<PaneCell>(static_cast<std::size_t>(cols)));
  PaneCell pen;
  int row = 0, col = 0;
  std::size_t i = 0;
  while (i < text.size() && row < rows) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (byte == 0x0E || byte == 0x0F) {  // shift out to the line-drawing set, shift back in
      pen.line_drawing = byte == 0x0E;
      ++i;
      continue;
    }
    if (byte == 0x1B) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
        if (end < text.size() && text[end] == 'm') {
          pane_grid_detail::apply_sgr(pen, text.substr(i + 2, end - i - 2));
        }
        i = end + 1;
      } else if (i + 2 < text.size() && text[i + 1] == '(') {  // a character set chosen by name
        pen.line_drawing = text[i + 2] == '0';
        i += 3;
      } else {
        i += 2;
      }
      continue;
    }
    // One UTF-8 character, one cell.
    char32_t ch = byte;
    std::size_t length = 1;
    if (byte >= 0xF0) {
      ch = byte & 0x07;
      length = 4;
    } else if (byte >= 0xE0) {
      ch = byte & 0x0F;
      length = 3;
    } else if (byte >= 0xC0) {
      ch = byte & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (col < cols) {
      PaneCell cell = pen;
      cell.ch = ch;
      grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = cell;
    }
    ++col;
  }
  return grid;
}

}  // namespace tavorn
