#include "terminal/cell_style.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/terminal_caps.h"

namespace tavorn {
namespace {

// What the terminal is sent to show a PC attribute, coming from another attribute (0: from
// attributes not known, as at the first frame).
struct StyleCase {
  const char* type;
  bool no_color;
  int from;
  int to;
  const char* bytes;
};

TEST(CellStyle, WhatATerminalIsSentForEachAttributeInEachColourMode) {
  const StyleCase cases[] = {
      // 256 colours: bright white is colour 15, foreground and background in one sequence, and
      // a change of foreground alone sends the foreground alone.
      {"xterm-256color", false, 0, 15, "\x1b(B\x1b[0;97;40m"},
      {"xterm-256color", false, 15, 112, "\x1b[30;47m"},
      {"xterm-256color", false, 112, 0x1E, "\x1b[93;44m"},
      {"xterm-256color", false, 15, 7, "\x1b[37m"},
      {"xterm-256color", false, 7, 7, ""},
      // Eight colours (the Linux console): bright is bold, turned off by itself.
      {"linux", false, 0, 15, "\x1b[0;1;37;40m\x0f"},
      {"linux", false, 15, 112, "\x1b[22;30;47m"},
      {"linux", false, 112, 15, "\x1b[1;37;40m"},
      {"linux", false, 15, 7, "\x1b[22m"},
      // No colours: bold and reverse video; turning either off resets.
      {"xterm-mono", false, 0, 112, "\x1b[0;7m"},
      {"xterm-mono", false, 112, 15, "\x1b[0;1m"},
      {"xterm-mono", false, 15, 7, "\x1b[m"},
      {"vt100", false, 0, 112, "\x1b[0;7m\x0f"},
      // NO_COLOR on a colour terminal: no colour, and the terminal's own ways to turn off.
      {"xterm-256color", true, 15, 112, "\x1b[22;7m"},
      {"xterm-256color", true, 112, 7, "\x1b[27m"},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.no_color ? " NO_COLOR" : "") + " " +
                 std::to_string(c.from) + " -> " + std::to_string(c.to));
    const std::optional<TerminalCaps> caps = read_terminfo(c.type);
    ASSERT_TRUE(caps) << "no terminfo description";
    const ColourMode mode = colour_mode(*caps, c.no_color);
    const StyleSetter setter(*caps);
    std::optional<CellStyle> from;
    if (c.from != 0) from = cell_style(static_cast<std::uint8_t>(c.from), mode);
    std::string out;
    setter.change(out, from, cell_style(static_cast<std::uint8_t>(c.to), mode));
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(CellStyle, TheColourModeFollowsTheTerminalAndNoColor) {
  struct Case {
    const char* type;
    bool no_color;
    ColourMode mode;
  };
  const Case cases[] = {{"xterm-256color", false, ColourMode::sixteen},
                        {"linux", false, ColourMode::eight},
                        {"xterm-mono", false, ColourMode::none},
                        {"vt100", false, ColourMode::none},
                        {"xterm-256color", true, ColourMode::none}};
  for (const Case& c : cases) {
    const std::optional<TerminalCaps> caps = read_terminfo(c.type);
    ASSERT_TRUE(caps) << c.type;
    EXPECT_EQ(colour_mode(*caps, c.no_color), c.mode) << c.type;
  }
}

TerminalCaps made_up(const char* setaf, const char* setab, int colours) {
  TerminalCaps caps;
  caps.sgr0 = "\x1b[m";
  caps.bold = "\x1b[1m";
  caps.rev = "\x1b[7m";
  caps.setaf = setaf;
  caps.setab = setab;
  caps.colours = colours;
  return caps;
}

TEST(CellStyle, SixteenColoursDrawBrightAsColours8To15) {
  const TerminalCaps caps = made_up("\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm",
                                    "\x1b[%?%p1%{8}%<%t%p1%'('%+%e%p1%{92}%+%;%dm", 16);
  ASSERT_EQ(colour_mode(caps, false), ColourMode::sixteen);
  const StyleSetter setter(caps);
  std::string out;
  setter.change(out, std::nullopt, cell_style(0x1E, ColourMode::sixteen));
  EXPECT_EQ(out, "\x1b[0;93;44m");
}

TEST(CellStyle, ColourStringsNotInTheAnsiFormAreSentOneAfterAnother) {
  const TerminalCaps caps = made_up("\x1b|%p1%dF", "\x1b|%p1%dB", 8);
  const StyleSetter setter(caps);
  std::string out;
  setter.change(out, cell_style(7, ColourMode::eight), cell_style(112, ColourMode::eight));
  EXPECT_EQ(out, "\x1b|0F\x1b|7B");
  // Bold cannot be turned off by itself there: a reset, then what is set.
  out.clear();
  setter.change(out, cell_style(15, ColourMode::eight), cell_style(7, ColourMode::eight));
  EXPECT_EQ(out, "\x1b[m\x1b|7F\x1b|0B");
}

TEST(CellStyle, TheBlinkBitIsNotDrawn) {
  EXPECT_EQ(cell_style(0xF0, ColourMode::sixteen), cell_style(0x70, ColourMode::sixteen));
  EXPECT_EQ(cell_style(0x8F, ColourMode::none), cell_style(0x0F, ColourMode::none));
}

}  // namespace
}  // namespace tavorn
