#include "terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavorn {
namespace {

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
  auto plain = [](const char* name) { return without_padding(string_cap(name).c_str()); };
  caps.clear = plain("clear");
  caps.sgr0 = plain("sgr0");
  caps.bold = plain("bold");
  caps.rev = plain("rev");
  caps.smacs = plain("smacs");
  caps.rmacs = plain("rmacs");
  caps.enacs = plain("enacs");
  caps.civis = plain("civis");
  caps.cnorm = plain("cnorm");
  caps.cr = plain("cr");
  caps.cub1 = plain("cub1");
  caps.cuf1 = plain("cuf1");
  caps.cuu1 = plain("cuu1");
  caps.ri = plain("ri");
  caps.sc = plain("sc");
  caps.rc = plain("rc");
  caps.cud1 = plain("cud1");
  caps.ht = plain("ht");
  caps.cbt = plain("cbt");
  caps.bel = plain("bel");
  caps.smcup = plain("smcup");
  caps.rmcup = plain("rmcup");
  caps.smkx = plain("smkx");
  caps.rmkx = plain("rmkx");
  caps.smso = plain("smso");
  // Standout stands in for reverse video where an entry has only that.
  if (caps.rev.empty()) caps.rev = caps.smso;
  caps.kmous = string_cap("kmous");
  caps.u7 = plain("u7");
  for (const TerminfoKey& key : terminfo_keys()) {
    std::string bytes = string_cap(key.name);
    if (!bytes.empty()) caps.keys.push_back(KeySequence{std::move(bytes), key.key});
  }
  caps.cup = string_cap("cup");
  caps.hpa = string_cap("hpa");
  caps.vpa = string_cap("vpa");
  caps.cub = string_cap("cub");
  caps.cuf = string_cap("cuf");
  caps.cuu = string_cap("cuu");
  caps.cud = string_cap("cud");
  caps.setaf = string_cap("setaf");
  caps.setab = string_cap("setab");
  caps.xm = string_cap("XM");
  for (std::string* cap : {&caps.cup, &caps.hpa, &caps.vpa, &caps.cub, &caps.cuf, &caps.cuu,
                           &caps.cud, &caps.setaf, &caps.setab, &caps.xm}) {
    if (!expandable_with_numbers(*cap)) cap->clear();
  }
  caps.be = string_cap("BE");
  caps.bd = string_cap("BD");
  caps.acsc = string_cap("acsc");
  caps.colours = caps.setaf.empty() || caps.setab.empty() ? 0 : std::max(0, tigetnum("colors"));
  caps.tab_width = std::max(0, tigetnum("it"));
  caps.auto_margins = tigetflag("am") > 0;
  caps.newline_glitch = tigetflag("xenl") > 0;
  caps.acs_not_in_utf8 = tigetnum("U8") > 0;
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
