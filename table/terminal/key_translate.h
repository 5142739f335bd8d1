// Terminal keystrokes as PC keyboard codes.
//
// A terminal sends a key as a character or as an escape sequence; a PC keyboard gives a character
// code, or 0 and a scan code. The real terminal binds every sequence of key_sequences() itself
// (terminfo entries differ from one terminal to the next, and so do the numbers the curses
// library gives modified keys), hands plain characters to translate_char, the keys it only knows
// from terminfo to translate_named, and whatever follows a lone Esc to an EscapeFollower. None of
// this touches a terminal, so all of it can be tested as tables.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "table/terminal.h"

namespace tavorn {

// One escape sequence a terminal sends for a key, and the PC code it stands for.
struct KeySequence {
  std::string bytes;
  PcKey key;
};

// Every sequence the table understands: CSI and SS3 cursor keys, the `ESC [ n ~` editing and
// function keys, the VT100, rxvt and Linux console forms of F1-F5, the xterm modifier forms for
// Shift, Alt and Ctrl, Shift-Tab and keypad Enter. No sequence appears twice.
std::span<const KeySequence> key_sequences();

// The PC code of one of those sequences; nothing for a sequence not in the table.
std::optional<PcKey> translate_sequence(std::string_view bytes);

// A plain character as the terminal delivered it (a Unicode code point when the terminal speaks
// UTF-8, else a byte of its own character set). Enter, Tab, Ctrl-C and the other control
// characters keep their codes, DEL (the Backspace key) gives 8 and ^H (Ctrl-Backspace) gives 127,
// printable ASCII is itself, and a character with a code page 437 glyph gives that byte. Nothing
// for a character the table cannot take (NUL, or a glyph code page 437 lacks). Esc (27) is not
// handled here: see EscapeFollower.
std::optional<PcKey> translate_char(char32_t ch, bool utf8);

// The keys the curses library may report from the terminal's own description.
enum class NamedKey {
  backspace,
  keypad_enter,
  back_tab,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  shift_left,
  shift_right,
  shift_home,
  shift_end,
  shift_page_up,
  shift_page_down,
  shift_insert,
  shift_del,
};
PcKey translate_named(NamedKey key);
// F1 to F12 as the terminal's description names them; nothing for a higher number, whose meaning
// differs from one terminal type to another.
std::optional<PcKey> translate_function_key(int number);

// The PC Alt code of a letter or digit (Alt-Q 16, Alt-A 30, Alt-1 120, Alt-0 129), either case;
// nothing for any other character.
std::optional<PcKey> alt_key(char32_t ch);

// Decides what a lone Esc means from the input already waiting after it. A bound sequence never
// comes here; what does is Esc on its own, Alt with a key (Esc and the key together), or a
// sequence the table does not know, which is swallowed whole rather than typed as characters.
class EscapeFollower {
 public:
  enum class Verdict {
    more,    // feed the next waiting character
    key,     // the keystroke is key()
    ignore,  // an unknown sequence, swallowed
    replay,  // Esc on its own; the character just fed is a keystroke of its own
  };

  // Feeds the next character waiting after the Esc, or nothing when no more input is waiting.
  Verdict feed(std::optional<char32_t> next);
  PcKey key() const { return key_; }

 private:
  enum class State { start, csi, csi_bracket, ss3 };
  State state_ = State::start;
  int length_ = 0;
  PcKey key_{};
};

}  // namespace tavorn
