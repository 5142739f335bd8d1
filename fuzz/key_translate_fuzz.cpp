// Raw terminal input through InputDecoder. The first byte chooses the character set (bit 0: UTF-8),
// whether the decoder also has a terminal's own key strings (bit 1: strings of cons25 and a VT52,
// one the prefix of another, with `ESC [ M` a key and not a mouse report), and seeds where the
// rest is split into reads and where the Esc delay runs out; the rest is what the terminal sent.
// Every input must be a keystroke the table can name or a sound mouse report, and the same bytes
// must give the same inputs however they are split.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "menu/key.h"
#include "terminal/input_decoder.h"
#include "terminal/key_translate.h"

namespace tavorn::fuzz {
namespace {

std::string input_text(const TerminalInput& in) {
  std::string text = "{" + std::to_string(in.key.ch) + "," + std::to_string(in.key.scan) + "}";
  if (in.mouse) text += " mouse";
  return text;
}

void check_input(const TerminalInput& in) {
  if (in.mouse) {
    if (in.key != PcKey{0, pc::kMouse}) broken("a mouse report with the key " + input_text(in));
    if (in.mouse->row < 0 || in.mouse->col < 0) broken("a mouse report off the terminal");
    return;
  }
  if (in.key.scan == pc::kMouse) broken("pc::kMouse without a mouse report");
  if (in.key.ch == 0 && in.key.scan == 0) broken("the keystroke {0,0}");
  if (in.key.ch != 0 && in.key.scan != 0) broken("a character with a scan code " + input_text(in));
  if (in.key.mouse != MouseEvent{}) broken("a keystroke carrying a mouse event");
  const Key key = decode_key(in.key);
  if (key.kind == Key::null) broken("a keystroke the table cannot name " + input_text(in));
  if (key.kind == Key::chr && key.arg != in.key.ch) broken("a character decoded to another");
}

// Every bound sequence, arriving at once and byte by byte, is its key and nothing else.
void check_tables() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  for (const KeySequence& s : key_sequences()) {
    for (bool bytewise : {false, true}) {
      InputDecoder decoder(true);
      if (bytewise) {
        for (char b : s.bytes) decoder.feed(std::string_view(&b, 1));
      } else {
        decoder.feed(s.bytes);
      }
      auto in = decoder.next();
      if (!in || in->key != s.key || in->mouse || decoder.next() || decoder.waiting())
        broken("a bound sequence that does not decode to its key alone");
    }
  }
}

// A small generator for the split points, so that a seed byte steers them.
class Splits {
 public:
  explicit Splits(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  std::uint32_t state_;
};

// One read of the terminal: the bytes, and whether the Esc delay runs out after them.
struct Read {
  std::string_view bytes;
  bool expire;
};

enum class Feeding { as_read, per_delay, per_byte };

// The inputs the reads give, fed as read, merged up to each expiry, or byte by byte. Expiry falls
// at the same places in all three, and once more at the end. The text of each paste goes to
// `pastes`.
// Own key strings as a terminal's entry might give them.
std::vector<KeySequence> own_strings() {
  return own_key_sequences(std::vector<KeySequence>{{"\x1b[M", PcKey{0, pc::kF1}},
                                                    {"\x1b[224z", PcKey{0, pc::kF10}},
                                                    {"\x1bP", PcKey{0, pc::kF1 + 1}},
                                                    {"\x1bPq", PcKey{0, pc::kF12}},
                                                    {"\x1b"
                                                     "A",
                                                     PcKey{0, pc::kUp}},
                                                    {"\x1b\t", PcKey{0, pc::kShiftTab}},
                                                    {"\r", PcKey{pc::kEnter, 0}}},
                           false);
}

std::vector<TerminalInput> decode(const std::vector<Read>& reads, bool utf8, bool own,
                                  Feeding feeding, std::vector<std::string>& pastes) {
  InputDecoder decoder = own ? InputDecoder(utf8, own_strings(), false) : InputDecoder(utf8);
  std::vector<TerminalInput> out;
  auto drain = [&] {
    while (auto in = decoder.next()) {
      out.push_back(*in);
      if (in->key == PcKey{0, pc::kPaste}) {
        pastes.push_back(decoder.take_paste());
        if (pastes.back().size() > InputDecoder::kPasteKept) broken("a paste over its bound");
        for (char c : pastes.back())
          if (static_cast<unsigned char>(c) < 0x20 && c != pc::kEnter)
            broken("a control key in pasted text");
      }
    }
  };
  std::string merged;
  for (const Read& read : reads) {
    if (feeding == Feeding::as_read) decoder.feed(read.bytes);
    if (feeding == Feeding::per_delay) merged += read.bytes;
    if (feeding == Feeding::per_byte) {
      for (char b : read.bytes) {
        decoder.feed(std::string_view(&b, 1));
        drain();
      }
    }
    if (read.expire) {
      decoder.feed(merged);
      merged.clear();
      drain();
      decoder.expire();
    }
    drain();
  }
  decoder.feed(merged);
  decoder.expire();
  drain();
  if (decoder.waiting()) broken("bytes still held after the delay ran out");
  return out;
}

void run(const std::uint8_t* data, std::size_t size) {
  check_tables();
  if (size == 0) return;
  const bool utf8 = (data[0] & 1) != 0;
  const bool own = (data[0] & 2) != 0;
  Splits splits(data[0] >> 2);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<Read> reads;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint32_t r = splits.next();
    const std::size_t length = std::min<std::size_t>(1 + r % 8, bytes.size() - at);
    reads.push_back(Read{bytes.substr(at, length), (r >> 8) % 4 == 0});
    at += length;
  }

  std::vector<std::string> pastes, merged_pastes, bytewise_pastes;
  const std::vector<TerminalInput> inputs = decode(reads, utf8, own, Feeding::as_read, pastes);
  for (const TerminalInput& in : inputs) check_input(in);
  if (decode(reads, utf8, own, Feeding::per_delay, merged_pastes) != inputs ||
      merged_pastes != pastes)
    broken("reads merged between delays gave other inputs");
  if (decode(reads, utf8, own, Feeding::per_byte, bytewise_pastes) != inputs ||
      bytewise_pastes != pastes)
    broken("bytes fed one at a time gave other inputs");

  // Every byte is part of exactly one input, and something comes of every byte.
  if (inputs.size() > bytes.size()) broken("more inputs than bytes");
  if (!bytes.empty() && inputs.empty()) broken("bytes that gave nothing");
  if (bytes.find('\x1b') == std::string_view::npos && !utf8 && inputs.size() != bytes.size())
    broken("a byte without Esc in the C locale that is not one keystroke");

  bool printable = true;
  for (char b : bytes) printable = printable && b >= 0x20 && b < 0x7F;
  if (printable) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (inputs.size() != bytes.size() ||
          inputs[i] != TerminalInput{PcKey{static_cast<std::uint8_t>(bytes[i]), 0}, {}})
        broken("printable ASCII that is not typed as it is");
    }
  }
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
