// The keys and options are told in three places: the usage (--help), the manual page and the
// README. All three name the same ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace tavorn {
namespace {

struct Named {
  std::set<std::string> keys, options;
};

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(TAVORN_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys or the options a list names: "Up, Down", "1 to 5, d", "A 2-9 T", "-h, --help",
// "--seed N" (an option's value is no option, and --seed=N is --seed).
void add_each(std::set<std::string>& to, std::string list, bool options) {
  std::replace(list.begin(), list.end(), ',', ' ');
  std::stringstream in(list);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options) {
      if (word.front() == '-') to.insert(word.substr(0, word.find('=')));
      continue;
    }
    char first = 0, last = 0;
    if (word.size() == 1 && i + 2 < words.size() && words[i + 1] == "to" &&
        words[i + 2].size() == 1) {
      first = word[0];
      last = words[i + 2][0];
      i += 2;
    } else if (word.size() == 3 && word[1] == '-') {
      first = word[0];
      last = word[2];
    } else {
      to.insert(word);
    }
    for (char key = first; first != 0 && key <= last; ++key) to.insert(std::string(1, key));
  }
}

// The usage lists each key or option at the start of a line, two blanks in, before its text,
// which starts in the column the lines that go on with a text start in (or after two blanks,
// after a long list).
constexpr std::size_t kKeyText = 21, kOptionText = 17;

Named in_usage(const std::string& usage) {
  Named named;
  std::set<std::string>* list = nullptr;
  std::stringstream in(usage);
  for (std::string line; std::getline(in, line);) {
    if (line == "Keys:") list = &named.keys;
    if (line == "Options:") list = &named.options;
    if (line.empty()) list = nullptr;
    if (list == nullptr || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
    std::size_t end = line.find("  ", 2);
    const std::size_t text = list == &named.keys ? kKeyText : kOptionText;
    if (text < end && line.size() > text && line[text - 1] == ' ' && line[text] != ' ') end = text;
    add_each(*list, line.substr(2, end - 2), list == &named.options);
  }
  return named;
}

// The manual page names each key and option in the line after a .TP of its KEYS and OPTIONS
// sections, bold, with the words between them in quotes (.BR 1 " to " 5 ", " d).
Named in_man_page(const std::string& page) {
  Named named;
  std::set<std::string>* list = nullptr;
  bool tagged = false;
  std::stringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      list = line == ".SH KEYS" ? &named.keys : line == ".SH OPTIONS" ? &named.options : nullptr;
    }
    const bool tag_line = tagged && list != nullptr && line.rfind(".B", 0) == 0;
    tagged = line == ".TP";
    if (!tag_line) continue;
    line = line.substr(line.find(' ') + 1);
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP]|")"), "");
    add_each(*list, line, list == &named.options);
  }
  return named;
}

// The README has a table of the keys and one of the options, each named in the first column.
Named in_readme(const std::string& readme) {
  Named named;
  std::set<std::string>* list = nullptr;
  std::stringstream in(readme);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) {
      list = line == "### Keys" ? &named.keys : line == "### Options" ? &named.options : nullptr;
    }
    if (list == nullptr || line.rfind("| `", 0) != 0) continue;
    std::string first = line.substr(1, line.find('|', 1) - 1);
    first.erase(std::remove(first.begin(), first.end(), '`'), first.end());
    add_each(*list, first, list == &named.options);
  }
  return named;
}

TEST(Documents, TheUsageTheManualPageAndTheReadmeNameTheSameKeysAndOptions) {
  const Named usage = in_usage(usage_text());
  // The usage's lists were found: a few of each that any table has.
  for (const char* key : {"Up", "Enter", "Esc", "Ctrl-C", "q", "F1", "?", "Ctrl-L"})
    EXPECT_TRUE(usage.keys.count(key)) << key;
  for (const char* option : {"--new", "--no-save", "--seed", "-h", "--help", "--version"})
    EXPECT_TRUE(usage.options.count(option)) << option;
  const std::pair<const char*, Named> others[] = {
      {"doc/tavorn.6", in_man_page(source_file("doc/tavorn.6"))},
      {"README.md", in_readme(source_file("README.md"))}};
  for (const auto& [name, named] : others) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named.keys, usage.keys);
    EXPECT_EQ(named.options, usage.options);
  }
}

}  // namespace
}  // namespace tavorn
