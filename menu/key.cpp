#include "menu/key.h"

#include "table/console.h"
#include "table/terminal.h"

namespace tavorn {

bool same_key(Key a, Key b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Key::chr || a.kind == Key::fkey || a.kind == Key::altfkey) return a.arg == b.arg;
  return true;
}

Key decode_key(int n, int scan, MouseEvent mouse) {
  if (n != 0) {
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
        return Key::character(static_cast<std::uint8_t>(n));
    }
  }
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
      return Key::of_mouse(mouse);
    default:
      return Key::of(Key::other);
  }
}

Key read_key(Console& console) {
  int n = console.read_key_char();
  int scan = n == 0 ? console.read_key_char() : 0;
  return decode_key(n, scan, scan == pc::kMouse ? console.last_mouse() : MouseEvent{});
}

char read_yes_no(Console& console) {
  // Not decoded: an extended key gives its first code 0 here and answers no. Its scan code is
  // still taken, so that it does not arrive later as a keystroke of its own. A right click
  // answers no, as the right button is Esc everywhere else; the rest of the mouse is no answer
  // at all: quitting takes a deliberate key, not a stray click.
  int n = 0;
  ClickTracker clicks;
  for (;;) {
    n = console.read_answer_char();
    if (n != 0 || console.read_key_char() != pc::kMouse) break;
    const std::optional<MouseEvent> press = clicks.feed(console.last_mouse());
    if (press && press->button == MouseEvent::Button::right) break;
  }
  char answer = (n == 'y' || n == 'Y') ? 'y' : 'n';
  console.write_char(static_cast<std::uint8_t>(answer));
  return answer;
}

}  // namespace tavorn
