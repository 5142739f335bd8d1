/*
 * Turns raw keystrokes into Key values and puts the yes/no question. read_key takes one keystroke
 * from the console and passes it to decode_key, which tries the character code first and the scan
 * code after it. same_key compares the results and leaves the mouse report out. read_yes_no goes
 * round the decoding and looks at raw codes, so it needs a click tracker of its own.
 */
#include "menu/key.h"

#include "table/console.h"
#include "table/terminal.h"

namespace tavorn {

bool same_key(Key a, Key b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Key::chr || a.kind == Key::fkey || a.kind == Key::altfkey) return a.arg == b.arg;
  return true;
}

Key decode_key(const PcKey& key) {
  // The scan code counts just when the character is 0; with any other character it is not looked
  // at.
  if (const int n = key.ch; n != 0) {
    switch (n) {
      case pc::kCtrlC:
        return Key::of(Key::ctrlc);
      case pc::kBackspace:
        return Key::of(Key::bs);
      case pc::kTab:
        return Key::of(Key::tab);
      case pc::kEnter:
        return Key::of(Key::cr);
      case pc::kEsc:
        return Key::of(Key::esc);
      case pc::kCtrlBackspace:
        return Key::of(Key::ctrlbs);
      default:
        // Control codes without a case of their own land here too: 1 becomes a chr key with
        // argument 1.
        return Key::character(static_cast<std::uint8_t>(n));
    }
  }
  const int scan = key.scan;
  // Key numbers count from 1, hence the + 1: kF1 itself gives function(1).
  if (scan >= pc::kF1 && scan <= pc::kF10) return Key::function(scan - pc::kF1 + 1);
  if (scan >= pc::kAltF1 && scan <= pc::kAltF10) return Key::alt_function(scan - pc::kAltF1 + 1);
  switch (scan) {
    case pc::kShiftTab:
      return Key::of(Key::btab);
    case pc::kHome:
      return Key::of(Key::home);
    case pc::kUp:
      return Key::of(Key::up);
    case pc::kPgUp:
      return Key::of(Key::pgup);
    case pc::kLeft:
      return Key::of(Key::left);
    case pc::kRight:
      return Key::of(Key::right);
    case pc::kEnd:
      return Key::of(Key::end);
    case pc::kDown:
      return Key::of(Key::down);
    case pc::kPgDn:
      return Key::of(Key::pgdn);
    case pc::kIns:
      return Key::of(Key::ins);
    case pc::kDel:
      return Key::of(Key::del);
    case pc::kCtrlLeft:
      return Key::of(Key::ctrlleft);
    case pc::kCtrlRight:
      return Key::of(Key::ctrlright);
    case pc::kCtrlEnd:
      return Key::of(Key::end);  // Ctrl-End gives the same value as End
    case pc::kCtrlPgDn:
      return Key::of(Key::ctrlpgdn);
    case pc::kCtrlPgUp:
      return Key::of(Key::ctrlpgup);
    case pc::kCtrlUp:
      return Key::of(Key::ctrlup);
    case pc::kCtrlDown:
      return Key::of(Key::ctrldown);
    case pc::kMouse:
      return Key::of_mouse(key.mouse);
    default:
      return Key::of(Key::other);
  }
}

Key read_key(Console& console) {
  return decode_key(console.read_keystroke());
}

char read_yes_no(Console& console) {
  // Not decoded: a key without a character answers no. A right click answers no, as the right
  // button is Esc everywhere else; the rest of the mouse is no answer at all: quitting takes a
  // deliberate key, not a stray click.
  int n = 0;
  // Lives outside the loop because a click spans two keystrokes: the press must be remembered
  // until its release arrives.
  ClickTracker clicks;
  for (;;) {
    const PcKey key = console.read_answer();
    n = key.ch;
    if (key.ch != 0 || key.scan != pc::kMouse) break;
    const std::optional<MouseEvent> press = clicks.feed(key.mouse);
    // Leaves the loop with n still 0, which the test below turns into 'n'.
    if (press && press->button == MouseEvent::Button::right) break;
  }
  char answer = (n == 'y' || n == 'Y') ? 'y' : 'n';
  console.write_char(static_cast<std::uint8_t>(answer));
  return answer;
}

}  // namespace tavorn
