#include "terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavorn {
namespace {

// tigetstr has two failure values: null for a capability the entry lacks, and -1 cast to a pointer
// for a name that is no string capability. Both become an empty string, so neither is ever
// dereferenced.
std::string string_cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// Whether the terminfo library expands `cap` safely with numbers for its parameters. It takes a
// parameter that %s prints or %l measures for the address of a string, and it reads past the end
// of a string that stops inside a character constant (%'c'); such a string is not expanded.
bool expandable_with_numbers(std::string_view cap) {
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%' || ++i == cap.size()) continue;
    switch (cap[i]) {
      case '\'':
        if (i + 2 >= cap.size()) return false;
        i += 2;
        break;
      case 'p':
      case 'P':
      case 'g':
        ++i;  // the parameter's number or the variable's name
        break;
      case 's':
      case 'l':
        return false;
      default:
        // A printf form: flags (after a colon, - and + too), width and precision, then the
        // conversion.
        if (cap[i] == ':' || std::strchr("# .0123456789", cap[i]) != nullptr) {
          while (i < cap.size() && std::strchr(":-+# .0123456789", cap[i]) != nullptr) ++i;
          if (i < cap.size() && cap[i] == 's') return false;
        }
    }
  }
  return true;
}

}  // namespace

std::string without_padding(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* close = std::strchr(s, '>');
      if (close != nullptr) {
        // The loop's ++s then steps past the '>', so "a$<5>b" gives "ab". A "$<" that is never
        // closed falls through and is copied as text.
        s = close;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

std::optional<TerminalCaps> read_terminfo(const char* type, bool* no_screen) {
  int status = 0;
  // No file descriptor: the size comes from the terminal itself, not from the description.
  if (setupterm(type, -1, &status) != OK) {
    // 1: the type is there, but generic or a printing terminal's.
    if (no_screen != nullptr) *no_screen = status == 1;
    return std::nullopt;
  }
  TerminalCaps caps;
  enum Reading { plain, as_given, numbered, count, is_set, flag };
  auto read_string = [](const char* name, Reading reading) {
    std::string s = string_cap(name);
    if (reading == plain) return without_padding(s.c_str());
    if (reading == numbered && !expandable_with_numbers(s)) s.clear();
    return s;
  };
  auto read_number = [](const char* name, Reading reading) {
    if (reading == flag) return tigetflag(name) > 0 ? 1 : 0;
    const int n = tigetnum(name);
    return reading == is_set ? (n > 0 ? 1 : 0) : std::max(0, n);
  };
#define TAVORN_READ_STRING(field, name, reading) caps.field = read_string(name, reading);
  TAVORN_STRING_CAPABILITIES(TAVORN_READ_STRING)
#undef TAVORN_READ_STRING
#define TAVORN_READ_NUMBER(type, field, name, reading) \
  caps.field = static_cast<type>(read_number(name, reading));
  TAVORN_NUMBER_CAPABILITIES(TAVORN_READ_NUMBER)
#undef TAVORN_READ_NUMBER
  // Standout stands in for reverse video where an entry has only that.
  if (caps.rev.empty()) caps.rev = caps.smso;
  if (caps.setaf.empty() || caps.setab.empty()) caps.colours = 0;
  for (const TerminfoKey& key : terminfo_keys()) {
    std::string bytes = string_cap(key.name);
    if (!bytes.empty()) caps.keys.push_back(KeySequence{std::move(bytes), key.key});
  }
  del_curterm(cur_term);
  return caps;
}

std::optional<std::string> refusal(const TerminalCaps& caps, const std::string& type_name) {
  if (caps.cup.empty() || caps.clear.empty()) {
    return "the terminal type '" + type_name + "' cannot draw the table";
  }
  return std::nullopt;
}

std::string expand_capability(const std::string& capability, int p1, int p2) {
  if (capability.empty() || !expandable_with_numbers(capability)) return {};
  // The library reads as many parameters as the string names, all as numbers here.
  const char* expanded = tiparm(capability.c_str(), static_cast<long>(p1), static_cast<long>(p2),
                                0L, 0L, 0L, 0L, 0L, 0L, 0L);
  if (expanded == nullptr) return {};
  std::string bytes = expanded;
  // Padding marks are dropped from the expansion, so that one a parameter made is dropped too.
  if (bytes.find("$<") == std::string::npos) return bytes;
  return without_padding(bytes.c_str());
}

}  // namespace tavorn
