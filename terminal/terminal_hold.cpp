#include "terminal/terminal_hold.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavorn {
namespace {

// Everything the handlers use is plain data, set up before the first handler is installed.
struct Hold {
  volatile sig_atomic_t held = 0;  // cleared only once the settings are back
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  bool installed = false;
  int fd = -1;      // the settings
  int out_fd = -1;  // the screen
  termios original{};
  termios raw{};
  char* bytes = nullptr;  // the restore bytes, however long
  std::size_t length = 0;
  sigset_t handled{};  // every signal with a handler of ours: blocked while one runs
  sigset_t wait{};
  struct sigaction previous[NSIG] = {};
  bool replaced[NSIG] = {};
};
Hold hold;

// End the program with 128 + the signal.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
// Faults: the crash goes on to the handler found at the start, or to the default.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every other signal whose default ends the program: it still does, by the same signal.
constexpr int kOtherEndingSignals[] = {
    SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Held back outside the wait for input.
constexpr int kDeferredSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Gives the terminal back; runs with every handled signal blocked, in a handler or not. The
// terminal counts as held until its settings are back, so that whatever comes after (a second
// signal once this one is done) still restores them if this did not get that far.
void give_back() {
  if (!hold.held) return;
  std::size_t done = 0;
  while (done < hold.length) {
    const ssize_t n = ::write(hold.out_fd, hold.bytes + done, hold.length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone: the settings still go back
    }
  }
  while (::tcsetattr(hold.fd, TCSANOW, &hold.original) != 0 && errno == EINTR) {
  }
  hold.held = 0;
}

void raise_with_default(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  sigset_t just{};
  sigemptyset(&just);
  sigaddset(&just, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

extern "C" void on_end_signal(int sig) {
  give_back();
  ::_exit(128 + sig);
}

extern "C" void on_other_signal(int sig) {
  give_back();
  raise_with_default(sig);
}

extern "C" void on_crash_signal(int sig, siginfo_t* info, void*) {
  give_back();
  ::sigaction(sig, &hold.previous[sig], nullptr);
  // A signal that was sent is sent again, to the handler found at the start; a fault simply
  // happens again when this handler returns.
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

extern "C" void on_stop_signal(int) {
  const int saved = errno;
  give_back();
  struct sigaction mine {};
  ::sigaction(SIGTSTP, nullptr, &mine);
  raise_with_default(SIGTSTP);  // stops here; SIGCONT goes on from here
  ::sigaction(SIGTSTP, &mine, nullptr);
  errno = saved;
}

extern "C" void on_flag_signal(int sig) {
  if (sig == SIGWINCH) hold.resized = 1;
  if (sig == SIGCONT) hold.continued = 1;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = hold.handled;
  action.sa_flags = SA_ONSTACK;
  if (::sigaction(sig, &action, &hold.previous[sig]) != 0) return;
  // A signal ignored from the start (nohup, a background job) stays ignored; putting SIG_IGN back
  // also drops it if it came meanwhile.
  if (hold.previous[sig].sa_handler == SIG_IGN) {
    ::sigaction(sig, &hold.previous[sig], nullptr);
    return;
  }
  hold.replaced[sig] = true;
}

// A stack for the handlers, so that a crash from a stack overflow still gives the terminal back;
// a stack that is already there (a sanitizer's) is kept.
void ensure_signal_stack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  static char memory[64 * 1024];
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = sizeof memory;
  ::sigaltstack(&stack, nullptr);
}

void install_handlers() {
  sigemptyset(&hold.handled);
  for (int sig : kEndSignals) sigaddset(&hold.handled, sig);
  for (int sig : kCrashSignals) sigaddset(&hold.handled, sig);
  for (int sig : kOtherEndingSignals) sigaddset(&hold.handled, sig);
  for (int sig : kDeferredSignals) sigaddset(&hold.handled, sig);

  // Everything is held back while the handlers go in, so that a signal ignored from the start
  // and given a handler for a moment (install) is still ignored when it comes.
  sigset_t before{};
  ::sigprocmask(SIG_BLOCK, &hold.handled, &before);
  hold.wait = before;
  for (int sig : kDeferredSignals) sigdelset(&hold.wait, sig);

  ensure_signal_stack();
  for (int sig : kEndSignals) install(sig, on_end_signal);
  for (int sig : kOtherEndingSignals) install(sig, on_other_signal);
  install(SIGTSTP, on_stop_signal);
  install(SIGWINCH, on_flag_signal);
  install(SIGCONT, on_flag_signal);
  for (int sig : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_mask = hold.handled;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    if (::sigaction(sig, &action, &hold.previous[sig]) == 0) hold.replaced[sig] = true;
  }
  hold.installed = true;
  sigset_t deferred = before;
  for (int sig : kDeferredSignals) sigaddset(&deferred, sig);
  ::sigprocmask(SIG_SETMASK, &deferred, nullptr);
}

void remove_handlers() {
  if (!hold.installed) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (hold.replaced[sig]) ::sigaction(sig, &hold.previous[sig], nullptr);
    hold.replaced[sig] = false;
  }
  hold.installed = false;
}

// Runs f with every handled signal blocked.
template <class F>
void with_signals_blocked(F f) {
  sigset_t before{};
  ::sigprocmask(SIG_BLOCK, &hold.handled, &before);
  f();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

bool hold_terminal(int in, int out, const std::string& restore_bytes) {
  if (hold.installed) return false;
  termios original{};
  if (::tcgetattr(in, &original) != 0) return false;
  hold.fd = in;
  hold.out_fd = out;
  hold.original = original;
  delete[] hold.bytes;
  hold.bytes = new char[restore_bytes.size() + 1];
  std::memcpy(hold.bytes, restore_bytes.data(), restore_bytes.size());
  hold.length = restore_bytes.size();

  termios raw = original;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT);
  // Output goes as it is written: a line feed moves down and nothing else.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays for Ctrl-Z; Ctrl-C and Ctrl-\ are keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  hold.raw = raw;

  install_handlers();
  with_signals_blocked([&] {
    ::tcsetattr(in, TCSANOW, &hold.raw);
    hold.held = 1;
  });
  return true;
}

void release_terminal() {
  if (!hold.installed) return;
  sigset_t before{};
  ::sigprocmask(SIG_BLOCK, &hold.handled, &before);
  give_back();
  remove_handlers();
  // The signals held back are let through again, to what they did before the table.
  for (int sig : kDeferredSignals) sigdelset(&before, sig);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void hold_terminal_again() {
  with_signals_blocked([] {
    if (!hold.installed) return;
    // Also when still held: after a stop that could not be caught (SIGSTOP) the shell has put
    // its own settings back meanwhile.
    ::tcsetattr(hold.fd, TCSANOW, &hold.raw);
    hold.held = 1;
  });
}

bool terminal_held() {
  return hold.held != 0;
}

bool resized() {
  const bool was = hold.resized != 0;
  hold.resized = 0;
  return was;
}

bool continued() {
  const bool was = hold.continued != 0;
  hold.continued = 0;
  return was;
}

const sigset_t* wait_mask() {
  return &hold.wait;
}

}  // namespace tavorn
