#include "terminal/key_translate.h"

#include <string>
#include <vector>

#include "terminal/cp437.h"

namespace tavorn {
namespace {

constexpr PcKey scan(int code) {
  return PcKey{0, static_cast<std::uint8_t>(code)};
}

// A key that xterm also sends with a modifier, and its PC codes plain, with Shift, Ctrl and Alt.
// Shift does not change the code of a grey key on a PC.
struct ModifiedKey {
  int plain, shift, ctrl, alt;
};

constexpr ModifiedKey kUp{pc::kUp, pc::kUp, pc::kCtrlUp, pc::kAltUp};
constexpr ModifiedKey kDown{pc::kDown, pc::kDown, pc::kCtrlDown, pc::kAltDown};
constexpr ModifiedKey kRight{pc::kRight, pc::kRight, pc::kCtrlRight, pc::kAltRight};
constexpr ModifiedKey kLeft{pc::kLeft, pc::kLeft, pc::kCtrlLeft, pc::kAltLeft};
constexpr ModifiedKey kHome{pc::kHome, pc::kHome, pc::kCtrlHome, pc::kAltHome};
constexpr ModifiedKey kEnd{pc::kEnd, pc::kEnd, pc::kCtrlEnd, pc::kAltEnd};
constexpr ModifiedKey kPgUp{pc::kPgUp, pc::kPgUp, pc::kCtrlPgUp, pc::kAltPgUp};
constexpr ModifiedKey kPgDn{pc::kPgDn, pc::kPgDn, pc::kCtrlPgDn, pc::kAltPgDn};
// Ctrl-Ins, Alt-Ins, Ctrl-Del and Alt-Del have no names of their own elsewhere.
constexpr ModifiedKey kIns{pc::kIns, pc::kIns, 146, 162};
constexpr ModifiedKey kDel{pc::kDel, pc::kDel, 147, 163};

// F1-F12: F1-F10 are 59-68 plain, 84-93 with Shift, 94-103 with Ctrl and 104-113 with Alt;
// F11 and F12 have codes of their own.
constexpr ModifiedKey function_key(int n) {
  if (n == 11) return ModifiedKey{pc::kF11, 135, 137, 139};
  if (n == 12) return ModifiedKey{pc::kF12, 136, 138, 140};
  return ModifiedKey{pc::kF1 + n - 1, pc::kShiftF1 + n - 1, pc::kCtrlF1 + n - 1,
                     pc::kAltF1 + n - 1};
}

// The cursor keys, Home and End by the final byte of their sequences.
constexpr std::pair<char, ModifiedKey> kCursorKeys[] = {{'A', kUp},   {'B', kDown}, {'C', kRight},
                                                        {'D', kLeft}, {'H', kHome}, {'F', kEnd}};

// The `ESC [ n ~` keys by their number.
constexpr std::pair<int, ModifiedKey> kTildeKeys[] = {{1, kHome},
                                                      {2, kIns},
                                                      {3, kDel},
                                                      {4, kEnd},
                                                      {5, kPgUp},
                                                      {6, kPgDn},
                                                      {7, kHome},
                                                      {8, kEnd},
                                                      {11, function_key(1)},
                                                      {12, function_key(2)},
                                                      {13, function_key(3)},
                                                      {14, function_key(4)},
                                                      {15, function_key(5)},
                                                      {17, function_key(6)},
                                                      {18, function_key(7)},
                                                      {19, function_key(8)},
                                                      {20, function_key(9)},
                                                      {21, function_key(10)},
                                                      {23, function_key(11)},
                                                      {24, function_key(12)}};

std::vector<KeySequence> build_sequences() {
  std::vector<KeySequence> table;
  auto add = [&](std::string bytes, PcKey key) { table.push_back(KeySequence{bytes, key}); };
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";

  // Cursor keys, Home and End: CSI in normal mode, SS3 in application mode.
  for (auto [final, key] : kCursorKeys) {
    add(csi + final, scan(key.plain));
    add(ss3 + final, scan(key.plain));
  }

  // The `ESC [ n ~` keys.
  for (auto [n, key] : kTildeKeys) add(csi + std::to_string(n) + "~", scan(key.plain));

  // F1-F4 as VT100 and xterm send them, F1-F5 as the Linux console does.
  const std::string pqrs = "PQRS";
  for (int i = 0; i < 4; ++i) add(ss3 + pqrs[i], scan(function_key(i + 1).plain));
  for (int i = 0; i < 5; ++i) add(csi + "[" + static_cast<char>('A' + i), scan(pc::kF1 + i));

  // xterm's modifier forms: CSI 1;m X, CSI n;m ~ and CSI 1;m P-S, m being 1 + the modifiers
  // (2 Shift, 3 Alt, 5 Ctrl).
  auto modified = [](const ModifiedKey& key, int m) {
    return scan(m == 2 ? key.shift : m == 5 ? key.ctrl : key.alt);
  };
  for (int m : {2, 3, 5}) {
    // Built by appending: GCC 12 at -O3 warns falsely of an overlapping copy for ";" + string.
    std::string mod(1, ';');
    mod += std::to_string(m);
    for (auto [final, key] : kCursorKeys) add(csi + "1" + mod + final, modified(key, m));
    for (auto [n, key] : kTildeKeys) {
      if (n == 7 || n == 8) continue;  // rxvt's Home and End, which never carry a modifier
      add(csi + std::to_string(n) + mod + "~", modified(key, m));
    }
    for (int i = 0; i < 4; ++i) add(csi + "1" + mod + pqrs[i], modified(function_key(i + 1), m));
  }

  // rxvt's Ctrl forms of the cursor keys and paging keys.
  add(ss3 + "a", scan(kUp.ctrl));
  add(ss3 + "b", scan(kDown.ctrl));
  add(ss3 + "c", scan(kRight.ctrl));
  add(ss3 + "d", scan(kLeft.ctrl));
  add(csi + "5^", scan(kPgUp.ctrl));
  add(csi + "6^", scan(kPgDn.ctrl));
  add(csi + "7^", scan(kHome.ctrl));
  add(csi + "8^", scan(kEnd.ctrl));

  add(csi + "Z", scan(pc::kShiftTab));
  add(ss3 + "M", PcKey{pc::kEnter, 0});  // keypad Enter
  return table;
}

}  // namespace

std::span<const KeySequence> key_sequences() {
  static const std::vector<KeySequence> table = build_sequences();
  return table;
}

std::optional<PcKey> translate_sequence(std::string_view bytes) {
  for (const KeySequence& s : key_sequences()) {
    if (s.bytes == bytes) return s.key;
  }
  return std::nullopt;
}

std::span<const TerminfoKey> terminfo_keys() {
  static const TerminfoKey keys[] = {
      {"kf1", scan(pc::kF1)},      {"kf2", scan(pc::kF1 + 1)},    {"kf3", scan(pc::kF1 + 2)},
      {"kf4", scan(pc::kF1 + 3)},  {"kf5", scan(pc::kF1 + 4)},    {"kf6", scan(pc::kF1 + 5)},
      {"kf7", scan(pc::kF1 + 6)},  {"kf8", scan(pc::kF1 + 7)},    {"kf9", scan(pc::kF1 + 8)},
      {"kf10", scan(pc::kF10)},    {"kf11", scan(pc::kF11)},      {"kf12", scan(pc::kF12)},
      {"kcuu1", scan(pc::kUp)},    {"kcud1", scan(pc::kDown)},    {"kcub1", scan(pc::kLeft)},
      {"kcuf1", scan(pc::kRight)}, {"khome", scan(pc::kHome)},    {"kend", scan(pc::kEnd)},
      {"kpp", scan(pc::kPgUp)},    {"knp", scan(pc::kPgDn)},      {"kich1", scan(pc::kIns)},
      {"kdch1", scan(pc::kDel)},   {"kcbt", scan(pc::kShiftTab)}, {"kent", PcKey{pc::kEnter, 0}},
  };
  return keys;
}

std::vector<KeySequence> own_key_sequences(std::span<const KeySequence> strings, bool x10_mouse) {
  constexpr std::string_view kSgrMouse = "\x1b[<";
  constexpr std::string_view kX10Mouse = "\x1b[M";
  constexpr std::size_t kLongest = 32;  // as the decoder's longest sequence
  std::vector<KeySequence> own;
  for (const KeySequence& s : strings) {
    const std::string_view bytes = s.bytes;
    if (bytes.size() < 2 || bytes.size() > kLongest || bytes[0] != '\x1b') continue;
    if (bytes.substr(0, kSgrMouse.size()) == kSgrMouse) continue;
    if (x10_mouse && bytes.substr(0, kX10Mouse.size()) == kX10Mouse) continue;
    bool taken = false;
    for (const KeySequence& earlier : own) taken = taken || earlier.bytes == bytes;
    if (!taken) own.push_back(s);
  }
  return own;
}

std::optional<PcKey> translate_char(char32_t ch, bool utf8) {
  if (ch == 0x7F) return PcKey{8, 0};    // the Backspace key sends DEL
  if (ch == 0x08) return PcKey{127, 0};  // Ctrl-Backspace sends ^H
  if (ch == 0) return std::nullopt;      // a 0 would be taken for the start of a scan code
  if (ch < 0x20) return PcKey{static_cast<std::uint8_t>(ch), 0};
  if (ch < 0x7F) return PcKey{static_cast<std::uint8_t>(ch), 0};
  if (!utf8) return std::nullopt;
  if (auto byte = unicode_to_cp437(ch)) return PcKey{*byte, 0};
  return std::nullopt;
}

std::optional<PcKey> alt_key(char32_t ch) {
  // The PC's Alt codes follow the keyboard's rows.
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kRowStart[] = {16, 30, 44};
  if (ch >= '1' && ch <= '9') return scan(120 + static_cast<int>(ch - '1'));
  if (ch == '0') return scan(129);
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  if (ch < 'a' || ch > 'z') return std::nullopt;
  for (int row = 0; row < 3; ++row) {
    auto at = kRows[row].find(static_cast<char>(ch));
    if (at != std::string_view::npos) return scan(kRowStart[row] + static_cast<int>(at));
  }
  return std::nullopt;
}

}  // namespace tavorn
