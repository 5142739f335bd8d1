/*
 * Checks expand_param_string in two ways: against what tiparm returns at run time, and against
 * bytes written out by hand. For the first, the strings of the installed terminfo entries are
 * gathered by loading each entry in turn, those that would make tiparm follow a number as a
 * pointer are set aside, and the rest, with a list of made-up ones, are expanded by both sides for
 * several parameter pairs. The second needs no terminfo entry and also covers a string the library
 * cannot be given. Variables A-Z outlive an expansion, so the order of calls matters wherever a
 * string stores one.
 */
#include "terminal/param_string.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tavorn {
namespace {

// The backslash is escaped too (as \134) and each code has three digits, so two different byte
// strings never give the same text. The loop variable is unsigned: as a negative char, 0200 would
// print as a long sign-extended number.
std::string escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\%03o", c);
      out += code;
    }
  }
  return out;
}

// The library's own expansion: tiparm reads as many parameters as the string names, as longs.
std::string library_expansion(const std::string& cap, int p1, int p2) {
  const char* s =
      tiparm(cap.c_str(), static_cast<long>(p1), static_cast<long>(p2), 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  // A null result, tiparm's failure, counts as no bytes. The bytes are copied here because they
  // lie in the library's own buffer, which the next call may overwrite.
  return s == nullptr ? std::string() : s;
}

// Strings that may print a parameter with %s or measure one with %l: tiparm takes that parameter
// for a pointer to a string, which a number is not. Told apart loosely, leaving out a few more.
bool takes_a_string(const std::string& cap) {
  // The second pattern allows flags, width and precision between % and the letter, so %5s and
  // %:-4s match as %s does. It also matches the end of a literal %%s, which costs a string left
  // out but no crash.
  static const std::regex parameter("%p[1-9]"), string_use("%[:#. 0-9-]*[sl]");
  return std::regex_search(cap, parameter) && std::regex_search(cap, string_use);
}

struct Origin {
  std::string entry, name;
};

// Every string with parameters in the terminfo entries installed, once each, with the first
// entry and capability it was found in.
std::map<std::string, Origin> installed_strings(int* entries) {
  // A set, so that a name found in two directories is loaded once; its sorted order also decides
  // which entry counts as the first for a string.
  std::set<std::string> names;
  for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    // A directory that does not exist sets the error instead of throwing, and the loop is passed
    // over.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      // Entries sit in directories named for their first letter (or its code in hex).
      if (it->is_regular_file() && it.depth() == 1) names.insert(it->path().filename());
    }
  }
  std::map<std::string, Origin> strings;
  *entries = 0;
  for (const std::string& name : names) {
    int status = 0;
    // With a status pointer given, a failed load returns here; with a null one the library would
    // print a message and end the process.
    if (setupterm(name.c_str(), -1, &status) != OK) continue;
    ++*entries;
    const TERMTYPE& type = cur_term->type;
    for (int i = 0; i < type.num_Strings; ++i) {
      const char* s = type.Strings[i];
      // Null is an absent string and -1 a cancelled one; both must be ruled out before strchr
      // reads through the pointer.
      if (s == nullptr || s == reinterpret_cast<char*>(-1) || std::strchr(s, '%') == nullptr) {
        continue;
      }
      // The names of extended capabilities lie in one array: booleans, then numbers, then strings.
      // With 2 booleans and 1 number, the string at STRCOUNT is named by ext_Names[3].
      const char* cap_name =
          i < STRCOUNT ? strnames[i]
                       : type.ext_Names[type.ext_Booleans + type.ext_Numbers + (i - STRCOUNT)];
      // emplace leaves a string already in the map alone, so its first origin stays. Key and names
      // are copies, which del_curterm below cannot free.
      strings.emplace(s, Origin{name, cap_name});
    }
    del_curterm(cur_term);
  }
  return strings;
}

// Zeros take the false branches, and 0 makes %p1%{256}%+%c send a zero low byte. -1 tries signs,
// and 1000 is wider than a byte.
constexpr std::pair<int, int> kParameterPairs[] = {{0, 0},  {1, 1},     {0, 79}, {24, 0},
                                                   {7, 15}, {255, 255}, {-1, 3}, {1000, 2}};

// Made-up strings for the corners of the language, expanded by both as well.
const char* const kCornerStrings[] = {
    "%d%d%d",
    "%i%d;%d",
    "\x1b[%i%d;%dR",
    "%{7}%i%d%d%d",
    "%+%c%c",
    "%t%d|",
    "%ga%d%d",
    "%PA%d%d",
    "%p0%d%d",
    "%pa%d",
    "%c%i%d%d",
    "%{9}%i%d%d",
    "%p1%p2%i%d%d",
    "%i%i%p1%d%p2%d",
    "%p1%{0}%/%d",
    "%p2%{0}%m%d",
    "%p1%{-1}%d",
    "%{12%d",
    "%'a%d",
    "%p1%5.3d|",
    "%p1%:-5d|",
    "%p1%-5d|",
    "%p1%+d|",
    "%p1%:+5d|",
    "%p1%# 5x|",
    "%p1%#o|",
    "%p1%5 d|",
    "%p1%5.2.3d|",
    "%p1%10001d|",
    "%p1%05X|",
    "%{5}%5s|",
    "%{5}%l%d",
    "%p1%5c|",
    "%p1%{256}%+%cAB",
    "%{0}%c|",
    "%p1%p2%<%d%p1%p2%>%d%p1%p2%=%d",
    "%p1%p2%A%d%p1%p2%O%d%p1%!%d%p1%~%d",
    "%p1%p2%&%d%p1%p2%|%d%p1%p2%^%d",
    "%?%p1%tA%?%p2%tB%eC%;%eD%;|",
    "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p2%tother%enone%;|",
    "%?%p1%t%%e%e%d|",
    "a%",
    "a%p",

    "a%{12",
    "%q%u%[x",
    "%d%d%s%{3}%{4}%d%d",
    "%d%d%s%s%d%{3}%d",
    "%d%d%l%{3}%d",
    "%?%p1%tA%;%;%d|",
    "%e%d|",
    "%P%d",
    "%g1%d",
};

TEST(ParamString, EveryInstalledStringExpandsAsTheLibraryDoes) {
  int entries = 0;
  const std::map<std::string, Origin> strings = installed_strings(&entries);
  // Without entries the made-up strings alone would pass, and the test would look as if it had
  // compared the installed ones.
  ASSERT_GT(entries, 0) << "no terminfo entries found";
  ASSERT_FALSE(strings.empty());
  std::vector<std::pair<std::string, std::string>> cases;  // the string, where it comes from
  int string_parameters = 0;
  for (const auto& [cap, origin] : strings) {
    if (takes_a_string(cap)) {
      ++string_parameters;
      continue;
    }
    cases.emplace_back(cap, origin.entry + ":" + origin.name);
  }
  // These skip takes_a_string: none of them has both a %p1-%p9 and a %s or %l.
  for (const char* cap : kCornerStrings) cases.emplace_back(cap, "made up");

  int compared = 0;
  std::string differences;
  int different = 0;
  for (const auto& [cap, origin] : cases) {
    for (const auto& [p1, p2] : kParameterPairs) {
      ++compared;
      // Both sides expand each case with the same values in the same order, so a store such as %PA
      // leaves the library's variables and ours in step for the cases after it.
      const std::string want = library_expansion(cap, p1, p2);
      const std::string got = expand_param_string(cap, p1, p2);
      if (got == want) continue;
      ++different;
      // Differences are gathered and reported in one failure at the end, so one bad string does
      // not hide the others.
      differences += origin + " \"" + escaped(cap) + "\" (" + std::to_string(p1) + "," +
                     std::to_string(p2) + "): library \"" + escaped(want) + "\", ours \"" +
                     escaped(got) + "\"\n";
    }
  }
  EXPECT_EQ(different, 0) << different << " of " << compared << " expansions differ (" << entries
                          << " entries, " << strings.size() << " strings, " << string_parameters
                          << " with string parameters left out):\n"
                          << differences;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. `cap` and `bytes` end at their first NUL.
struct Case {
  const char* name;
  const char* cap;
  int p1, p2;
  const char* bytes;
};

class ParamStringCases : public testing::TestWithParam<Case> {};

TEST_P(ParamStringCases, Expands) {
  const Case& c = GetParam();
  EXPECT_EQ(escaped(expand_param_string(c.cap, c.p1, c.p2)), escaped(c.bytes));
}

// FullStackLosesPushes pushes 1 to 21: the 21st is lost, and the pops give 20 and 19. In
// MinusWithoutAColonSubtracts, %- leaves 9-2=7, "5d" is plain text, and %d prints 7. In
// StringPoppedFromAnEmptyStackLosesTheNextPush, %s goes one below empty, the push of 3 is lost, 4
// is kept, and %d%d print 4 and 0; after the bar, two of the three %s go below empty, so one push
// is not enough and %d gives 0.
const Case kCases[] = {
    {"CursorAddressCountsFromOne", "\x1b[%i%p1%d;%p2%dH", 3, 9, "\x1b[4;10H"},
    {"IncrementsOnlyOnce", "%i%i%p1%d;%p2%d", 0, 0, "1;1"},
    {"NestedConditionals", "%?%p1%tA%?%p2%tB%eC%;%eD%;", 1, 0, "AC"},
    {"ElseIfChain", "\x1b[3%?%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%d%;m", 4, 0, "\x1b[31m"},
    {"ElseIfChainFallsThrough", "\x1b[3%?%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%d%;m", 5, 0, "\x1b[35m"},
    {"CharacterOfZeroIsSent200", "%p1%c%p2%c", 0, 65, "\200A"},
    {"CharacterWithZeroLowByteEndsTheBytes", "a%p1%cb", 256, 0, "a"},
    {"CharacterOffset", "\x1bY%p1%' '%+%c%p2%' '%+%c", 2, 3, "\x1bY\"#"},
    {"StringOfANumberIsEmpty", "[%p1%s][%{5}%3s][%p1%l%d]", 7, 0, "[][   ][0]"},
    {"WidthAndPrecision", "%p1%5.3d|%p1%:-4d|%p2%02x|%p2%#o|%p1% d", 7, 10, "  007|7   |0a|012| 7"},
    {"MinusWithoutAColonSubtracts", "%p1%p2%-5d%d", 9, 2, "5d7"},
    {"PlusIsAlwaysTheAddition", "%p1%p2%:+d%d", 9, 2, "d11"},
    {"BadFormsAreDropped", "%p1%5.2.3d|%p1%10001d", 7, 0, "7|7"},
    {"FlagAfterWidthPrintsTheForm", "%p1%5 d", 7, 0, "%5 d"},
    {"StackUnderflowGivesZero", "%p1%d%d%+%d", 7, 0, "700"},
    {"FullStackLosesPushes",
     "%{1}%{2}%{3}%{4}%{5}%{6}%{7}%{8}%{9}%{10}%{11}%{12}%{13}%{14}%{15}%{16}%{17}%{18}%{19}%{20}"
     "%{21}%d%d",
     0, 0, "2019"},
    {"StringPoppedFromAnEmptyStackLosesTheNextPush", "%p1%d%s%{3}%{4}%d%d|%{5}%s%s%s%{6}%d", 7, 0,
     "740|0"},
    {"DivisionAndModuloByZero", "%p1%{0}%/%d,%p1%{0}%m%d", 7, 0, "0,0"},
    {"Arithmetic", "%p1%p2%*%{3}%-%d,%p1%p2%/%d,%p1%p2%m%d,%p1%~%d", 7, 2, "11,3,1,-8"},
    {"Logic", "%p1%p2%>%d%p1%p2%<%d%p1%p2%=%d%p1%!%d%p1%{0}%A%d%p1%{0}%O%d", 7, 2, "100001"},
    {"BraceTakesDigitsOnly", "%{-1}%d", 0, 0, "1}0"},
    {"UnknownEscapesAreSkipped", "a%qb%", 0, 0, "ab"},
    // The library itself reads past the end of this one: ours only.
    {"StringEndsInAQuote", "a%'", 0, 0, "a"},
    {"DynamicVariablesStartAtZero", "%ga%d%p1%Pa%ga%ga%+%d", 4, 0, "08"},
    {"TermcapStringTakesItsParametersOffTheStack", "\x1b[%d;%dH", 3, 9, "\x1b[3;9H"},
    {"TermcapIncrementSwapsTheStack", "\x1b[%i%d;%dR", 3, 9, "\x1b[10;4R"},
    {"TermcapTakesOnlyWhatItPopsFirst", "%{5}%d%d", 3, 9, "53"},
    {"TermcapTakesOnlyWhatItCountsAsPops", "%t%d|", 3, 9, "0|"},
};

INSTANTIATE_TEST_SUITE_P(Tricky, ParamStringCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The calls depend on their order: the first stores 42 in Q, the second reads it in a new
// expansion while q is zero, and the third stores 0, so that Q is left at zero for whatever runs
// next.
TEST(ParamString, StaticVariablesLastFromOneExpansionToTheNext) {
  EXPECT_EQ(expand_param_string("%p1%PQ%gQ%d", 42), "42");
  EXPECT_EQ(expand_param_string("%gQ%d,%gq%d", 0), "42,0");
  EXPECT_EQ(expand_param_string("%p1%PQ", 0), "");
  EXPECT_EQ(expand_param_string("%gQ%d", 0), "0");
}

TEST(ParamString, AllNineParameters) {
  // Pushed as 9, 1, 5 and popped from the top, hence 5, 1, 9.
  EXPECT_EQ(expand_param_string("%p9%p1%p5%d%d%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}), "519");
}

}  // namespace
}  // namespace tavorn
