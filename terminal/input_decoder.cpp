#include "terminal/input_decoder.h"

#include "terminal/key_translate.h"

namespace tavorn {
namespace {

constexpr TerminalInput kUnknownInput{PcKey{0, pc::kUnknown}, std::nullopt};
constexpr TerminalInput kEscInput{PcKey{pc::kEsc, 0}, std::nullopt};

// What a terminal puts around pasted text when bracketed paste is on.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// No key sends a sequence this long; past it the bytes are garbage, not a sequence still coming.
constexpr std::size_t kLongestSequence = 32;

TerminalInput key_input(PcKey key) {
  return TerminalInput{key, std::nullopt, std::nullopt};
}

TerminalInput mouse_input(const MouseReport& report) {
  return TerminalInput{PcKey{0, pc::kMouse}, report, std::nullopt};
}

std::uint8_t byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// Where an escape sequence whose parameters start at `from` ends: at its final byte (complete),
// before a byte no sequence can hold or at the length bound (cut), or not yet (open).
struct SequenceEnd {
  enum class Kind { complete, cut, open };
  Kind kind;
  std::size_t length;
};

SequenceEnd find_sequence_end(std::string_view bytes, std::size_t from) {
  bool digits_only = true;
  for (std::size_t at = from; at < bytes.size(); ++at) {
    if (at >= kLongestSequence) return {SequenceEnd::Kind::cut, kLongestSequence};
    const std::uint8_t b = byte_at(bytes, at);
    // rxvt ends its Shift forms of the editing keys (`ESC [ 2 $`) with an intermediate byte.
    const bool rxvt_shift = b == '$' && digits_only && at > from;
    if ((b >= 0x40 && b <= 0x7E) || rxvt_shift) return {SequenceEnd::Kind::complete, at + 1};
    if (b < 0x20 || b > 0x3F) return {SequenceEnd::Kind::cut, at};
    digits_only = digits_only && b >= '0' && b <= '9';
  }
  if (bytes.size() >= kLongestSequence) return {SequenceEnd::Kind::cut, kLongestSequence};
  return {SequenceEnd::Kind::open, bytes.size()};
}

// A decimal field of a mouse report; nothing for an empty or oversized field.
std::optional<int> mouse_number(std::string_view field) {
  if (field.empty() || field.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The button bits shared by both report forms: 0-2 the button (3: none, in a release or a
// move), +32 motion, +64 the wheel, +128 the extra buttons; 4, 8 and 16 are Shift, Alt and Ctrl.
MouseReport::Button mouse_button(int bits) {
  using Button = MouseReport::Button;
  const int low = bits & 3;
  if ((bits & 128) != 0) return Button::other;
  if ((bits & 64) != 0)
    return low == 0 ? Button::wheel_up : low == 1 ? Button::wheel_down : Button::other;
  return low == 0   ? Button::left
         : low == 1 ? Button::middle
         : low == 2 ? Button::right
                    : Button::other;
}

// `ESC [ < b ; x ; y M` (press) or `m` (release), x and y counted from 1.
std::optional<MouseReport> sgr_mouse(std::string_view params, bool press) {
  std::optional<int> fields[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? params.find(';') : params.size();
    if (end == std::string_view::npos) return std::nullopt;
    fields[i] = mouse_number(params.substr(0, end));
    if (!fields[i]) return std::nullopt;
    params.remove_prefix(i < 2 ? end + 1 : end);
  }
  if (*fields[1] < 1 || *fields[2] < 1) return std::nullopt;
  MouseReport report;
  report.button = mouse_button(*fields[0]);
  report.press = press;
  report.motion = (*fields[0] & 32) != 0;
  report.row = *fields[2] - 1;
  report.col = *fields[1] - 1;
  return report;
}

// `ESC [ M b x y`: three raw bytes, each the number plus 32, x and y counted from 1. A release
// names no button.
std::optional<MouseReport> x10_mouse(std::uint8_t b, std::uint8_t x, std::uint8_t y) {
  if (b < 32 || x < 33 || y < 33) return std::nullopt;
  const int bits = b - 32;
  MouseReport report;
  report.button = mouse_button(bits);
  report.motion = (bits & 32) != 0;
  report.press = !((bits & 3) == 3 && (bits & (32 | 64)) == 0);
  report.row = y - 33;
  report.col = x - 33;
  return report;
}

// `ESC [ row ; col R` with a row other than the first, counted from 1: where the cursor stands.
std::optional<CursorReport> cursor_report(std::string_view sequence) {
  if (sequence.size() < 6 || sequence[1] != '[' || sequence.back() != 'R') return std::nullopt;
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  const std::size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  const std::optional<int> row = mouse_number(params.substr(0, semicolon));
  const std::optional<int> col = mouse_number(params.substr(semicolon + 1));
  if (!row || !col || *row < 2 || *col < 1) return std::nullopt;
  return CursorReport{*row - 1, *col - 1};
}

// A complete CSI or SS3 sequence: a mouse report, an answer to where the cursor is, a key the
// table knows, or an unknown key.
TerminalInput sequence_input(std::string_view sequence) {
  const char final = sequence.back();
  if (auto report = cursor_report(sequence)) {
    return TerminalInput{kUnknownInput.key, std::nullopt, *report};
  }
  if (sequence.size() >= 4 && sequence[1] == '[' && sequence[2] == '<' &&
      (final == 'M' || final == 'm')) {
    auto report = sgr_mouse(sequence.substr(3, sequence.size() - 4), final == 'M');
    return report ? mouse_input(*report) : kUnknownInput;
  }
  if (auto key = translate_sequence(sequence)) return key_input(*key);
  return kUnknownInput;
}

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  decode_held(false);
}

std::optional<TerminalInput> InputDecoder::next() {
  if (ready_.empty()) return std::nullopt;
  TerminalInput input = ready_.front();
  ready_.pop_front();
  return input;
}

void InputDecoder::expire() {
  decode_held(true);
  if (pasting_) end_paste();  // its end marker never came
}

std::string InputDecoder::take_paste() {
  if (pastes_.empty()) return {};
  std::string text = std::move(pastes_.front());
  pastes_.pop_front();
  return text;
}

std::size_t InputDecoder::take_pasted(std::string_view bytes, bool at_end) {
  std::size_t take = bytes.find(kPasteEnd);
  const bool ends = take != std::string_view::npos;
  if (!ends) {
    take = bytes.size();
    // A tail that could be the start of the end marker waits for the rest of it.
    if (!at_end) {
      for (std::size_t tail = std::min(bytes.size(), kPasteEnd.size() - 1); tail > 0; --tail) {
        if (kPasteEnd.substr(0, tail) == bytes.substr(bytes.size() - tail)) {
          take = bytes.size() - tail;
          break;
        }
      }
    }
  }
  pasted_.append(bytes.substr(0, std::min(take, kPasteKept - pasted_.size())));
  if (!ends) return take;
  end_paste();
  return take + kPasteEnd.size();
}

void InputDecoder::end_paste() {
  // The characters the pasted bytes make as typed keys. A line break is Enter; control keys
  // (Esc, Backspace, Ctrl-C) and what an escape sequence in the text makes are left out, so that
  // pasted text is only ever text.
  std::string text;
  const std::string_view bytes = pasted_;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\n' || bytes[at] == '\r') {
      text += static_cast<char>(pc::kEnter);
      // CR LF is one line break.
      at += bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::optional<Decoded> decoded = decode_front(bytes.substr(at), true);
    if (!decoded) break;
    const std::uint8_t ch = decoded->input.key.ch;
    if (ch >= 0x20 && ch != pc::kCtrlBackspace && !decoded->input.mouse) {
      text += static_cast<char>(ch);
    }
    at += decoded->length;
  }
  pasted_.clear();
  pasting_ = false;
  pastes_.push_back(std::move(text));
  ready_.push_back(TerminalInput{PcKey{0, pc::kPaste}, std::nullopt});
}

void InputDecoder::decode_held(bool at_end) {
  const std::string_view bytes = held_;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (pasting_) {
      const std::size_t taken = take_pasted(bytes.substr(at), at_end);
      at += taken;
      if (pasting_) break;  // all of it taken, or a tail held for the rest of the end marker
      continue;
    }
    if (bytes.substr(at).starts_with(kPasteStart)) {
      pasting_ = true;
      at += kPasteStart.size();
      continue;
    }
    auto decoded = decode_front(bytes.substr(at), at_end);
    if (!decoded) break;
    ready_.push_back(decoded->input);
    at += decoded->length;
  }
  held_.erase(0, at);
}

std::optional<InputDecoder::Decoded> InputDecoder::decode_front(std::string_view bytes,
                                                                bool at_end) const {
  const std::uint8_t first = byte_at(bytes, 0);
  if (first == pc::kEsc) return decode_escape(bytes, at_end);
  // A 0 character code would be taken for the start of a scan code.
  if (first == 0) return Decoded{1, kUnknownInput};
  if (first < 0x80) {
    return Decoded{1, key_input(translate_char(first, utf8_).value_or(kUnknownInput.key))};
  }
  if (utf8_) return decode_utf8(bytes, at_end);
  return Decoded{1, kUnknownInput};  // a byte of a character set the table does not know
}

bool InputDecoder::holds_report_start() const {
  const std::string_view bytes = held_;
  if (bytes.size() < 2 || byte_at(bytes, 0) != pc::kEsc || bytes[1] != '[') return false;
  int semicolons = 0;
  for (char c : bytes.substr(2)) {
    if (c == ';') {
      ++semicolons;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return semicolons <= 1;
}

InputDecoder::OwnMatch InputDecoder::match_own(std::string_view bytes, bool at_end,
                                               Decoded& found) const {
  const KeySequence* longest = nullptr;
  bool more_could_match = false;
  for (const KeySequence& s : own_) {
    if (bytes.substr(0, s.bytes.size()) == s.bytes) {
      if (longest == nullptr || s.bytes.size() > longest->bytes.size()) longest = &s;
    } else if (s.bytes.substr(0, bytes.size()) == bytes) {
      more_could_match = true;
    }
  }
  if (more_could_match && !at_end) return OwnMatch::held;
  if (longest == nullptr) return OwnMatch::none;
  found = Decoded{longest->bytes.size(), key_input(longest->key)};
  return OwnMatch::found;
}

std::optional<InputDecoder::Decoded> InputDecoder::decode_escape(std::string_view bytes,
                                                                 bool at_end) const {
  // The terminal's own strings first: they name its keys where they differ from the built-in
  // ones (vt52's `ESC A` is Up, not Alt-A; cons25's `ESC [ M` is F1).
  Decoded own{0, kUnknownInput};
  switch (match_own(bytes, at_end, own)) {
    case OwnMatch::found:
      return own;
    case OwnMatch::held:
      return std::nullopt;
    case OwnMatch::none:
      break;
  }
  if (bytes.size() == 1) return at_end ? std::optional(Decoded{1, kEscInput}) : std::nullopt;
  const char second = bytes[1];

  if (second == '[') {
    if (bytes.size() > 2 && bytes[2] == '[') {  // the Linux console's F1-F5: `ESC [ [` and a letter
      if (bytes.size() == 3) {
        return at_end ? std::optional(Decoded{3, kUnknownInput}) : std::nullopt;
      }
      const std::uint8_t key = byte_at(bytes, 3);
      if (key < 0x20 || key > 0x7E) return Decoded{3, kUnknownInput};
      return Decoded{4, sequence_input(bytes.substr(0, 4))};
    }
    if (x10_mouse_ && bytes.size() > 2 && bytes[2] == 'M') {  // an X10 mouse report: three bytes
      if (bytes.size() < 6) {
        return at_end ? std::optional(Decoded{bytes.size(), kUnknownInput}) : std::nullopt;
      }
      auto report = x10_mouse(byte_at(bytes, 3), byte_at(bytes, 4), byte_at(bytes, 5));
      return Decoded{6, report ? mouse_input(*report) : kUnknownInput};
    }
    return decode_sequence(bytes, at_end, kUnknownInput);  // alone, Esc [ is Alt-[: no PC code
  }
  if (second == 'O') return decode_sequence(bytes, at_end, key_input(*alt_key('o')));

  // Alt with a letter or digit; before anything else Esc is a key of its own, and what follows
  // it is decoded afresh (a second Esc may start a sequence).
  if (auto alt = alt_key(static_cast<unsigned char>(second))) return Decoded{2, key_input(*alt)};
  return Decoded{1, kEscInput};
}

std::optional<InputDecoder::Decoded> InputDecoder::decode_sequence(std::string_view bytes,
                                                                   bool at_end,
                                                                   TerminalInput alone) const {
  const SequenceEnd end = find_sequence_end(bytes, 2);
  if (end.kind == SequenceEnd::Kind::complete) {
    return Decoded{end.length, sequence_input(bytes.substr(0, end.length))};
  }
  if (end.kind == SequenceEnd::Kind::open && !at_end) return std::nullopt;
  return Decoded{end.length, end.length == 2 ? alone : kUnknownInput};
}

std::optional<InputDecoder::Decoded> InputDecoder::decode_utf8(std::string_view bytes,
                                                               bool at_end) const {
  // A byte that does not decode is one unknown key; decoding goes on at the byte after it, so
  // a broken character gives one unknown key per byte.
  const Decoded undecodable{1, kUnknownInput};
  const std::uint8_t lead = byte_at(bytes, 0);
  std::size_t extra = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return undecodable;  // a continuation byte, or a byte that never starts a character
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    if (k >= bytes.size()) return at_end ? std::optional(undecodable) : std::nullopt;
    const std::uint8_t b = byte_at(bytes, k);
    // The second byte also rules out overlong forms, surrogates and code points past U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (k == 1 && lead == 0xE0) low = 0xA0;
    if (k == 1 && lead == 0xED) high = 0x9F;
    if (k == 1 && lead == 0xF0) low = 0x90;
    if (k == 1 && lead == 0xF4) high = 0x8F;
    if (b < low || b > high) return undecodable;
    code = (code << 6) | (b & 0x3F);
  }
  return Decoded{extra + 1, key_input(translate_char(code, true).value_or(kUnknownInput.key))};
}

}  // namespace tavorn
