// Raw terminal input as keystrokes and mouse reports.
//
// The terminal delivers bytes: plain characters (UTF-8, or one byte each in the C locale), escape
// sequences for the keys without a character, Esc followed by a key for Alt, and mouse reports.
// InputDecoder turns any byte stream into complete inputs, one for each keystroke: a sequence or
// character it cannot name gives PcKey{0, pc::kUnknown}, so no byte is ever lost, typed twice or
// left over as a stray character. It does no I/O; the reader decides when the Esc delay is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "table/terminal.h"

namespace tavorn {

// A mouse report as the terminal sends it (SGR form), in terminal cells counted from 0.
struct MouseReport {
  enum class Button : std::uint8_t { left, middle, right, wheel_up, wheel_down, other };
  Button button = Button::left;
  bool press = true;    // false for a release
  bool motion = false;  // a drag or a move
  int row = 0, col = 0;
  bool operator==(const MouseReport&) const = default;
};

// One complete piece of terminal input: a keystroke, or a mouse report (then key is
// PcKey{0, pc::kMouse} and mouse is set; the real terminal turns it into table coordinates).
struct TerminalInput {
  PcKey key;
  std::optional<MouseReport> mouse;
  bool operator==(const TerminalInput&) const = default;
};

// Decodes in order whatever is fed, however the bytes are split between calls. What the bytes
// held so far mean can depend on what comes next (Esc alone or the start of a sequence, the
// first byte of a UTF-8 character); such bytes wait until more come or expire() is called, and
// nothing else ever decides them, so the same bytes give the same inputs whatever the split.
class InputDecoder {
 public:
  explicit InputDecoder(bool utf8) : utf8_(utf8) {}  // utf8: the locale's character set is UTF-8
  void feed(std::string_view bytes);    // bytes as read from the terminal, in order, split anywhere
  std::optional<TerminalInput> next();  // the next complete input, if one is complete
  // Bytes are held that more input could complete (a lone Esc, part of a sequence, part of a
  // UTF-8 character): the reader waits up to the Esc delay (25 ms) for more, then calls expire().
  bool waiting() const { return !held_.empty(); }
  void expire();  // no more bytes came in time: decide what is held now

 private:
  // Decodes the input at the front of held_: its length and the input, or nothing when the bytes
  // held could still become something else (never when at_end, which decides them as they are).
  struct Decoded {
    std::size_t length;
    TerminalInput input;
  };
  std::optional<Decoded> decode_front(std::string_view bytes, bool at_end) const;
  std::optional<Decoded> decode_escape(std::string_view bytes, bool at_end) const;
  // A CSI or SS3 sequence; `alone` is what its two-byte introducer means with nothing after it.
  std::optional<Decoded> decode_sequence(std::string_view bytes, bool at_end,
                                         TerminalInput alone) const;
  std::optional<Decoded> decode_utf8(std::string_view bytes, bool at_end) const;
  void decode_held(bool at_end);

  bool utf8_;
  std::string held_;
  std::deque<TerminalInput> ready_;
};

}  // namespace tavorn
