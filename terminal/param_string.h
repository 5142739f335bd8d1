// The terminfo language of strings with parameters (cursor addressing, colours, ...): a stack
// machine of % escapes that push parameters, constants and variables, do arithmetic and logic,
// branch with %? %t %e %; and print with printf's forms. Evaluated here, for integer parameters,
// byte for byte as the terminfo library's tiparm does, quirks included, at a fraction of its cost:
// the table expands its moves and colours by the hundred before its first frame.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavorn {

// The bytes of `cap` with parameters %p1-%p9 set to `params`, as tiparm gives them:
// - a pop of an empty stack gives 0, a push onto a full one (20 deep) is lost;
// - %c of 0 sends 0200, and the bytes end at any other NUL sent by %c;
// - %s and %l of a number see an empty string; popped from an empty stack they leave it below
//   empty, and the pushes after them are lost until it is back at empty or a number is popped;
// - division and %m by 0 give 0;
// - %i adds 1 to the first two parameters, once;
// - an unknown escape is skipped, and so is the character after %{digits and after %'c;
// - a string with no %p1-%p9 takes its first (up to two) parameters off the stack, as
//   termcap strings did, as many as it pops before pushing;
// - %P/%g a-z are variables of this expansion, zero at its start; A-Z keep their values from one
//   expansion to the next, for the whole process.
// Padding marks ($<5>) are left as they are. `cap` is a terminfo string: it holds no NUL.
std::string expand_param_string(std::string_view cap, const std::array<int, 9>& params);

inline std::string expand_param_string(std::string_view cap, int p1, int p2 = 0) {
  return expand_param_string(cap, {p1, p2, 0, 0, 0, 0, 0, 0, 0});
}

}  // namespace tavorn
