#include "terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/key_translate.h"
#include "terminal/terminal_caps.h"

namespace tavorn {

void PrintTo(const TerminalInput& input, std::ostream* out) {
  *out << "{" << int(input.key.ch) << "," << int(input.key.scan);
  if (input.mouse) {
    *out << " button " << int(input.mouse->button) << (input.mouse->press ? " press" : " release")
         << (input.mouse->motion ? " motion" : "") << " at " << input.mouse->row << ","
         << input.mouse->col;
  }
  *out << "}";
}

namespace {

using namespace std::string_literals;
using Button = MouseReport::Button;

TerminalInput ch(int c) {
  return TerminalInput{PcKey{static_cast<std::uint8_t>(c), 0}, std::nullopt};
}
TerminalInput sc(int s) {
  return TerminalInput{PcKey{0, static_cast<std::uint8_t>(s)}, std::nullopt};
}
const TerminalInput kUnknown = sc(pc::kUnknown);
const TerminalInput kEsc = ch(pc::kEsc);

TerminalInput mouse(Button button, bool press, bool motion, int row, int col) {
  return TerminalInput{PcKey{0, pc::kMouse}, MouseReport{button, press, motion, row, col}};
}

std::vector<TerminalInput> drain(InputDecoder& decoder) {
  std::vector<TerminalInput> out;
  while (auto input = decoder.next()) out.push_back(*input);
  return out;
}

// The bytes fed at once, then the Esc delay running out.
std::vector<TerminalInput> decode_whole(const std::string& bytes, bool utf8,
                                        const std::vector<KeySequence>& own = {},
                                        bool x10_mouse = true) {
  InputDecoder decoder(utf8, own, x10_mouse);
  decoder.feed(bytes);
  std::vector<TerminalInput> out = drain(decoder);
  decoder.expire();
  for (const TerminalInput& input : drain(decoder)) out.push_back(input);
  EXPECT_FALSE(decoder.waiting());
  return out;
}

// The same bytes arriving one read at a time, each read taken as soon as it comes.
std::vector<TerminalInput> decode_bytewise(const std::string& bytes, bool utf8,
                                           const std::vector<KeySequence>& own = {},
                                           bool x10_mouse = true) {
  InputDecoder decoder(utf8, own, x10_mouse);
  std::vector<TerminalInput> out;
  for (char b : bytes) {
    decoder.feed(std::string_view(&b, 1));
    for (const TerminalInput& input : drain(decoder)) out.push_back(input);
  }
  decoder.expire();
  for (const TerminalInput& input : drain(decoder)) out.push_back(input);
  return out;
}

std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1b) {
      out += "ESC ";
    } else if (b < 0x20 || b >= 0x7F) {
      const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

struct Row {
  std::string bytes;
  std::vector<TerminalInput> inputs;
};

void expect_rows(const std::vector<Row>& rows, bool utf8 = true,
                 const std::vector<KeySequence>& own = {}, bool x10_mouse = true) {
  for (const Row& row : rows) {
    EXPECT_EQ(decode_whole(row.bytes, utf8, own, x10_mouse), row.inputs) << shown(row.bytes);
    EXPECT_EQ(decode_bytewise(row.bytes, utf8, own, x10_mouse), row.inputs)
        << shown(row.bytes) << ", bytewise";
  }
}

TEST(InputDecoder, EveryKnownSequenceGivesItsKeyAlone) {
  for (const KeySequence& s : key_sequences()) {
    const std::vector<TerminalInput> one{TerminalInput{s.key, std::nullopt}};
    EXPECT_EQ(decode_whole(s.bytes, true), one) << shown(s.bytes);
    EXPECT_EQ(decode_bytewise(s.bytes + "x", false), (std::vector{one[0], ch('x')}))
        << shown(s.bytes);
  }
}

TEST(InputDecoder, Xterm) {
  expect_rows({
      {"\x1b[A", {sc(pc::kUp)}},
      {"\x1b[B", {sc(pc::kDown)}},
      {"\x1b[C", {sc(pc::kRight)}},
      {"\x1b[D", {sc(pc::kLeft)}},
      {"\x1b[H", {sc(pc::kHome)}},
      {"\x1b[F", {sc(pc::kEnd)}},
      {"\x1bOA", {sc(pc::kUp)}},  // application cursor mode
      {"\x1bOD", {sc(pc::kLeft)}},
      {"\x1bOH", {sc(pc::kHome)}},
      {"\x1bOF", {sc(pc::kEnd)}},
      {"\x1bOM", {ch(pc::kEnter)}},  // keypad Enter
      {"\x1b[Z", {sc(pc::kShiftTab)}},
      {"\x1b[2~", {sc(pc::kIns)}},
      {"\x1b[3~", {sc(pc::kDel)}},
      {"\x1b[5~", {sc(pc::kPgUp)}},
      {"\x1b[6~", {sc(pc::kPgDn)}},
      {"\x1bOP", {sc(pc::kF1)}},
      {"\x1bOS", {sc(62)}},
      {"\x1b[15~", {sc(63)}},
      {"\x1b[18~", {sc(65)}},
      {"\x1b[19~", {sc(66)}},
      {"\x1b[20~", {sc(67)}},
      {"\x1b[21~", {sc(pc::kF10)}},
      {"\x1b[23~", {sc(pc::kF11)}},
      {"\x1b[24~", {sc(pc::kF12)}},
      // Ctrl, Shift (which leaves a grey key's code as it is) and Alt
      {"\x1b[1;5A", {sc(pc::kCtrlUp)}},
      {"\x1b[1;5B", {sc(pc::kCtrlDown)}},
      {"\x1b[1;5C", {sc(pc::kCtrlRight)}},
      {"\x1b[1;5D", {sc(pc::kCtrlLeft)}},
      {"\x1b[1;5H", {sc(pc::kCtrlHome)}},
      {"\x1b[1;5F", {sc(pc::kCtrlEnd)}},
      {"\x1b[5;5~", {sc(pc::kCtrlPgUp)}},
      {"\x1b[6;5~", {sc(pc::kCtrlPgDn)}},
      {"\x1b[2;5~", {sc(146)}},
      {"\x1b[3;5~", {sc(147)}},
      {"\x1b[1;2A", {sc(pc::kUp)}},
      {"\x1b[1;2D", {sc(pc::kLeft)}},
      {"\x1b[1;2H", {sc(pc::kHome)}},
      {"\x1b[6;2~", {sc(pc::kPgDn)}},
      {"\x1b[1;3A", {sc(pc::kAltUp)}},
      {"\x1b[1;3B", {sc(pc::kAltDown)}},
      {"\x1b[1;3C", {sc(pc::kAltRight)}},
      {"\x1b[1;3D", {sc(pc::kAltLeft)}},
      {"\x1b[3;3~", {sc(163)}},
      {"\x1b[5;3~", {sc(pc::kAltPgUp)}},
      {"\x1b[1;2P", {sc(pc::kShiftF1)}},
      {"\x1b[1;2S", {sc(87)}},
      {"\x1b[15;2~", {sc(88)}},
      {"\x1b[21;2~", {sc(93)}},
      {"\x1b[1;5P", {sc(pc::kCtrlF1)}},
      {"\x1b[1;5Q", {sc(pc::kCtrlF1 + 1)}},
      {"\x1b[21;5~", {sc(103)}},
      {"\x1b[1;3P", {sc(pc::kAltF1)}},
      {"\x1b[1;3R", {sc(106)}},
      {"\x1b[17;3~", {sc(109)}},
      {"\x1b[21;3~", {sc(pc::kAltF10)}},
      {"\x1b[23;2~", {sc(135)}},
      {"\x1b[24;5~", {sc(138)}},
      {"\x1b[23;3~", {sc(139)}},
      {"\x1b[1;6A", {kUnknown}},  // Ctrl-Shift is no PC key
      {"\x1b[1;5A\x1b[Bq", {sc(pc::kCtrlUp), sc(pc::kDown), ch('q')}},
  });
}

TEST(InputDecoder, Rxvt) {
  expect_rows({
      {"\x1b[7~", {sc(pc::kHome)}},
      {"\x1b[8~", {sc(pc::kEnd)}},
      {"\x1b[11~", {sc(pc::kF1)}},
      {"\x1b[12~", {sc(60)}},
      {"\x1b[13~", {sc(61)}},
      {"\x1b[14~", {sc(62)}},
      {"\x1bOa", {sc(pc::kCtrlUp)}},
      {"\x1bOb", {sc(pc::kCtrlDown)}},
      {"\x1bOc", {sc(pc::kCtrlRight)}},
      {"\x1bOd", {sc(pc::kCtrlLeft)}},
      {"\x1b[5^", {sc(pc::kCtrlPgUp)}},
      {"\x1b[6^", {sc(pc::kCtrlPgDn)}},
      {"\x1b[7^", {sc(pc::kCtrlHome)}},
      {"\x1b[8^", {sc(pc::kCtrlEnd)}},
      // Shift forms the table does not take, ended by `$` and by a lower-case letter
      {"\x1b[2$x", {kUnknown, ch('x')}},
      {"\x1b[a", {kUnknown}},
      // Alt is Esc before the key
      {"\x1b\x1b[A", {kEsc, sc(pc::kUp)}},
  });
}

TEST(InputDecoder, LinuxConsole) {
  expect_rows({
      {"\x1b[[A", {sc(pc::kF1)}},
      {"\x1b[[B", {sc(60)}},
      {"\x1b[[C", {sc(61)}},
      {"\x1b[[D", {sc(62)}},
      {"\x1b[[E", {sc(63)}},
      {"\x1b[17~", {sc(64)}},
      {"\x1b[1~", {sc(pc::kHome)}},
      {"\x1b[4~", {sc(pc::kEnd)}},
      {"\x1b[[Z", {kUnknown}},
      {"\x1b[[Aa", {sc(pc::kF1), ch('a')}},
      {"\x1b[[\r", {kUnknown, ch(pc::kEnter)}},
  });
}

TEST(InputDecoder, Vt100) {
  expect_rows({
      {"\x1bOP", {sc(pc::kF1)}},
      {"\x1bOQ", {sc(60)}},
      {"\x1bOR", {sc(61)}},
      {"\x1bOS", {sc(62)}},
      {"\x1bOB", {sc(pc::kDown)}},
      {"\x1bOC", {sc(pc::kRight)}},
      {"\x1bOM", {ch(pc::kEnter)}},
      {"\x1bOp", {kUnknown}},  // keypad 0 in application mode
  });
}

TEST(InputDecoder, PlainCharacters) {
  expect_rows({
      {"aZ ~", {ch('a'), ch('Z'), ch(' '), ch('~')}},
      {"\r\t\x03", {ch(pc::kEnter), ch(pc::kTab), ch(pc::kCtrlC)}},
      {"\x7f", {ch(pc::kBackspace)}},      // the Backspace key sends DEL
      {"\x08", {ch(pc::kCtrlBackspace)}},  // Ctrl-Backspace sends ^H
      {"\xc3\xa9", {ch(0x82)}},            // é
      {"\xc2\xa3", {ch(0x9C)}},            // £
      {"\xe2\x95\x91", {ch(0xBA)}},        // ║
      {"\xe2\x82\xac", {kUnknown}},        // € has no code page 437 form
      {"\xe2\x98\xba", {kUnknown}},        // the glyph of a control code
      {"\xf0\x9f\x82\xa1", {kUnknown}},    // a playing card, outside the BMP
      {"\xc2\x85", {kUnknown}},            // a C1 control
  });
}

TEST(InputDecoder, EscAndAlt) {
  expect_rows({
      {"\x1b", {kEsc}},
      {"\x1bx", {sc(45)}},  // Alt-X
      {"\x1bX", {sc(45)}},
      {"\0337", {sc(126)}},  // Alt-7 (Esc written in octal, which ends after three digits)
      {"\0330", {sc(129)}},
      {"\x1bO", {sc(24)}},  // Alt-O: Esc O and nothing more
      {"\x1bO\r", {sc(24), ch(pc::kEnter)}},
      {"\x1b\x1b", {kEsc, kEsc}},
      {"\x1b\x1bx", {kEsc, sc(45)}},
      {"\x1b\r", {kEsc, ch(pc::kEnter)}},
      {"\x1b-", {kEsc, ch('-')}},
      {"\x1b\xc3\xa9", {kEsc, ch(0x82)}},
  });
}

TEST(InputDecoder, UnknownAndBrokenSequencesGiveOneUnknownKey) {
  const std::string runaway = "\x1b[" + std::string(40, '1');
  std::vector<TerminalInput> runaway_inputs{kUnknown};  // 32 bytes, then what is left is typed
  runaway_inputs.insert(runaway_inputs.end(), 10, ch('1'));
  expect_rows({
      {"\x1b[", {kUnknown}},  // Alt-[
      {"\x1b[99~", {kUnknown}},
      {"\x1b[99~ab", {kUnknown, ch('a'), ch('b')}},
      {"\x1b[?1;2c", {kUnknown}},  // a terminal's report
      {"\x1b[1;5", {kUnknown}},
      {"\x1b[1\r", {kUnknown, ch(pc::kEnter)}},
      {"\x1b[1;5\x1b[A", {kUnknown, sc(pc::kUp)}},
      {"\x1b[1\xc3\xa9", {kUnknown, ch(0x82)}},
      {"\x1bOx", {kUnknown}},
      {"\x1bO5P", {kUnknown}},
      {runaway, runaway_inputs},
      {"\0"s, {kUnknown}},  // Ctrl-Space
      {"a\0b"s, {ch('a'), kUnknown, ch('b')}},
  });
}

TEST(InputDecoder, InvalidUtf8GivesOneUnknownKeyPerByte) {
  expect_rows({
      {"\xe9", {kUnknown}},
      {"\xff", {kUnknown}},
      {"\x80", {kUnknown}},
      {"\xf8", {kUnknown}},
      {"\xc3\x41", {kUnknown, ch('A')}},
      {"\xc0\x80", {kUnknown, kUnknown}},                // overlong NUL
      {"\xe0\x80\xaf", {kUnknown, kUnknown, kUnknown}},  // overlong /
      {"\xed\xa0\x80", {kUnknown, kUnknown, kUnknown}},  // a surrogate
      {"\xf4\x90\x80\x80", std::vector(4, kUnknown)},    // past U+10FFFF
      {"\xe2\x82x", {kUnknown, kUnknown, ch('x')}},      // cut short
      {"\xe2\x82", {kUnknown, kUnknown}},                // cut short by the end
      {"\xc3\x1b[A", {kUnknown, sc(pc::kUp)}},
      {"\xa9\xc3\xa9", {kUnknown, ch(0x82)}},
  });
}

TEST(InputDecoder, CLocaleHighBytesAreUnknownKeys) {
  expect_rows(
      {
          {"\xe9", {kUnknown}},
          {"\xc3\xa9", {kUnknown, kUnknown}},
          {"a\x80z\xff", {ch('a'), kUnknown, ch('z'), kUnknown}},
          {"\r\x7f\x1bq", {ch(pc::kEnter), ch(pc::kBackspace), sc(16)}},
      },
      false);
}

TEST(InputDecoder, MouseReports) {
  expect_rows({
      {"\x1b[<0;1;1M", {mouse(Button::left, true, false, 0, 0)}},
      {"\x1b[<0;10;5m", {mouse(Button::left, false, false, 4, 9)}},
      {"\x1b[<1;3;4M", {mouse(Button::middle, true, false, 3, 2)}},
      {"\x1b[<2;3;4M", {mouse(Button::right, true, false, 3, 2)}},
      {"\x1b[<64;5;6M", {mouse(Button::wheel_up, true, false, 5, 4)}},
      {"\x1b[<65;5;6M", {mouse(Button::wheel_down, true, false, 5, 4)}},
      {"\x1b[<32;7;8M", {mouse(Button::left, true, true, 7, 6)}},   // a drag
      {"\x1b[<35;7;8M", {mouse(Button::other, true, true, 7, 6)}},  // a move, no button
      {"\x1b[<16;2;2M", {mouse(Button::left, true, false, 1, 1)}},  // Ctrl held
      {"\x1b[<0;300;2M", {mouse(Button::left, true, false, 1, 299)}},
      {"\x1b[<0;1;1Mx", {mouse(Button::left, true, false, 0, 0), ch('x')}},
      // the X10 form: the button and the coordinates as bytes plus 32
      {"\x1b[M !!", {mouse(Button::left, true, false, 0, 0)}},
      {"\x1b[M#+*", {mouse(Button::other, false, false, 9, 10)}},  // a release
      {"\x1b[M`\xff!", {mouse(Button::wheel_up, true, false, 0, 222)}},
      {"\x1b[M \x1b\x1b", {kUnknown}},
      // garbage inside a report
      {"\x1b[<0;;5M", {kUnknown}},
      {"\x1b[<0;0;5M", {kUnknown}},
      {"\x1b[<0;1;2;3M", {kUnknown}},
      {"\x1b[<0;1;2", {kUnknown}},
      {"\x1b[<0;1234567890;1M", {kUnknown}},
      {"\x1b[<0;1;1x", {kUnknown}},
      {"\x1b[<0;1\ra", {kUnknown, ch(pc::kEnter), ch('a')}},
  });
}

// What a reader sees while it waits out the Esc delay, and once it has run out.
TEST(InputDecoder, HeldBytesWaitForMoreOrTheDelay) {
  struct Case {
    std::string bytes;
    std::vector<TerminalInput> before, after;
  };
  const Case cases[] = {
      {"\x1b", {}, {kEsc}},
      {"a\x1b", {ch('a')}, {kEsc}},
      {"\x1b[", {}, {kUnknown}},
      {"\x1bO", {}, {sc(24)}},
      {"\x1b[1;5", {}, {kUnknown}},
      {"\x1b[<0;1", {}, {kUnknown}},
      {"\x1b[M!", {}, {kUnknown}},
      {"\x1b[[", {}, {kUnknown}},
      {"\xe2\x82", {}, {kUnknown, kUnknown}},
      {"\xf0\x9f\x82", {}, {kUnknown, kUnknown, kUnknown}},
  };
  for (const Case& c : cases) {
    InputDecoder decoder(true);
    decoder.feed(c.bytes);
    EXPECT_EQ(drain(decoder), c.before) << shown(c.bytes);
    EXPECT_TRUE(decoder.waiting()) << shown(c.bytes);
    decoder.expire();
    EXPECT_FALSE(decoder.waiting()) << shown(c.bytes);
    EXPECT_EQ(drain(decoder), c.after) << shown(c.bytes);
    // What comes after the delay is a keystroke of its own.
    decoder.feed("A");
    EXPECT_EQ(drain(decoder), std::vector{ch('A')}) << shown(c.bytes);
  }
}

TEST(InputDecoder, WhatCompletesWithinTheDelayIsOneKey) {
  InputDecoder decoder(true);
  decoder.feed("\x1b");
  decoder.feed("x");
  decoder.feed("\x1b[1;");
  decoder.feed("5A\xe2");
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("\x95\x91");
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(drain(decoder), (std::vector{sc(45), sc(pc::kCtrlUp), ch(0xBA)}));
  decoder.expire();  // nothing held: nothing to decide
  EXPECT_EQ(decoder.next(), std::nullopt);
}

TerminalInput cursor_at(int row, int col) {
  return TerminalInput{PcKey{0, pc::kUnknown}, std::nullopt, CursorReport{row, col}};
}

// The terminal's answer to where its cursor stands is no key; on the first row it is not told
// from the xterm forms of F3 with a modifier, which stay keys.
TEST(InputDecoder, CursorReportsAreNoKeys) {
  expect_rows({
      {"\x1b[2;3R", {cursor_at(1, 2)}},
      {"\x1b[25;80R", {cursor_at(24, 79)}},
      {"\x1b[B\x1b[2;2R\r", {sc(pc::kDown), cursor_at(1, 1), ch(pc::kEnter)}},
      {"\x1b[1;3R", {sc(106)}},  // Alt-F3
      {"\x1b[2R", {kUnknown}},
      {"\x1b[2;0R", {kUnknown}},
      {"\x1b[2;3", {kUnknown}},  // cut short
  });
  InputDecoder decoder(true);
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.holds_report_start());  // a lone Esc is the Esc key after the usual delay
  for (const char* piece : {"[", "2", ";", "3"}) {
    decoder.feed(piece);
    EXPECT_TRUE(decoder.holds_report_start()) << piece;
  }
  decoder.feed("R");
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(drain(decoder), std::vector{cursor_at(1, 2)});
  decoder.feed("\x1b[2~");
  decoder.feed("\x1bO");
  EXPECT_FALSE(decoder.holds_report_start());
}

// A terminal type's own key strings, from its terminfo entry, as the real terminal folds them.
std::vector<KeySequence> own_keys_of(const char* type, bool x10_mouse) {
  const std::optional<TerminalCaps> caps = read_terminfo(type);
  EXPECT_TRUE(caps) << "no terminfo description of " << type;
  return caps ? own_key_sequences(caps->keys, x10_mouse) : std::vector<KeySequence>{};
}

// Each type's own strings for F1, the arrows and the rest, where they differ from xterm's; the
// built-in sequences still decode beside them.
TEST(InputDecoder, TerminalTypesOwnKeyStrings) {
  struct Type {
    const char* name;
    bool x10_mouse;  // whether the terminal reports the mouse with `ESC [ M`
    std::vector<Row> rows;
  };
  const Type types[] = {
      {"sun",
       false,
       {
           {"\x1b[224z", {sc(pc::kF1)}},
           {"\x1b[233z", {sc(pc::kF10)}},
           {"\x1b[235z", {sc(pc::kF12)}},
           {"\x1b[A\x1b[B\x1b[C\x1b[D",
            {sc(pc::kUp), sc(pc::kDown), sc(pc::kRight), sc(pc::kLeft)}},
           {"\x1b[214z\x1b[220z", {sc(pc::kHome), sc(pc::kEnd)}},
           {"\x1b[216z\x1b[222z\x1b[247z", {sc(pc::kPgUp), sc(pc::kPgDn), sc(pc::kIns)}},
           // kdch1 is DEL, a single byte: it stays the Backspace key it is elsewhere
           {"\x7f", {ch(pc::kBackspace)}},
           {"\x1b[225zq", {sc(pc::kF1 + 1), ch('q')}},
           {"\x1b[224", {kUnknown}},  // cut short
           {"\x1bOP\x1b[2~", {sc(pc::kF1), sc(pc::kIns)}},
       }},
      {"cons25",
       false,
       {
           {"\x1b[M", {sc(pc::kF1)}},  // also xterm's mouse prefix, but cons25 reports no mouse
           {"\x1b[M !!", {sc(pc::kF1), ch(' '), ch('!'), ch('!')}},
           {"\x1b[N\x1b[V\x1b[X", {sc(pc::kF1 + 1), sc(pc::kF10), sc(pc::kF12)}},
           {"\x1b[A\x1b[D", {sc(pc::kUp), sc(pc::kLeft)}},
           {"\x1b[H\x1b[F\x1b[I\x1b[G",
            {sc(pc::kHome), sc(pc::kEnd), sc(pc::kPgUp), sc(pc::kPgDn)}},
           {"\x1b[L\x1b[Z", {sc(pc::kIns), sc(pc::kShiftTab)}},
       }},
      {"vt52",
       false,
       {
           {"\x1bP", {sc(pc::kF1)}},  // Alt-P elsewhere
           {"\x1bQ", {sc(pc::kF1 + 1)}},
           {"\x1b"
            "A\x1b"
            "B\x1b"
            "C\x1b"
            "D",
            {sc(pc::kUp), sc(pc::kDown), sc(pc::kRight), sc(pc::kLeft)}},
           {"\x1bx", {sc(45)}},  // Alt-X, which vt52 gives no key
           {"\x1b", {kEsc}},
           {"\x1b\x1b"
            "A",
            {kEsc, sc(pc::kUp)}},
       }},
      {"linux",
       true,
       {
           {"\x1b[[A\x1b[[E", {sc(pc::kF1), sc(63)}},
           {"\x1b[A\x1b[1~\x1b[4~", {sc(pc::kUp), sc(pc::kHome), sc(pc::kEnd)}},
           {"\x1b\t", {sc(pc::kShiftTab)}},
           {"\x1b[M !!", {mouse(Button::left, true, false, 0, 0)}},
       }},
      {"screen",
       true,
       {
           {"\x1bOP\x1b[21~", {sc(pc::kF1), sc(pc::kF10)}},
           {"\x1bOA\x1bOD\x1b[A", {sc(pc::kUp), sc(pc::kLeft), sc(pc::kUp)}},
           {"\x1b[1~\x1b[4~\x1b[Z", {sc(pc::kHome), sc(pc::kEnd), sc(pc::kShiftTab)}},
       }},
  };
  for (const Type& type : types) {
    SCOPED_TRACE(type.name);
    expect_rows(type.rows, true, own_keys_of(type.name, type.x10_mouse), type.x10_mouse);
    expect_rows(type.rows, false, own_keys_of(type.name, type.x10_mouse), type.x10_mouse);
  }
}

TEST(InputDecoder, OwnKeyStringsThatClashAreLeftOut) {
  const std::vector<KeySequence> strings = {
      {"\x1b[M", sc(pc::kF1).key},       // the mouse prefix
      {"\x1b[<", sc(pc::kF1 + 1).key},   // the SGR mouse prefix
      {"\r", ch(pc::kEnter).key},        // kent as Enter's own byte
      {"\x7f", sc(pc::kDel).key},        // kdch1 as DEL
      {"\x1b", sc(pc::kF1 + 2).key},     // Esc alone
      {"\x01@\r", sc(pc::kF1 + 3).key},  // not an escape sequence
      {"\x1bOq", sc(pc::kF1 + 4).key},
      {"\x1bOq", sc(pc::kHome).key},  // the same string again: the first keeps it
      {"\x1b" + std::string(40, 'x'), sc(pc::kEnd).key},  // longer than any sequence
  };
  const std::vector<KeySequence> with_mouse = own_key_sequences(strings, true);
  ASSERT_EQ(with_mouse.size(), 1u);
  EXPECT_EQ(with_mouse[0].bytes, "\x1bOq");
  EXPECT_EQ(with_mouse[0].key, sc(pc::kF1 + 4).key);
  const std::vector<KeySequence> without = own_key_sequences(strings, false);
  ASSERT_EQ(without.size(), 2u);
  EXPECT_EQ(without[0].bytes, "\x1b[M");
  // What is left out keeps its meaning.
  expect_rows(
      {{"\r\x7f\x01@\r", {ch(pc::kEnter), ch(pc::kBackspace), ch(1), ch('@'), ch(pc::kEnter)}},
       {"\x1bOq\x1b[<0;1;1M", {sc(pc::kF1 + 4), mouse(Button::left, true, false, 0, 0)}}},
      true, with_mouse, true);
}

// A string of the terminal's that is a prefix of another is decided by what follows, or by the
// delay when nothing does.
TEST(InputDecoder, OwnKeyStringsWaitForTheLongestMatch) {
  const std::vector<KeySequence> own = {{"\x1bP", sc(pc::kF1).key}, {"\x1bPx", sc(pc::kF12).key}};
  expect_rows(
      {{"\x1bP", {sc(pc::kF1)}}, {"\x1bPx", {sc(pc::kF12)}}, {"\x1bPy", {sc(pc::kF1), ch('y')}}},
      true, own, true);
}

const TerminalInput kPasted = sc(pc::kPaste);

// Inputs and, for each paste among them, its characters, from bytes fed in pieces cut at `cuts`.
struct Decoded {
  std::vector<TerminalInput> inputs;
  std::vector<std::string> pastes;
  bool operator==(const Decoded&) const = default;
};
Decoded decode_pieces(const std::string& bytes, bool utf8, const std::vector<std::size_t>& cuts) {
  InputDecoder decoder(utf8);
  Decoded out;
  std::size_t from = 0;
  auto take = [&] {
    for (const TerminalInput& input : drain(decoder)) {
      out.inputs.push_back(input);
      if (input == kPasted) out.pastes.push_back(decoder.take_paste());
    }
  };
  for (std::size_t cut : cuts) {
    decoder.feed(bytes.substr(from, cut - from));
    take();
    from = cut;
  }
  decoder.feed(bytes.substr(from));
  take();
  decoder.expire();
  take();
  EXPECT_FALSE(decoder.waiting());
  EXPECT_FALSE(decoder.pasting());
  return out;
}

void PrintTo(const Decoded& d, std::ostream* out) {
  for (const TerminalInput& input : d.inputs) PrintTo(input, out);
  for (const std::string& p : d.pastes) *out << " paste '" << p << "'";
}

TEST(InputDecoder, ABracketedPasteIsOneInputWithItsTextAsTypedKeysWouldGiveIt) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
    Decoded want;
  };
  const std::string start = "\x1b[200~", end = "\x1b[201~";
  const std::vector<Case> cases = {
      {"line breaks, each Enter", start + "\r\r\n\n" + end, true, {{kPasted}, {"\r\r\r"}}},
      {"text between keys",
       "a" + start + "Deal 5\r" + end + "b",
       true,
       {{ch('a'), kPasted, ch('b')}, {"Deal 5\r"}}},
      {"UTF-8 as code page 437, in UTF-8",
       start + "\xc3\xa9t\xc3\xa9" + end,
       true,
       {{kPasted}, {"\x82t\x82"}}},
      {"each byte a character, in the C locale",
       start + "ab\x7f" + end,
       false,
       {{kPasted}, {"ab"}}},
      {"no key from inside a paste: arrows, Alt-x, Ctrl-C, mouse, a start marker",
       start + "\x1b[A\x1bx\x03\x1b[<0;5;5M\x1b[200~y" + end,
       true,
       {{kPasted}, {"y"}}},
      {"an empty paste", start + end, true, {{kPasted}, {""}}},
      {"two pastes", start + "1" + end + start + "2" + end, true, {{kPasted, kPasted}, {"1", "2"}}},
      {"a lost end marker: the paste ends when the delay runs out",
       start + "abc",
       true,
       {{kPasted}, {"abc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_pieces(c.bytes, c.utf8, {}), c.want);
    // However the bytes are split between reads.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(decode_pieces(c.bytes, c.utf8, {cut}), c.want);
    }
  }
}

TEST(InputDecoder, APasteIsOpenUntilItsEndMarkerAndKeepsABoundedText) {
  InputDecoder decoder(true);
  decoder.feed("\x1b[200~");
  decoder.feed(std::string(3 * InputDecoder::kPasteKept, 'x') + "\x1b[20");
  EXPECT_TRUE(decoder.pasting());
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.feed("1~\r");
  EXPECT_FALSE(decoder.pasting());
  EXPECT_EQ(drain(decoder), (std::vector<TerminalInput>{kPasted, ch(pc::kEnter)}));
  EXPECT_EQ(decoder.take_paste(), std::string(InputDecoder::kPasteKept, 'x'));
}

}  // namespace
}  // namespace tavorn
