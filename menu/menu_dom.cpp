/*
 * Decodes keystrokes that arrive as one or two codes read in turn from the console. A first code
 * of 0 announces an extended key, whose scan code follows as a second read; read_key collects both
 * and hands them to decode_key. read_yes_no does the same two reads but judges the first code
 * alone.
 */
#include "menu/menu_dom.h"

#include "table/console.h"

namespace tavorn {

bool same_key(Key a, Key b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Key::chr || a.kind == Key::fkey || a.kind == Key::altfkey) return a.arg == b.arg;
  return true;
}

Key decode_key(int n, int scan) {
  // Here scan is of no account: read_key passes 0 for it when the first code is a character.
  if (n != 0) {
    switch (n) {
      case 3:
        return Key::of(Key::brk);
      case 8:
        return Key::of(Key::bs);
      case 9:
        return Key::of(Key::tab);
      case 13:
        return Key::of(Key::cr);
      case 27:
        return Key::of(Key::esc);
      case 127:
        return Key::of(Key::ctrlbs);
      default:
        return Key::character(static_cast<std::uint8_t>(n));
    }
  }
  // The subtraction makes the key number count from 1: scan 59 gives function(1) and 68 gives
  // function(10).
  if (scan >= 59 && scan <= 68) return Key::function(scan - 58);
  // Likewise 104 gives alt_function(1) and 113 gives alt_function(10).
  if (scan >= 104 && scan <= 113) return Key::alt_function(scan - 103);
  switch (scan) {
    case 15:
      return Key::of(Key::btab);
    case 71:
      return Key::of(Key::home);
    case 72:
      return Key::of(Key::up);
    case 73:
      return Key::of(Key::pgup);
    case 75:
      return Key::of(Key::lft);
    case 77:
      return Key::of(Key::rgt);
    case 79:
      return Key::of(Key::end);
    case 80:
      return Key::of(Key::down);
    case 81:
      return Key::of(Key::pgdn);
    case 82:
      return Key::of(Key::ins);
    case 83:
      return Key::of(Key::del);
    case 115:
      return Key::of(Key::ctrllft);
    case 116:
      return Key::of(Key::ctrlrgt);
    case 117:
      return Key::of(Key::end);  // Ctrl-End gives the same value as End
    case 118:
      return Key::of(Key::ctrlpgdn);
    case 132:
      return Key::of(Key::ctrlpgup);
    case 141:
      return Key::of(Key::ctrlup);
    case 145:
      return Key::of(Key::ctrldown);
    default:
      return Key::of(Key::otherspec);
  }
}

Key read_key(Console& console) {
  int n = console.read_key_char();
  // The second read must depend on the first: reading again after a plain character would swallow
  // the next keystroke.
  int scan = n == 0 ? console.read_key_char() : 0;
  return decode_key(n, scan);
}

char read_yes_no(Console& console) {
  // Not decoded: an extended key gives its first code 0 here and answers no. Its scan code is
  // still taken, so that it does not arrive later as a keystroke of its own.
  int n = console.read_key_char();
  if (n == 0) console.read_key_char();
  // Enter and Esc answer no as well, since just the two letters count as yes.
  char answer = (n == 'y' || n == 'Y') ? 'y' : 'n';
  console.write_char(static_cast<std::uint8_t>(answer));
  return answer;
}

}  // namespace tavorn
