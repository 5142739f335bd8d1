// The help text and the symbol legend as shipped: they fit the viewer, and the legend shows the
// very bytes the table draws.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavorn {
namespace {

std::string shipped(const char* name) {
  std::ifstream in(std::string(TAVORN_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text's lines as they are laid out: tabs to the next multiple of eight columns.
std::vector<int> line_widths(const std::string& text) {
  std::vector<int> widths;
  int col = 0;
  for (char c : text) {
    if (c == '\n') {
      widths.push_back(col);
      col = 0;
    } else {
      col = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
    }
  }
  return widths;
}

TEST(ViewerTexts, FitTheViewerWithoutWrapping) {
  for (const char* name : {"TAVORN.HLP", "TAVORN.SMB"}) {
    SCOPED_TRACE(name);
    const std::string text = shipped(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);  // LF line ends only
    const std::vector<int> widths = line_widths(text);
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_LE(widths[i], 38) << "line " << i + 1;
  }
}

TEST(ViewerTexts, TheHelpIsPlainTextCoveringTheGameAndItsKeys) {
  const std::string help = shipped("TAVORN.HLP");
  for (char c : help)
    EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << static_cast<int>(static_cast<uint8_t>(c));
  for (const char* topic :
       {"soda",       "hock",    "winning card", "losing card",  "split",       "cue sheet",
        "Copper",     "Halve",   "Barred",       "Collect",      "parley",      "Three parleys",
        "fourth win", "$2",      "$100",         "five players", "Leave Table", "Betting Unit",
        "Deal",       "Symbols", "Bet Grid",     "Bet Amts",     "Winnings",    "F1",
        "Esc",        "Enter",   "Home",         "End",          "PgUp",        "PgDn",
        "Left, Right"})
    EXPECT_NE(help.find(topic), std::string::npos) << topic;
}

TEST(ViewerTexts, TheLegendShowsEverySymbolTheTableDraws) {
  const std::string legend = shipped("TAVORN.SMB");
  const std::vector<std::string> symbols = {// The bet grid's twelve cases.
                                            "\x01"
                                            "1",
                                            "\x02"
                                            "1",
                                            "\x1E\xF1", "\x1F\xF1", "\x1E ", "\x1E\xAB", "\x1F ",
                                            "\x1F\xAB", "\xF0 ", "\x07 ", "$ ", "(two blanks)",
                                            // Parley marks.
                                            "\x1E"
                                            "1",
                                            "\x1E"
                                            "2",
                                            "\x1E"
                                            "3",
                                            // Cue marks and the spade sign after each rank.
                                            "\x07", "|", "O", "X", "\xC4", "A\x06", "T\x06",
                                            "K\x06",
                                            // The cue sheet's lines.
                                            "Soda:", "Winner:", "Loser:", "Split:", "Hock:"};
  for (const std::string& s : symbols)
    EXPECT_NE(legend.find(s), std::string::npos) << testing::PrintToString(s);
}

}  // namespace
}  // namespace tavorn
