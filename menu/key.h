// Key: one decoded keystroke.
#pragma once

#include <cstdint>

#include "table/terminal.h"

namespace tavorn {

class Console;

struct Key {
  // In the order of their numbering, 1 to 28, then `mouse`: a click or a turn of the wheel.
  // `other` is any other key that carries no character.
  enum Kind : std::uint8_t {
    null = 1,
    cr,
    esc,
    ctrlc,
    tab,
    btab,
    del,
    bs,
    ins,
    end,
    home,
    pgup,
    pgdn,
    up,
    down,
    left,
    right,
    ctrlup,
    ctrldown,
    ctrlleft,
    ctrlright,
    ctrlpgup,
    ctrlpgdn,
    ctrlbs,
    chr,
    fkey,
    altfkey,
    other,
    mouse
  };
  Kind kind = null;
  int arg = 0;         // the character for chr, the number 1-10 for fkey and altfkey, else 0
  MouseEvent event{};  // the button and the cell, for mouse

  static constexpr Key of(Kind kind) { return Key{kind, 0}; }
  static constexpr Key character(std::uint8_t ch) { return Key{chr, ch}; }
  static constexpr Key function(int n) { return Key{fkey, n}; }
  static constexpr Key alt_function(int n) { return Key{altfkey, n}; }
  static constexpr Key of_mouse(MouseEvent e) { return Key{mouse, 0, e}; }
};

// The same alternative and, for chr, fkey and altfkey, the same argument. Two mouse keys are the
// same whatever their buttons and cells: a listed mouse key stands for the mouse as a whole.
bool same_key(Key a, Key b);

// Decodes a keystroke: its character code, or, for a key without one, its scan code (and for
// pc::kMouse its report). A pure function of these.
Key decode_key(const PcKey& key);

// Waits for one keystroke and decodes it.
Key read_key(Console& console);

// Waits for one keystroke, echoes "y" for y or Y and "n" for anything else (a right click
// included; the rest of the mouse is passed over), and gives 'y' or 'n'.
char read_yes_no(Console& console);

}  // namespace tavorn
