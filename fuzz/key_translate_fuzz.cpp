// Terminal input as PC keystrokes: arbitrary bytes go through the same steps the curses terminal
// takes (bound escape sequences, a lone Esc and what follows it, plain characters), and every
// keystroke that comes out must be one the table can read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "table/terminal/key_translate.h"

namespace tavorn::fuzz {
namespace {

std::string key_text(PcKey k) {
  return "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "}";
}

// A keystroke the console can hand on: a character, or 0 and a scan code. {0, 0} would read as
// a scan code of 0 that no key gives.
void check_key(PcKey k, const char* where) {
  if (k.ch == 0 && k.scan == 0) broken(std::string(where) + " gave the keystroke {0,0}");
}

// The characters as get_wch gives them: Unicode code points decoded from UTF-8 in a UTF-8
// locale (a byte that does not decode stands for itself), else one byte each.
std::vector<char32_t> characters(const std::uint8_t* data, std::size_t size, bool utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t b = data[i];
    int extra = !utf8 || b < 0x80    ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    char32_t cp = b;
    if (extra > 0 && i + static_cast<std::size_t>(extra) < size) {
      cp = b & (0x3F >> extra);
      bool ok = true;
      for (int k = 1; k <= extra; ++k) {
        const std::uint8_t c = data[i + static_cast<std::size_t>(k)];
        ok = ok && (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (ok) {
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
        continue;
      }
      cp = b;
    }
    out.push_back(cp);
    ++i;
  }
  return out;
}

// The longest bound sequence the characters start with at `pos`, as the curses library matches
// the sequences the terminal binds.
const KeySequence* bound_at(const std::vector<char32_t>& chars, std::size_t pos) {
  const KeySequence* best = nullptr;
  for (const KeySequence& s : key_sequences()) {
    if (pos + s.bytes.size() > chars.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < s.bytes.size() && match; ++k)
      match = chars[pos + k] == static_cast<unsigned char>(s.bytes[k]);
    if (match && (best == nullptr || s.bytes.size() > best->bytes.size())) best = &s;
  }
  return best;
}

void check_tables() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  auto sequences = key_sequences();
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    const KeySequence& s = sequences[i];
    check_key(s.key, "a bound sequence");
    if (s.bytes.size() < 2 || s.bytes[0] != '\x1b') broken("a bound sequence without Esc");
    for (std::size_t j = 0; j < i; ++j)
      if (sequences[j].bytes == s.bytes) broken("a sequence bound twice");
    std::optional<PcKey> back = translate_sequence(s.bytes);
    if (!back || *back != s.key) broken("a bound sequence that does not translate to its key");
  }
  for (int n = 0; n <= 70; ++n)
    if (auto k = translate_function_key(n)) check_key(*k, "translate_function_key");
  for (int n = 0; n <= static_cast<int>(NamedKey::shift_del); ++n)
    check_key(translate_named(static_cast<NamedKey>(n)), "translate_named");
}

void run(const std::uint8_t* data, std::size_t size) {
  check_tables();
  if (size == 0) return;
  const bool utf8 = (data[0] & 1) != 0;
  ++data;
  --size;

  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  if (auto k = translate_sequence(whole)) {
    check_key(*k, "translate_sequence");
    bool bound = false;
    for (const KeySequence& s : key_sequences()) bound = bound || s.bytes == whole;
    if (!bound) broken("translate_sequence took bytes that are no bound sequence");
  }

  const std::vector<char32_t> chars = characters(data, size, utf8);
  for (std::size_t pos = 0; pos < chars.size();) {
    const char32_t ch = chars[pos];
    if (auto alt = alt_key(ch)) check_key(*alt, "alt_key");
    if (const KeySequence* s = bound_at(chars, pos)) {
      pos += s->bytes.size();
      continue;
    }
    if (ch != 27) {
      if (auto k = translate_char(ch, utf8)) {
        check_key(*k, "translate_char");
        if (ch >= 0x20 && ch < 0x7F && *k != PcKey{static_cast<std::uint8_t>(ch), 0})
          broken("printable " + std::to_string(ch) + " gave " + key_text(*k));
      } else if (ch > 0 && ch < 0x7F) {
        broken("the ASCII character " + std::to_string(ch) + " gave no key");
      }
      ++pos;
      continue;
    }
    // A lone Esc: the follower sees what is waiting after it, nothing at the end of the input.
    ++pos;
    EscapeFollower follower;
    for (int fed = 1;; ++fed) {
      if (fed > 64) broken("the escape follower asks for more without end");
      std::optional<char32_t> next;
      if (pos < chars.size()) next = chars[pos];
      EscapeFollower::Verdict verdict = follower.feed(next);
      if (verdict == EscapeFollower::Verdict::more) {
        if (!next) broken("the escape follower asks for more after the input ended");
        ++pos;
        continue;
      }
      if (verdict == EscapeFollower::Verdict::key) {
        check_key(follower.key(), "the escape follower");
        if (next) ++pos;
      } else if (verdict == EscapeFollower::Verdict::replay) {
        if (follower.key() != PcKey{27, 0}) broken("a replayed Esc that is not Esc");
        if (!next) broken("a replay with nothing to replay");
      } else if (next) {
        ++pos;  // an unknown sequence, swallowed up to and with this character
      }
      break;
    }
  }
}

}  // namespace
}  // namespace tavorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavorn::fuzz::run(data, size);
  return 0;
}
