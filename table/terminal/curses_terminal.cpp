// The real terminal, through ncurses.
//
// The table's 40 x 16 area of the composed screen is drawn centred in the terminal. Each show
// compares the new screen with the one last drawn and touches only the cells that changed, then
// brings the terminal up to date with one doupdate. Keys are read wide (get_wch) and translated
// to PC codes by the pure tables of key_translate; the escape sequences of those tables are bound
// here with define_key so that every terminal type gives the same keys. The terminal's state is
// kept in one place in this file, because the signal handlers that give the terminal back must
// reach it.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "table/terminal/cell_style.h"
#include "table/terminal/cp437.h"
#include "table/terminal/curses_terminal.h"
#include "table/terminal/key_translate.h"
#include "table/printable.h"

namespace tavorn {
namespace {

// Key codes for the bound sequences: well above anything ncurses gives out itself, including the
// codes it numbers from KEY_MAX up for a terminal's extended key names.
constexpr int kFirstBoundKey = 0x7000;

// Set while the terminal is in the table's hands. Read by the signal handlers, so only plain
// data that can be used from one.
struct Restorer {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios original{};
  char bytes[256] = {};  // what gives the terminal's screen back, sent by a signal handler
  std::size_t length = 0;
  SCREEN* screen = nullptr;
  struct sigaction previous[65] = {};
};
Restorer restorer;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Gives the terminal back from inside a signal handler: only write and tcsetattr.
void restore_from_signal() {
  if (!restorer.active) return;
  restorer.active = 0;
  std::size_t done = 0;
  while (done < restorer.length) {
    ssize_t n = ::write(restorer.fd, restorer.bytes + done, restorer.length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(restorer.fd, TCSANOW, &restorer.original);
}

extern "C" void on_end_signal(int sig) {
  restore_from_signal();
  ::_exit(128 + sig);
}

extern "C" void on_crash_signal(int sig, siginfo_t* info, void*) {
  restore_from_signal();
  ::sigaction(sig, &restorer.previous[sig], nullptr);
  // A signal that was sent is sent again to the previous handler; a fault simply happens again
  // when this handler returns.
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

void install_signal_handlers() {
  for (int sig : kEndSignals) {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, &restorer.previous[sig]);
  }
  for (int sig : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, &restorer.previous[sig]);
  }
}

void remove_signal_handlers() {
  for (int sig : kEndSignals) ::sigaction(sig, &restorer.previous[sig], nullptr);
  for (int sig : kCrashSignals) ::sigaction(sig, &restorer.previous[sig], nullptr);
}

// Appends a terminfo string without its padding marks ($<5>) to the restore bytes.
void add_restore_string(const char* capability) {
  const char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* close = std::strchr(s, '>');
      if (close != nullptr) {
        s = close;
        continue;
      }
    }
    if (restorer.length + 1 < sizeof restorer.bytes) restorer.bytes[restorer.length++] = *s;
  }
}

bool has_capability(const char* capability) {
  const char* s = tigetstr(capability);
  return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

std::optional<NamedKey> named_key(int code) {
  switch (code) {
    case KEY_BACKSPACE:
      return NamedKey::backspace;
    case KEY_ENTER:
      return NamedKey::keypad_enter;
    case KEY_BTAB:
      return NamedKey::back_tab;
    case KEY_UP:
      return NamedKey::up;
    case KEY_DOWN:
      return NamedKey::down;
    case KEY_LEFT:
      return NamedKey::left;
    case KEY_RIGHT:
      return NamedKey::right;
    case KEY_HOME:
      return NamedKey::home;
    case KEY_END:
      return NamedKey::end;
    case KEY_PPAGE:
      return NamedKey::page_up;
    case KEY_NPAGE:
      return NamedKey::page_down;
    case KEY_IC:
      return NamedKey::insert;
    case KEY_DC:
      return NamedKey::del;
    case KEY_SLEFT:
      return NamedKey::shift_left;
    case KEY_SRIGHT:
      return NamedKey::shift_right;
    case KEY_SHOME:
      return NamedKey::shift_home;
    case KEY_SEND:
      return NamedKey::shift_end;
    case KEY_SPREVIOUS:
      return NamedKey::shift_page_up;
    case KEY_SNEXT:
      return NamedKey::shift_page_down;
    case KEY_SIC:
      return NamedKey::shift_insert;
    case KEY_SDC:
      return NamedKey::shift_del;
    default:
      return std::nullopt;
  }
}

chtype line_drawing(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::none:
      return ' ';
    case LineGlyph::hline:
      return ACS_HLINE;
    case LineGlyph::vline:
      return ACS_VLINE;
    case LineGlyph::ulcorner:
      return ACS_ULCORNER;
    case LineGlyph::urcorner:
      return ACS_URCORNER;
    case LineGlyph::llcorner:
      return ACS_LLCORNER;
    case LineGlyph::lrcorner:
      return ACS_LRCORNER;
    case LineGlyph::ltee:
      return ACS_LTEE;
    case LineGlyph::rtee:
      return ACS_RTEE;
    case LineGlyph::ttee:
      return ACS_TTEE;
    case LineGlyph::btee:
      return ACS_BTEE;
    case LineGlyph::plus:
      return ACS_PLUS;
    case LineGlyph::block:
      return ACS_BLOCK;
    case LineGlyph::board:
      return ACS_BOARD;
    case LineGlyph::ckboard:
      return ACS_CKBOARD;
    case LineGlyph::diamond:
      return ACS_DIAMOND;
    case LineGlyph::bullet:
      return ACS_BULLET;
    case LineGlyph::degree:
      return ACS_DEGREE;
    case LineGlyph::plminus:
      return ACS_PLMINUS;
    case LineGlyph::lequal:
      return ACS_LEQUAL;
    case LineGlyph::gequal:
      return ACS_GEQUAL;
    case LineGlyph::pi:
      return ACS_PI;
    case LineGlyph::sterling:
      return ACS_STERLING;
  }
  return ' ';
}

class CursesTerminal : public Terminal {
 public:
  CursesTerminal(bool utf8, ColourMode colours) : utf8_(utf8), colours_(colours) {}
  ~CursesTerminal() override { restore_curses_terminal(); }

  void show(const Screen& screen, int cursor_row, int cursor_col) override {
    last_ = screen;
    has_screen_ = true;
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
    draw();
  }

  PcKey read_key() override {
    for (;;) {
      Input in = next_input();
      if (in.result == KEY_CODE_YES) {
        if (auto key = translate_code(static_cast<int>(in.code))) return *key;
        continue;
      }
      const char32_t ch = static_cast<char32_t>(in.code);
      if (ch == 27) {
        if (auto key = read_after_escape()) return *key;
        continue;
      }
      if (auto key = translate_char(ch, utf8_)) return *key;
    }
  }

  void bell() override { beep(); }

 private:
  struct Input {
    int result = OK;  // OK for a character, KEY_CODE_YES for a key code
    wint_t code = 0;
  };

  // The next keystroke from the terminal, or the one put back after an Esc. Throws InputEnded
  // when the terminal is gone.
  Input next_input() {
    if (pending_) {
      Input in = *pending_;
      pending_.reset();
      return in;
    }
    for (;;) {
      wint_t code = 0;
      errno = 0;
      int result = get_wch(&code);
      if (result == ERR) {
        if (errno == EINTR) continue;  // a signal (the return from a suspension) cut the wait
        throw InputEnded{};
      }
      return Input{result, code};
    }
  }

  std::optional<PcKey> translate_code(int code) {
    if (code == KEY_RESIZE) {
      redraw_after_resize();
      return std::nullopt;
    }
    const auto sequences = key_sequences();
    if (code >= kFirstBoundKey && code < kFirstBoundKey + static_cast<int>(sequences.size())) {
      return sequences[static_cast<std::size_t>(code - kFirstBoundKey)].key;
    }
    if (code >= KEY_F(1) && code <= KEY_F(63)) return translate_function_key(code - KEY_F0);
    if (auto named = named_key(code)) return translate_named(*named);
    return std::nullopt;
  }

  // Esc has come: what is already waiting after it decides whether it is Esc itself, an Alt
  // key, or an unknown sequence to swallow.
  std::optional<PcKey> read_after_escape() {
    EscapeFollower follower;
    timeout(0);
    std::optional<PcKey> key;
    for (;;) {
      wint_t code = 0;
      int result = get_wch(&code);
      std::optional<char32_t> next;
      if (result == OK) {
        next = static_cast<char32_t>(code);
      } else if (result == KEY_CODE_YES) {
        pending_ = Input{result, code};  // a key of its own, after a lone Esc
      }
      EscapeFollower::Verdict verdict = follower.feed(next);
      if (verdict == EscapeFollower::Verdict::more && next) continue;
      if (verdict == EscapeFollower::Verdict::key) key = follower.key();
      if (verdict == EscapeFollower::Verdict::replay) {
        pending_ = Input{OK, code};
        key = follower.key();
      }
      break;
    }
    timeout(-1);
    return key;
  }

  void redraw_after_resize() {
    erase();
    clearok(curscr, TRUE);
    drawn_valid_ = false;
    notice_shown_ = false;
    draw();
  }

  void draw() {
    if (LINES < kTableRows || COLS < kTableCols) {
      draw_too_small_notice();
      return;
    }
    const int top = (LINES - kTableRows) / 2;
    const int left = (COLS - kTableCols) / 2;
    if (notice_shown_ || top != top_ || left != left_) {
      erase();
      notice_shown_ = false;
      drawn_valid_ = false;
      top_ = top;
      left_ = left;
    }
    if (has_screen_) {
      for (int r = 0; r < kTableRows; ++r) {
        // Most keys change a row or two: a row that is as drawn is passed over whole.
        if (drawn_valid_ &&
            std::memcmp(last_[r].data(), drawn_[r].data(), kTableCols * sizeof(Cell)) == 0)
          continue;
        for (int c = 0; c < kTableCols; ++c) {
          const Cell& cell = last_[r][c];
          if (drawn_valid_ && drawn_[r][c] == cell) continue;
          put_cell(top + r, left + c, cell);
          drawn_[r][c] = cell;
        }
      }
      drawn_valid_ = true;
    }
    const int row = std::clamp(cursor_row_, 0, kTableRows - 1);
    const int col = std::clamp(cursor_col_, 0, kTableCols - 1);
    set_cursor_visible(true);
    move(top + row, left + col);
    refresh();
  }

  void draw_too_small_notice() {
    if (!notice_shown_) {
      erase();
      const char* lines[] = {"Window too small.", "Please make it", "at least 40 x 16."};
      const int first = std::max(0, (LINES - 3) / 2);
      for (int i = 0; i < 3 && first + i < LINES; ++i) {
        const int len = static_cast<int>(std::strlen(lines[i]));
        mvaddnstr(first + i, std::max(0, (COLS - len) / 2), lines[i], COLS);
      }
      notice_shown_ = true;
      drawn_valid_ = false;
    }
    set_cursor_visible(false);
    refresh();
  }

  void put_cell(int row, int col, const Cell& cell) {
    const CellStyle style = cell_style(cell.attr, colours_);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.reverse) attrs |= A_REVERSE;
    const short pair = colour_pair(cell.attr, style);
    if (utf8_) {
      const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      cchar_t wide{};
      setcchar(&wide, text, attrs, pair, nullptr);
      mvadd_wch(row, col, &wide);
    } else {
      const AsciiGlyph glyph = cp437_to_ascii(cell.ch);
      const chtype ch = glyph.line != LineGlyph::none
                            ? line_drawing(glyph.line)
                            : static_cast<chtype>(static_cast<unsigned char>(glyph.ascii));
      mvaddch(row, col, ch | attrs | COLOR_PAIR(pair));
    }
  }

  // The colour pair of an attribute, made the first time it is needed; 0 without colours or
  // when the terminal has no pair left.
  short colour_pair(std::uint8_t attr, const CellStyle& style) {
    if (colours_ == ColourMode::none) return 0;
    short& pair = pairs_[attr & 0x7F];
    if (pair == 0 && next_pair_ < COLOR_PAIRS) {
      pair = static_cast<short>(next_pair_++);
      init_pair(pair, static_cast<short>(style.fg), static_cast<short>(style.bg));
    }
    return pair;
  }

  void set_cursor_visible(bool visible) {
    if (cursor_visible_ == visible) return;
    curs_set(visible ? 1 : 0);
    cursor_visible_ = visible;
  }

  const bool utf8_;
  const ColourMode colours_;
  Screen last_{};
  bool has_screen_ = false;
  int cursor_row_ = 0, cursor_col_ = 0;
  Screen drawn_{};  // what the terminal shows of the table, valid when drawn_valid_
  bool drawn_valid_ = false;
  bool notice_shown_ = false;
  int top_ = -1, left_ = -1;
  std::optional<bool> cursor_visible_;
  short pairs_[128] = {};
  int next_pair_ = 1;
  std::optional<Input> pending_;
};

// Checks the terminal type without starting the screen; declared here, defined at the end of the
// file after <term.h>, whose capability macros would clash with names above.
bool terminal_type_known(const char* type);

}  // namespace

std::unique_ptr<Terminal> open_curses_terminal(std::string& error) {
  if (restorer.active) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    error = "TERM is not set; cannot draw the table";
    return nullptr;
  }
  if (std::strcmp(type, "dumb") == 0) {
    error = "the terminal type 'dumb' cannot draw the table";
    return nullptr;
  }
  if (!terminal_type_known(type)) {
    error = "unknown terminal type '" + printable(type) + "'";
    return nullptr;
  }

  std::setlocale(LC_ALL, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  restorer.fd = STDOUT_FILENO;
  if (::tcgetattr(restorer.fd, &restorer.original) != 0) {
    error = "cannot read the terminal's settings";
    return nullptr;
  }
  // Installed before the screen starts, so that ncurses leaves these signals to us.
  install_signal_handlers();
  restorer.screen = newterm(type, stdout, stdin);
  if (restorer.screen == nullptr) {
    remove_signal_handlers();
    ::tcsetattr(restorer.fd, TCSANOW, &restorer.original);
    error = "cannot start the terminal '" + printable(type) + "'";
    return nullptr;
  }
  if (!has_capability("cup") || !has_capability("clear")) {
    delscreen(restorer.screen);
    restorer.screen = nullptr;
    remove_signal_handlers();
    ::tcsetattr(restorer.fd, TCSANOW, &restorer.original);
    error = "the terminal type '" + printable(type) + "' cannot draw the table";
    return nullptr;
  }

  restorer.length = 0;
  add_restore_string("sgr0");
  add_restore_string("cnorm");
  add_restore_string("rmkx");
  add_restore_string("rmcup");
  restorer.active = 1;

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);
  typeahead(-1);  // every show is drawn whole, even with keys already waiting
  for (std::size_t i = 0; i < key_sequences().size(); ++i) {
    define_key(key_sequences()[i].bytes.c_str(), kFirstBoundKey + static_cast<int>(i));
  }

  // Ctrl-C, Ctrl-\, Ctrl-S and Ctrl-Q are keys of the table; Ctrl-Z still suspends it. ncurses
  // goes back to these settings after a suspension.
  termios settings{};
  if (::tcgetattr(restorer.fd, &settings) == 0) {
    settings.c_cc[VINTR] = _POSIX_VDISABLE;
    settings.c_cc[VQUIT] = _POSIX_VDISABLE;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ::tcsetattr(restorer.fd, TCSANOW, &settings);
  }
  def_prog_mode();

  ColourMode colours = ColourMode::none;
  const char* no_color = std::getenv("NO_COLOR");
  if (has_colors() && (no_color == nullptr || *no_color == '\0')) {
    start_color();
    // The terminal's own colours outside the table, and a shorter reset after every update.
    use_default_colors();
    colours = COLORS >= 16 ? ColourMode::sixteen : ColourMode::eight;
  }
  // No update of its own here: the first show clears the screen as it draws the table, and an
  // update now would cost start-up a whole screen's work that the table then overwrites.
  return std::make_unique<CursesTerminal>(utf8, colours);
}

void restore_curses_terminal() {
  if (!restorer.active) return;
  endwin();
  restorer.active = 0;
  ::tcsetattr(restorer.fd, TCSANOW, &restorer.original);
  remove_signal_handlers();
}

}  // namespace tavorn

#include <term.h>

namespace tavorn {
namespace {

bool terminal_type_known(const char* type) {
  int status = 0;
  if (setupterm(type, STDOUT_FILENO, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace
}  // namespace tavorn
