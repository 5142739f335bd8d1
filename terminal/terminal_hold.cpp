#include "terminal/terminal_hold.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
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
  volatile sig_atomic_t stop_refused = 0;
  bool installed = false;
  int fd = -1;      // the settings
  int out_fd = -1;  // the screen
  // The screen opened once more, without blocking, for the restore bytes alone; -1 when it
  // could not be, and then out_fd is made non-blocking for them.
  int restore_fd = -1;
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
// Every other signal whose default ends the program: it still does, by the same signal. SIGXFSZ
// is not among them: the program ignores it, so that a limit on file sizes is a failed write.
constexpr int kOtherEndingSignals[] = {
    SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP,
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

// How long the restore bytes may wait for a terminal that reads nothing (a stalled link, output
// stopped in an outer terminal, a frozen emulator); the settings go back after that all the same.
constexpr long kRestoreBoundMs = 300;

long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1'000'000;
}

// Writes the restore bytes to a non-blocking descriptor, waiting for room at most until the bound.
void send_restore_bytes(int fd) {
  const long until = now_ms() + kRestoreBoundMs;
  std::size_t done = 0;
  while (done < hold.length) {
    const ssize_t n = ::write(fd, hold.bytes + done, hold.length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long left = until - now_ms();
      if (left <= 0) return;
      pollfd room{fd, POLLOUT, 0};
      if (::poll(&room, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    } else {
      return;  // the terminal is gone
    }
  }
}

// Gives the terminal back in bounded time; runs with every handled signal blocked, in a handler
// or not. The settings go back whether or not the bytes went out. The terminal counts as held
// until its settings are back, so that whatever comes after (a second signal once this one is
// done) still restores them if this did not get that far.
void give_back() {
  if (!hold.held) return;
  if (hold.restore_fd >= 0) {
    send_restore_bytes(hold.restore_fd);
  } else {
    // The non-blocking flag is shared with every program on the terminal: it is put back at once.
    const int flags = ::fcntl(hold.out_fd, F_GETFL);
    if (flags >= 0) ::fcntl(hold.out_fd, F_SETFL, flags | O_NONBLOCK);
    send_restore_bytes(hold.out_fd);
    if (flags >= 0) ::fcntl(hold.out_fd, F_SETFL, flags);
  }
  while (::tcsetattr(hold.fd, TCSANOW, &hold.original) != 0 && errno == EINTR) {
  }
  hold.held = 0;
}

// The screen's terminal opened anew for writing without blocking; -1 when it cannot be.
int open_restore_fd(int out) {
  char name[256];
  if (::ttyname_r(out, name, sizeof name) != 0) return -1;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // It must be the same terminal, not another that took its name meanwhile.
  struct stat a {
  }, b{};
  if (::fstat(fd, &a) != 0 || ::fstat(out, &b) != 0 || a.st_rdev != b.st_rdev) {
    ::close(fd);
    return -1;
  }
  return fd;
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

// Whether the process group is orphaned, so that the kernel would discard a stop: it is the
// group of its session's leader (the program started as a tmux pane's own command, or by `ssh
// host tavorn`), where no shell of the session stands outside it to continue it. Other orphaned
// groups are rarer; the stop is tried there and its failure noticed.
bool stop_is_discarded() {
  const pid_t session = ::getsid(0);
  return session > 0 && ::getpgrp() == session;
}

extern "C" void on_stop_signal(int) {
  const int saved = errno;
  if (stop_is_discarded()) {
    hold.stop_refused = 1;  // the table stays, and the reader rings the bell
    errno = saved;
    return;
  }
  give_back();
  struct sigaction mine {};
  ::sigaction(SIGTSTP, nullptr, &mine);
  raise_with_default(SIGTSTP);  // stops here; SIGCONT goes on from here
  ::sigaction(SIGTSTP, &mine, nullptr);
  // A return from a stop leaves its SIGCONT waiting for this handler to end. Without one there
  // was no stop: the terminal is taken back at once, as after a return.
  sigset_t waiting{};
  if (::sigpending(&waiting) == 0 && !sigismember(&waiting, SIGCONT)) {
    hold.stop_refused = 1;
    hold.continued = 1;
  }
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
  if (hold.restore_fd >= 0) ::close(hold.restore_fd);
  hold.restore_fd = open_restore_fd(out);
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
  if (hold.restore_fd >= 0) ::close(hold.restore_fd);
  hold.restore_fd = -1;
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

void end_as_hung_up() {
  ::sigprocmask(SIG_BLOCK, &hold.handled, nullptr);
  give_back();
  ::_exit(128 + SIGHUP);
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

bool stop_refused() {
  const bool was = hold.stop_refused != 0;
  hold.stop_refused = 0;
  return was;
}

const sigset_t* wait_mask() {
  return &hold.wait;
}

}  // namespace tavorn
