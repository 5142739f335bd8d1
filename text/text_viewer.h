// The read-only text viewer: a text file shown in the current window of the console, read as
// far as the rows shown need, and scrolled until the user leaves.
#pragma once

#include <cstddef>
#include <optional>

#include "table/console.h"
#include "text/text_file.h"

namespace tavorn {

// Rows scrolled by one turn of the mouse wheel.
inline constexpr std::size_t kWheelRows = 3;

// The size of the pieces a text file is read in.
inline constexpr std::size_t kTextPiece = std::size_t{64} << 10;

// Shows `file` in the current window of `console`, scrolled with Up and Down (and PgUp, PgDn,
// Home, End) and three rows a turn of the wheel; returns when Esc, Ctrl-C or `q` is pressed or
// the right button clicked. The file is read in pieces of `piece` bytes as far as the rows shown
// need: the first page after the first piece of the file, the rest as it is scrolled to (End
// reads the last page back from the end, and the rows above it as they are scrolled to). The
// screens are those of the file's whole text laid out at once.
void view_text(Console& console, const TextFile& file, std::size_t piece = kTextPiece);

// Where a view showing `page` of its `rows` rows from row `top` stands after the keystroke `key`
// just read: Up and Down move a row, PgUp and PgDn a page, the mouse wheel three rows, never past
// either end. Nothing for a key that does not scroll.
std::optional<std::size_t> scroll_step(const PcKey& key, std::size_t top, std::size_t page,
                                       std::size_t rows);

}  // namespace tavorn
