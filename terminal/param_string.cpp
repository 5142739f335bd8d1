#include "terminal/param_string.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tavorn {
namespace {

constexpr int kStackDepth = 20;
// A width or precision past this drops the escape's printf forms.
constexpr int kMaxField = 10000;
// A termcap string takes at most this many parameters off the stack.
constexpr int kTermcapParameters = 2;

// The variables A-Z: they keep their values from one expansion to the next.
int static_variables[26];

// The character tests are inlined even where the program is built for size: they run for every
// character of every expansion.
[[gnu::always_inline]] inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
[[gnu::always_inline]] inline bool is_conversion(char c) {
  return c == 'c' || c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's';
}

// The printf forms of an escape, between its % and its conversion: colons, the flags '#', ' ' and
// (after a colon) '-', a width and a precision. Any other character ends them; that character is
// the escape, so "%-" is the subtraction and "%+" always the addition.
struct Format {
  std::size_t begin = 0;  // just after the %
  std::size_t end = 0;    // the escape's own character, or the end of the string
  bool plain = true;      // no forms (colons aside), or forms printf is not given: bare %d
};

// Whether a character after a % starts printf forms; most escapes have none.
[[gnu::always_inline]] inline bool starts_forms(char c) {
  return c == ':' || c == '#' || c == ' ' || c == '.' || is_digit(c);
}

Format parse_format(std::string_view cap, std::size_t i) {
  Format f;
  f.begin = i;
  bool minus_is_flag = false, dot = false, bad = false;
  int value = 0;
  for (; i < cap.size() && !is_conversion(cap[i]); ++i) {
    const char c = cap[i];
    if (c == ':') {
      minus_is_flag = true;
      continue;
    }
    if (c == '.') {
      bad = bad || dot;  // a second precision
      dot = true;
      value = 0;
    } else if (is_digit(c)) {
      if (value <= kMaxField) value = value * 10 + (c - '0');
      bad = bad || value > kMaxField;
    } else if (c != '#' && c != ' ' && !(c == '-' && minus_is_flag)) {
      break;
    }
    f.plain = false;
  }
  f.end = i;
  if (bad) f.plain = true;
  return f;
}

// The printf format of an escape that has forms: % and the forms, colons left out.
std::string format_text(std::string_view cap, const Format& f) {
  std::string text = "%";
  for (std::size_t i = f.begin; i <= f.end; ++i) {
    if (cap[i] != ':') text += cap[i];
  }
  return text;
}

template <typename T>
void append_printf(std::string& out, const std::string& format, T value) {
  char small[64];
  const int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n <= 0) return;
  const auto size = static_cast<std::size_t>(n);
  if (size < sizeof small) {
    out.append(small, size);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + size + 1);
  std::snprintf(out.data() + at, size + 1, format.c_str(), value);
  out.resize(at + size);
}

// %d %o %x %X of a number without forms.
void append_number(std::string& out, char conversion, int value) {
  char digits[12];
  char* const end = digits + sizeof digits;
  char* p = end;
  if (conversion == 'd') {
    unsigned u = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do *--p = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    if (value < 0) *--p = '-';
  } else {
    const unsigned base = conversion == 'o' ? 8 : 16;
    const char* const set = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned u = static_cast<unsigned>(value);
    do *--p = set[u % base];
    while ((u /= base) != 0);
  }
  out.append(p, end);
}

// How many parameters a string takes off the stack, termcap's way, where it names none with
// %p1-%p9: those it pops before it has pushed anything, at most two. -1 where it names one.
int termcap_parameters(std::string_view cap) {
  int depth = -1;  // what the string has pushed, less what it has popped, less one
  int taken = 0;
  auto pops = [&] {
    if (depth < 0 && taken < kTermcapParameters) ++taken;
  };
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    ++i;
    if (i < cap.size() && starts_forms(cap[i])) i = parse_format(cap, i).end;
    if (i >= cap.size()) break;
    // A number printed or two numbers made one: a pop more than a push.
    if (std::string_view("doxXc+-*/mAO&|^=<>").find(cap[i]) != std::string_view::npos) {
      pops();
      --depth;
      continue;
    }
    switch (cap[i]) {
      case 's':
      case 'l':
      case '!':
      case '~':
        pops();
        break;
      case 'p':
        ++i;
        if (i < cap.size() && cap[i] >= '1' && cap[i] <= '9') return -1;
        if (i < cap.size() && cap[i] == '0') ++depth;
        break;
      case 'P':
        ++i;
        break;
      case 'g':
        ++depth;
        ++i;
        break;
      case '\'':
        ++depth;
        i += 2;
        break;
      case '{':
        ++depth;
        for (++i; i < cap.size() && is_digit(cap[i]);) ++i;
        break;
      default:
        break;
    }
  }
  return taken;
}

// Where the part of a %?...%; that is not taken ends: at the %e or %; (stop_at_else) or the %;
// of its own level, the position of that e or ;. The end of the string where there is none.
std::size_t skip_branch(std::string_view cap, std::size_t i, bool stop_at_else) {
  int level = 0;
  for (; i < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    if (++i >= cap.size()) break;
    const char c = cap[i];
    if (c == '?') {
      ++level;
    } else if (c == ';') {
      if (level == 0) return i;
      --level;
    } else if (c == 'e' && stop_at_else && level == 0) {
      return i;
    }
  }
  return cap.size();
}

// The stack of numbers. A string is popped without a look at the depth, as the library does:
// popped from an empty stack, it leaves the depth below zero, where pushes are lost until the
// depth is back at zero or a number is popped. Inlined even where the program is built for size.
struct Stack {
  int values[kStackDepth];
  int depth = 0;

  [[gnu::always_inline]] void push(int v) {
    if (depth >= kStackDepth) return;
    if (depth >= 0) values[depth] = v;
    ++depth;
  }
  [[gnu::always_inline]] int pop() {
    if (depth > 0) return values[--depth];
    depth = 0;
    return 0;
  }
  void pop_string() { --depth; }
};

int wrap(unsigned u) {
  return static_cast<int>(u);
}

}  // namespace

std::string expand_param_string(std::string_view cap, const std::array<int, 9>& params) {
  std::array<int, 9> param = params;
  Stack stack;
  // The variables a-z, zeroed when first used: most strings have none.
  int dynamic_variables[26];
  bool dynamic_zeroed = false;
  auto dynamic_variable = [&](char name) -> int& {
    if (!dynamic_zeroed) {
      std::fill(std::begin(dynamic_variables), std::end(dynamic_variables), 0);
      dynamic_zeroed = true;
    }
    return dynamic_variables[name - 'a'];
  };

  const int taken = termcap_parameters(cap);
  const bool termcap = taken >= 0;
  if (termcap) {
    // The parameters it does not take are not there at all: %i sees them as 0.
    for (std::size_t k = static_cast<std::size_t>(taken); k < param.size(); ++k) param[k] = 0;
    for (int k = taken - 1; k >= 0; --k) stack.push(param[static_cast<std::size_t>(k)]);
  }
  bool incremented = false;
  std::string out;
  std::size_t nul_at = std::string::npos;  // where a %c sent a NUL, which ends the bytes

  const std::size_t n = cap.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (cap[i] != '%') {
      std::size_t run_end = i + 1;
      while (run_end < n && cap[run_end] != '%') ++run_end;
      out.append(cap.data() + i, run_end - i);
      i = run_end - 1;
      continue;
    }
    Format f;
    if (++i < n && starts_forms(cap[i])) {
      f = parse_format(cap, i);
      i = f.end;
    }
    if (i >= n) break;
    const char op = cap[i];
    switch (op) {
      case '%':
        out += '%';
        break;
      case 'd':
      case 'o':
      case 'x':
      case 'X':
        if (f.plain) {
          append_number(out, op, stack.pop());
        } else {
          append_printf(out, format_text(cap, f), stack.pop());
        }
        break;
      case 's':
        // Every parameter is a number, and a number is no string: an empty one.
        stack.pop_string();
        if (!f.plain) append_printf(out, format_text(cap, f), "");
        break;
      case 'l':
        stack.pop_string();
        stack.push(0);
        break;
      case 'c': {
        const int v = stack.pop();
        if (v != 0 && static_cast<char>(v) == '\0' && nul_at == std::string::npos) {
          nul_at = out.size();
        }
        out += v == 0 ? '\200' : static_cast<char>(v);
        break;
      }
      case 'p':
        if (++i < n && cap[i] >= '1' && cap[i] <= '9')
          stack.push(param[static_cast<std::size_t>(cap[i] - '1')]);
        break;
      case 'P':
        if (++i < n) {
          if (cap[i] >= 'A' && cap[i] <= 'Z') static_variables[cap[i] - 'A'] = stack.pop();
          if (cap[i] >= 'a' && cap[i] <= 'z') dynamic_variable(cap[i]) = stack.pop();
        }
        break;
      case 'g':
        if (++i < n) {
          if (cap[i] >= 'A' && cap[i] <= 'Z') stack.push(static_variables[cap[i] - 'A']);
          if (cap[i] >= 'a' && cap[i] <= 'z') stack.push(dynamic_variable(cap[i]));
        }
        break;
      case '\'':
        // The character, and the one after it taken as the closing quote.
        ++i;
        stack.push(i < n ? static_cast<unsigned char>(cap[i]) : 0);
        ++i;
        break;
      case '{': {
        // The digits, and the character after them taken as the closing brace.
        unsigned number = 0;
        for (++i; i < n && is_digit(cap[i]); ++i)
          number = number * 10 + static_cast<unsigned>(cap[i] - '0');
        stack.push(wrap(number));
        break;
      }
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case 'A':
      case 'O':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>': {
        const int y = stack.pop();
        const int x = stack.pop();
        const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
        switch (op) {
          case '+':
            stack.push(wrap(ux + uy));
            break;
          case '-':
            stack.push(wrap(ux - uy));
            break;
          case '*':
            stack.push(wrap(ux * uy));
            break;
          // By 0 gives 0; by -1 is the negation, which wraps for the smallest number.
          case '/':
            stack.push(y == 0 ? 0 : y == -1 ? wrap(0u - ux) : x / y);
            break;
          case 'm':
            stack.push(y == 0 || y == -1 ? 0 : x % y);
            break;
          case 'A':
            stack.push(x && y);
            break;
          case 'O':
            stack.push(x || y);
            break;
          case '&':
            stack.push(x & y);
            break;
          case '|':
            stack.push(x | y);
            break;
          case '^':
            stack.push(x ^ y);
            break;
          case '=':
            stack.push(x == y);
            break;
          case '<':
            stack.push(x < y);
            break;
          default:
            stack.push(x > y);
            break;
        }
        break;
      }
      case '!':
        stack.push(!stack.pop());
        break;
      case '~':
        stack.push(~stack.pop());
        break;
      case 'i':
        if (!incremented) {
          incremented = true;
          param[0] = wrap(static_cast<unsigned>(param[0]) + 1);
          param[1] = wrap(static_cast<unsigned>(param[1]) + 1);
          // A termcap string's parameters are on the stack: the bottom two become the
          // incremented first and second, in that order, wherever the stack stands.
          if (termcap) {
            stack.values[0] = param[0];
            stack.values[1] = param[1];
          }
        }
        break;
      case 't':
        if (stack.pop() == 0) i = skip_branch(cap, i + 1, true);
        break;
      case 'e':
        i = skip_branch(cap, i + 1, false);
        break;
      default:  // %? and %; mark places only; anything else is no escape
        break;
    }
  }
  if (nul_at != std::string::npos) out.resize(nul_at);
  return out;
}

}  // namespace tavorn
