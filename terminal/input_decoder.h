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
#include <vector>

#include "table/terminal.h"
#include "terminal/key_translate.h"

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

// Where the terminal says its cursor stands, in answer to a question (`ESC [ row ; col R`), in
// terminal cells counted from 0.
struct CursorReport {
  int row = 0, col = 0;
  bool operator==(const CursorReport&) const = default;
};

// One complete piece of terminal input: a keystroke, a mouse report (then key is
// PcKey{0, pc::kMouse} and mouse is set; the real terminal turns it into table coordinates), or
// the terminal's answer to where its cursor is (then key is PcKey{0, pc::kUnknown} and cursor is
// set: no key at all). An answer for the first row is not told apart from the xterm forms of F3
// with Shift, Alt or Ctrl (`ESC [ 1 ; 2 R`), so the table never asks with its cursor there.
struct TerminalInput {
  PcKey key;
  std::optional<MouseReport> mouse;
  std::optional<CursorReport> cursor = std::nullopt;
  bool operator==(const TerminalInput&) const = default;
};

// Decodes in order whatever is fed, however the bytes are split between calls. What the bytes
// held so far mean can depend on what comes next (Esc alone or the start of a sequence, the
// first byte of a UTF-8 character); such bytes wait until more come or expire() is called, and
// nothing else ever decides them, so the same bytes give the same inputs whatever the split.
class InputDecoder {
 public:
  // utf8: the locale's character set is UTF-8. own: the terminal's own key strings, taken before
  // the built-in sequences (as own_key_sequences() gives them). x10_mouse: `ESC [ M` starts a
  // mouse report of three bytes; otherwise it is a sequence like any other.
  explicit InputDecoder(bool utf8, std::vector<KeySequence> own = {}, bool x10_mouse = true)
      : utf8_(utf8), own_(std::move(own)), x10_mouse_(x10_mouse) {}
  void feed(std::string_view bytes);    // bytes as read from the terminal, in order, split anywhere
  std::optional<TerminalInput> next();  // the next complete input, if one is complete
  // Bytes are held that more input could complete (a lone Esc, part of a sequence, part of a
  // UTF-8 character): the reader waits up to the Esc delay (25 ms) for more, then calls expire().
  bool waiting() const { return !held_.empty(); }
  void expire();  // no more bytes came in time: decide what is held now
  // What is held could be the start of an answer to where the cursor is (`ESC [ 2 ; 1`): a reader
  // that has asked gives it longer than the Esc delay, since an answer may come in pieces.
  bool holds_report_start() const;
  // A bracketed paste (between `ESC [ 200 ~` and `ESC [ 201 ~`) is one input, PcKey{0,
  // pc::kPaste}; its characters, as the keys typed would give them, are taken in order with
  // take_paste(), at most kPasteKept of them. A paste is open until its end marker comes, or until
  // expire() is called while it is open (the end marker was lost): the reader gives it
  // kPasteDelay.
  bool pasting() const { return pasting_; }
  std::string take_paste();
  static constexpr std::size_t kPasteKept = 4096;
  static constexpr long kPasteDelayMs = 1000;

 private:
  // Decodes the input at the front of held_: its length and the input, or nothing when the bytes
  // held could still become something else (never when at_end, which decides them as they are).
  struct Decoded {
    std::size_t length;
    TerminalInput input;
  };
  std::optional<Decoded> decode_front(std::string_view bytes, bool at_end) const;
  std::optional<Decoded> decode_escape(std::string_view bytes, bool at_end) const;
  // One of the terminal's own key strings at the front of bytes: found (decided), not found
  // (nothing), or bytes that more could make one (held).
  enum class OwnMatch { none, found, held };
  OwnMatch match_own(std::string_view bytes, bool at_end, Decoded& found) const;
  // A CSI or SS3 sequence; `alone` is what its two-byte introducer means with nothing after it.
  std::optional<Decoded> decode_sequence(std::string_view bytes, bool at_end,
                                         TerminalInput alone) const;
  std::optional<Decoded> decode_utf8(std::string_view bytes, bool at_end) const;
  void decode_held(bool at_end);
  // Takes the bytes of an open paste from the front of `bytes` up to its end marker (the paste
  // then ends) or up to what could be the start of one (held for more); gives the length taken.
  std::size_t take_pasted(std::string_view bytes, bool at_end);
  void end_paste();

  bool utf8_;
  std::vector<KeySequence> own_;
  bool x10_mouse_;
  std::string held_;
  std::deque<TerminalInput> ready_;
  bool pasting_ = false;
  std::string pasted_;              // the bytes of the open paste, at most kPasteKept
  std::deque<std::string> pastes_;  // the characters of each paste in ready_, in order
};

}  // namespace tavorn
