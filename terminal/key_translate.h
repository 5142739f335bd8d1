// Terminal keystrokes as PC keyboard codes.
//
// A terminal sends a key as a character or as an escape sequence; a PC keyboard gives a character
// code, or 0 and a scan code. InputDecoder knows every sequence of key_sequences() whatever the
// terminal type (terminfo entries differ from one terminal to the next), and hands plain
// characters to translate_char and Alt keys to alt_key. None of this touches a terminal, so all
// of it can be tested as tables.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A terminfo key capability the table reads, and the PC key it stands for.
struct TerminfoKey {
  const char* name;
  PcKey key;
};
// kf1-kf12, the cursor keys, khome, kend, kpp, knp, kich1, kdch1, kcbt and kent: where an entry
// gives one string to two of them, the one earlier here has it.
std::span<const TerminfoKey> terminfo_keys();

// Of a terminal's own key strings (as its terminfo entry gives them, in the order of
// terminfo_keys()), those the decoder takes over its built-in sequences: each string that starts
// with Esc and has more after it, at most as long as any sequence, and the first of any two that
// are the same. A string of one byte, or one that starts with anything but Esc, is left out: those
// bytes are typed by plain keys too (DEL, Enter, Ctrl and a letter) and keep their meaning. So is a
// string that starts a mouse report where the terminal sends them: `ESC [ <` always, and `ESC [ M`
// when `x10_mouse` (cons25 sends that for F1, xterm and the Linux console start reports with it).
std::vector<KeySequence> own_key_sequences(std::span<const KeySequence> strings, bool x10_mouse);

// A plain character as the terminal delivered it (a Unicode code point when the terminal speaks
// UTF-8, else a byte of its own character set). Enter, Tab, Ctrl-C and the other control
// characters keep their codes, DEL (the Backspace key) gives 8 and ^H (Ctrl-Backspace) gives 127,
// printable ASCII is itself, and a character with a code page 437 glyph gives that byte. Nothing
// for a character the table cannot take (NUL, or a glyph code page 437 lacks). Esc (27) is not
// handled here: see EscapeFollower.
std::optional<PcKey> translate_char(char32_t ch, bool utf8);

// The PC Alt code of a letter or digit (Alt-Q 16, Alt-A 30, Alt-1 120, Alt-0 129), either case;
// nothing for any other character.
std::optional<PcKey> alt_key(char32_t ch);

}  // namespace tavorn
