#include "terminal/real_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "table/printable.h"
#include "terminal/cell_style.h"
#include "terminal/screen_writer.h"
#include "terminal/table_place.h"
#include "terminal/terminal_hold.h"

namespace tavorn {
namespace {

// xterm's button reporting (1000) in its SGR form (1006), which any size of screen can carry.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// xterm's bracketed paste: pasted text comes between ESC [ 200 ~ and ESC [ 201 ~.
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

// How long the rest of an escape sequence may take to come after its first bytes.
constexpr long kEscapeDelayNs = 25'000'000;
// How long the input must rest before the bell may ring again: longer than the gaps between the
// pieces of a paste or a key held down, as a terminal or a loaded machine delivers them.
constexpr long kBellPauseNs = 100'000'000;
// How long a frame waits at a time for an output queue the tty reports to drain, and how long in
// all before it is drawn anyway (a queue that never drains must not stop the table).
constexpr long kDrainDelayNs = 5'000'000;
constexpr long kMostHeldNs = 500'000'000;
// Frames closer together than this may find the one before still on its way to the terminal: such
// a frame asks the terminal where its cursor is, and the frames after it wait for the answer.
constexpr long kCloseFramesNs = 50'000'000;
// How long the frames wait for that answer: a terminal that drops the question, or a link slower
// than this, still gets a frame this often.
constexpr long kAnswerLimitNs = 250'000'000;
// How often frames closer together than kCloseFramesNs ask again on a link whose answers came back
// at once, in case it has become slow since.
constexpr long kAskAgainNs = 1'000'000'000;
// How long the size must hold after a resize before the table is drawn whole again, and the
// longest a storm of resizes puts it off.
constexpr long kSizeHeldNs = 50'000'000;
constexpr long kMostResizingNs = 1'000'000'000;

bool open_now = false;
class RealTerminal;
RealTerminal* open_terminal = nullptr;  // the terminal open now, if any

// Writes all of `bytes`, over partial writes and interrupted calls, and waits for room when
// another program left the terminal non-blocking. False when the terminal is gone.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The row and column, counted from 0, where the width of a glyph is measured: not the first row,
// where the answer would read as a function key.
constexpr int kProbeRow = 1;
constexpr int kProbeCol = 0;
// The row where a tab from the first column shows where the terminal's first tab stop is.
constexpr int kTabProbeRow = 2;
// The row where the width of the line-drawing set's horizontal line is measured.
constexpr int kLineProbeRow = 3;
// Where the cursor is saved to learn whether the terminal goes back there twice, and where it
// is moved before the second way back (the row below).
constexpr int kRestoreProbeRow = 4;
constexpr int kRestoreProbeCol = 6;
// How long the rest of an answer to the width question may take, once its first bytes are in.
constexpr long kReportDelayNs = 500'000'000;

// How the table takes the terminal: what is sent first, how the mouse and the glyphs are.
struct Opening {
  std::string enter;      // screen, keypad and mouse modes
  bool mouse = false;     // mouse reporting is on
  bool x10_mouse = true;  // `ESC [ M` starts a mouse report
  Glyphs glyphs = Glyphs::unicode;
  std::string probe;          // asks how wide an ambiguous glyph is drawn; empty: not asked
  std::string line_probe;     // asks how wide the line-drawing set is drawn; empty: not asked
  std::string tab_probe;      // asks where a tab goes; empty: not asked
  std::string restore_probe;  // asks whether a saved cursor is gone back to twice; empty: not
  std::string question;       // asks where the cursor is; empty on a terminal that cannot be asked
};

class RealTerminal : public Terminal {
 public:
  RealTerminal(const TerminalCaps& caps, bool utf8, ColourMode colours, Opening opening)
      : writer_(caps, utf8, colours),
        decoder_(utf8, own_key_sequences(caps.keys, opening.x10_mouse), opening.x10_mouse),
        bel_(caps.bel),
        enacs_(caps.enacs),
        enter_(std::move(opening.enter)),
        mouse_(opening.mouse),
        probing_(!opening.probe.empty()),
        line_probing_(!opening.line_probe.empty()),
        tab_probing_(!opening.tab_probe.empty()),
        restore_probing_(!opening.restore_probe.empty()),
        tab_width_(caps.tab_width),
        question_(std::move(opening.question)) {
    writer_.set_glyphs(opening.glyphs);
    // The questions go before the first frame, which clears them away: the table is drawn at
    // once, and again if an answer says the glyphs are drawn two cells wide or the tab stops
    // are not where the terminal's description puts them.
    pending_ =
        enter_ + opening.probe + opening.line_probe + opening.tab_probe + opening.restore_probe;
    read_size();
    open_terminal = this;
  }
  ~RealTerminal() override {
    close_real_terminal();
    if (open_terminal == this) open_terminal = nullptr;
  }

  // Takes the answer to a question a frame asked that is still on its way, waiting for it as long
  // as a frame would: let go of, the terminal would hand it to whatever reads it next (a shell
  // would take it as typed text). Keys that come meanwhile are dropped with it.
  void take_answer_in_flight() {
    try {
      while (asked_) {
        const long left = asked_at_ + kAnswerLimitNs - now_ns();
        if (left <= 0) break;
        read_input(Wait::drain, left);
        while (std::optional<TerminalInput> input = decoder_.next())
          if (input->cursor) measured(*input->cursor);
      }
    } catch (const InputEnded&) {
      // The terminal is gone: nothing more will come.
    }
  }

  // A frame is kept, not sent, until the table waits for a key that has not come yet: keys
  // already typed are taken first, and only the newest screen is drawn.
  void show(const Screen& screen, int cursor_row, int cursor_col) override {
    next_ = screen;
    next_row_ = cursor_row;
    next_col_ = cursor_col;
    has_next_ = true;
  }

  void show_question(const Screen& screen, int cursor_row, int cursor_col) override {
    show(screen, cursor_row, cursor_col);
    present();
  }

  PcKey read_key() override {
    for (;;) {
      catch_up();
      if (stop_refused()) bell();
      while (std::optional<TerminalInput> input = decoder_.next()) {
        if (input->cursor) {
          measured(*input->cursor);
          continue;
        }
        // Reports from a mouse the table did not ask for (another program left it on) are not
        // clicks on the table.
        if (input->mouse && !mouse_) continue;
        std::optional<PcKey> key = table_key(*input, place_.top, place_.left);
        if (!key) continue;
        // A key ends the wait for the size to hold: what it does is drawn at once.
        resizing_until_ = 0;
        // Ctrl-L is the terminal's own: whatever state the table is in, and under the notice
        // too, the screen is drawn again from nothing, as after a resize, over anything another
        // program wrote on it. The table never sees the key.
        if (*key == PcKey{pc::kCtrlL, 0}) {
          writer_.forget();
          whole_owed_ = true;
          continue;
        }
        if (key->ch == 0 && key->scan == pc::kPaste) paste_ = decoder_.take_paste();
        // The notice stands where the table would: nothing on it to act on.
        if (!table_place(rows_, cols_)) {
          bell();
          continue;
        }
        return *key;
      }
      // Keys that are already waiting are taken before anything is drawn.
      if (read_input(Wait::none)) continue;
      // A frame that would only queue behind what the terminal has not shown yet, or come
      // between the sizes of a resize still going on, waits, and with it the newest screen.
      if ((has_next_ || whole_owed_) && !decoder_.waiting() && !decoder_.pasting()) {
        const long wait = hold_wait();
        if (wait > 0) {
          read_input(Wait::drain, wait);
          continue;
        }
      }
      draw();
      read_input(Wait::key);
    }
  }

  // The bell goes out with the next frame, or before the next wait for a key, whichever comes
  // first: in the same write as what it rings for. It rings once for all the input that came
  // without a pause: a storm of keys the table has no use for (a paste, a key held down) rings
  // once, not once a key.
  void bell() override {
    if (rang_) return;
    pending_ += bel_;
    rang_ = true;
  }

  std::string take_paste() override { return std::exchange(paste_, std::string()); }

 private:
  // An answer to where the cursor is. To the width questions, asked first: a glyph of ambiguous
  // width took two cells where the cursor stands two columns on; the line-drawing set's line is
  // asked about next, and where it took two cells as well, nothing but ASCII is one cell wide.
  // To the tab question: where a tab from the first column ended. To the question whether a
  // saved cursor is gone back to twice: where the cursor stands after the second way back. A
  // late answer redraws the table whenever it comes; a missing one leaves it as it is. Any other
  // answer is to the question a frame asked, which lets the frames after it go; one that no
  // question asked for (another program's) is nothing.
  void measured(const CursorReport& report) {
    if (restore_probing_ &&
        (report.row == kRestoreProbeRow || report.row == kRestoreProbeRow + 1)) {
      // Back at the saved place after the second way back: the writer may go back to a place
      // it saved as often as it likes. Anything else leaves one way back for each save.
      restore_probing_ = false;
      if (report.row == kRestoreProbeRow && report.col == kRestoreProbeCol)
        writer_.set_restores_many(true);
      return;
    }
    if (tab_probing_ && report.row == kTabProbeRow) {
      // A tab from the first column ends on the first tab stop; where it ends elsewhere (the
      // stops were set anew), the writer moves without tabs, and what it drew with them is
      // drawn again.
      tab_probing_ = false;
      if (report.col == tab_width_) return;
      writer_.set_tabs(false);
      whole_owed_ = true;
      return;
    }
    if (line_probing_ && report.row == kLineProbeRow) {
      line_probing_ = false;
      line_wide_ = report.col == kProbeCol + 2;
      if (line_wide_ && writer_.glyphs() == Glyphs::one_cell) choose(Glyphs::ascii);
      return;
    }
    if (probing_ && report.row == kProbeRow) {
      probing_ = false;
      if (report.col == kProbeCol + 2) choose(line_wide_ ? Glyphs::ascii : Glyphs::one_cell);
      return;
    }
    if (!asked_) return;
    asked_ = false;
    // The link carried the frame and brought the answer back in this time.
    link_ns_ = now_ns() - asked_at_;
  }

  // Draws with `glyphs` from now on: the newest screen goes out whole, else the last one is
  // drawn again.
  void choose(Glyphs glyphs) {
    writer_.set_glyphs(glyphs);
    if (glyphs == Glyphs::one_cell) pending_ += enacs_;
    whole_owed_ = true;
  }

  enum class Wait { none, drain, key };

  // The writer has drawn at the terminal's size: the table stands in its place there, unless the
  // notice stands in for it (then the place it was last drawn at stays, as mouse reports are not
  // acted on under the notice).
  void drawn_at_size() {
    if (const std::optional<TablePlace> place = table_place(rows_, cols_)) place_ = *place;
  }

  // Sends the screen kept by show(), if any, and all else that waits, in one write. A frame that
  // follows the one before closely, on a link that may not have carried that one yet, asks the
  // terminal where its cursor is: the frames after it wait for the answer (hold_wait()).
  void present() {
    if (has_next_) {
      const long now = now_ns();
      pending_ += writer_.frame(next_, next_row_, next_col_, rows_, cols_);
      drawn_at_size();
      has_next_ = false;
      // Drawn whole where the writer forgot what the terminal shows: nothing more is owed.
      whole_owed_ = false;
      resizing_until_ = 0;
      if (asks_after_frame(now)) {
        pending_ += question_;
        asked_ = true;
        asked_at_ = now;
      }
      last_frame_at_ = now;
    }
    held_since_ = 0;
    flush();
  }

  // Draws what is owed before the table waits for a key: the newest screen, whole after a resize,
  // a return or Ctrl-L (the last one again when the table has drawn none since), and the bell.
  void draw() {
    if (whole_owed_ && !has_next_) {
      const std::size_t before = pending_.size();
      pending_ += writer_.redraw(rows_, cols_);
      if (pending_.size() > before) drawn_at_size();
      whole_owed_ = false;
      resizing_until_ = 0;
    }
    present();
  }

  // Whether the frame just written, at `now`, asks where the cursor is. Only where the frame
  // before may still be on its way: closer than kCloseFramesNs, and closer than twice what the
  // last answer took to come (a link that answered at once is asked again only now and then).
  // Never while an answer is awaited, and never with the cursor on the first row, where the
  // answer reads as a function key, or on a row the start-up's questions still await.
  bool asks_after_frame(long now) const {
    if (question_.empty() || asked_ || last_frame_at_ == 0) return false;
    const long since = now - last_frame_at_;
    if (since >= kCloseFramesNs) return false;
    if (since >= 2 * link_ns_ && now - asked_at_ < kAskAgainNs) return false;
    if (!table_place(rows_, cols_)) return false;
    const int row = place_.top + std::clamp(next_row_, 0, kTableRows - 1);
    return row != 0 && !(probing_ && row == kProbeRow) &&
           !(line_probing_ && row == kLineProbeRow) && !(tab_probing_ && row == kTabProbeRow) &&
           !(restore_probing_ && (row == kRestoreProbeRow || row == kRestoreProbeRow + 1));
  }

  // How long, in nanoseconds, what is owed is still to wait before it is drawn; 0 to draw it
  // now. A whole frame after a resize waits until the size has held for kSizeHeldNs (at most
  // kMostResizingNs from the first resize); any frame waits for the answer its predecessor asked
  // for (at most kAnswerLimitNs) and for the output queue (queue_wait()).
  long hold_wait() {
    const long now = now_ns();
    long wait = 0;
    if (whole_owed_ && resizing_until_ > now && now - resizing_since_ < kMostResizingNs)
      wait = std::min(resizing_until_, resizing_since_ + kMostResizingNs) - now;
    if (asked_ && now - asked_at_ < kAnswerLimitNs)
      wait = std::max(wait, asked_at_ + kAnswerLimitNs - now);
    if (has_next_) wait = std::max(wait, queue_wait());
    return wait;
  }

  // How long, in nanoseconds, the newest frame is still to wait for the terminal's output queue:
  // 0 when it is to be drawn now. The queue is what the tty reports (a serial line's driver
  // does), or else, on a line set to a speed below 38400 baud, what the bytes written so far
  // take at that speed. A pseudo-terminal reports no queue, and 38400 is the speed every one
  // starts with, whatever carries it. A frame waits at most kMostHeldNs.
  long queue_wait() {
    const long now = now_ns();
    if (held_since_ == 0) held_since_ = now;
    if (now - held_since_ >= kMostHeldNs) return 0;
    int queued = 0;
    if (::ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0) return kDrainDelayNs;
    return busy_until_ > now ? std::min(busy_until_ - now, kMostHeldNs) : 0;
  }

  // The speed of the output line in bytes a second when it is below 38400 baud, else 0.
  static long slow_line_speed() {
    termios settings{};
    if (::tcgetattr(STDOUT_FILENO, &settings) != 0) return 0;
    struct Speed {
      speed_t code;
      long baud;
    };
    constexpr Speed kSpeeds[] = {{B50, 50},     {B75, 75},      {B110, 110},   {B134, 134},
                                 {B150, 150},   {B200, 200},    {B300, 300},   {B600, 600},
                                 {B1200, 1200}, {B1800, 1800},  {B2400, 2400}, {B4800, 4800},
                                 {B9600, 9600}, {B19200, 19200}};
    const speed_t code = ::cfgetospeed(&settings);
    for (const Speed& speed : kSpeeds) {
      if (speed.code == code) return speed.baud / 10;  // a start bit, 8 data bits, a stop bit
    }
    return 0;
  }

  static long now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
  }

  // Reads what input there is into the decoder: none waits only for input already there, drain
  // at most drain_ns for the output queue to empty, key until a key comes (or the rest of an
  // escape sequence is overdue). True when input was read or a signal came.
  bool read_input(Wait wait, long drain_ns = 0) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // An open paste waits longer than an escape sequence: it ends at its end marker, and only a
    // paste whose end marker was lost comes to the end of the wait.
    const timespec now{0, 0};
    const timespec drain{drain_ns / 1'000'000'000L, drain_ns % 1'000'000'000L};
    const timespec escape_delay{0, kEscapeDelayNs};
    const timespec paste_delay{InputDecoder::kPasteDelayMs / 1000,
                               InputDecoder::kPasteDelayMs % 1000 * 1'000'000};
    // An answer to the width question may come in pieces, further apart than a key's.
    const timespec report_delay{0, kReportDelayNs};
    const bool report_coming =
        (probing_ || line_probing_ || tab_probing_ || restore_probing_ || asked_) &&
        decoder_.holds_report_start();
    const timespec* delay = wait == Wait::none    ? &now
                            : wait == Wait::drain ? &drain
                            : decoder_.pasting()  ? &paste_delay
                            : !decoder_.waiting() ? nullptr
                            : report_coming       ? &report_delay
                                                  : &escape_delay;
    // Only a pause in the input lets the bell ring again: while it has rung, the wait for a key
    // first looks for such a pause, then goes on waiting as before.
    const timespec bell_pause{0, kBellPauseNs};
    const bool bell_wait = rang_ && wait == Wait::key && delay == nullptr;
    const int ready = ::ppoll(&fd, 1, bell_wait ? &bell_pause : delay, wait_mask());
    if (ready < 0) {
      if (errno == EINTR) return true;  // a resize or a return from a suspension
      throw InputEnded{};
    }
    if (ready == 0) {
      if (bell_wait) {
        rang_ = false;
      } else if (wait == Wait::key) {
        decoder_.expire();
      }
      return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      throw InputEnded{};  // the terminal is gone: no key will ever come
    }
    return true;
  }

  // Takes the terminal again after a return from a suspension, and reads its size after that or
  // a resize: the terminal is then owed a whole frame, at once after a return, and after a resize
  // once the size has held (hold_wait()).
  void catch_up() {
    const bool back = continued();
    if (back) {
      // The screen modes go out again only if they were undone: the screen of the table's own
      // is entered once, or leaving it would not put the shell's screen back.
      if (!terminal_held()) pending_ += enter_;
      hold_terminal_again();
    }
    const bool resize = resized();
    if (!back && !resize) return;
    read_size();
    line_speed_ = slow_line_speed();
    writer_.forget();
    whole_owed_ = true;
    const long now = now_ns();
    if (back) {
      resizing_until_ = 0;
    } else {
      if (resizing_until_ == 0) resizing_since_ = now;
      resizing_until_ = now + kSizeHeldNs;
    }
  }

  void read_size() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows_ = size.ws_row;
      cols_ = size.ws_col;
    }
  }

  // One write for all that waits to be sent. A write that fails means the terminal is gone:
  // the table ends as a hang-up ends it.
  void flush() {
    if (pending_.empty()) return;
    const bool sent = write_all(STDOUT_FILENO, pending_);
    if (line_speed_ > 0) {
      const long now = now_ns();
      const long sending = static_cast<long>(pending_.size()) * (1'000'000'000L / line_speed_);
      busy_until_ = std::max(busy_until_, now) + sending;
    }
    pending_.clear();
    if (!sent) end_as_hung_up();
  }

  ScreenWriter writer_;
  // Where the table was last drawn: where the writer draws and mouse reports are read from.
  TablePlace place_;
  InputDecoder decoder_;
  std::string bel_;
  std::string enacs_;
  std::string enter_;       // what takes the terminal: screen, keypad and mouse modes
  std::string pending_;     // bytes for the next write
  bool rang_ = false;       // the bell rang since the input last paused
  std::string paste_;       // the characters of the last paste read
  bool mouse_;              // mouse reporting is on
  bool probing_;            // the width question is not answered yet
  bool line_probing_;       // the line-drawing set's width question is not answered yet
  bool line_wide_ = false;  // the line-drawing set is drawn two cells wide
  bool tab_probing_;        // the tab question is not answered yet
  bool restore_probing_;    // the question whether the cursor is gone back to twice, likewise
  int tab_width_;           // where the description puts the first tab stop
  Screen next_{};           // the newest screen, not drawn yet when has_next_
  int next_row_ = 0, next_col_ = 0;
  bool has_next_ = false;
  long held_since_ = 0;  // when the newest frame began to wait for the queue, 0 when it does not
  long line_speed_ = slow_line_speed();  // bytes a second of a slow line, 0 for any other
  long busy_until_ = 0;                  // when a slow line will have sent all written to it
  std::string question_;           // where is the cursor, asked after a frame close behind another
  bool asked_ = false;             // a frame asked it, and the answer has not come
  long asked_at_ = 0;              // when it was last asked
  long link_ns_ = kCloseFramesNs;  // how long the last answer took to come
  long last_frame_at_ = 0;         // when the last frame was sent, 0 before the first
  bool whole_owed_ = false;        // the terminal is to be drawn whole before the next wait
  long resizing_since_ = 0;        // when the first of the resizes still going on came
  long resizing_until_ = 0;        // when the size will have held long enough, 0: not resizing
  int rows_ = 24, cols_ = 80;
};

// Whether the terminal type is one of the xterm-compatible families, which take xterm's modes
// for the mouse and for pasting.
bool xterm_family(std::string_view type) {
  constexpr std::string_view kFamilies[] = {"xterm", "tmux",      "screen",  "rxvt", "putty",
                                            "st-",   "alacritty", "kitty",   "foot", "wezterm",
                                            "vte",   "gnome",     "konsole", "iterm"};
  for (std::string_view family : kFamilies) {
    if (type.substr(0, family.size()) == family) return true;
  }
  return false;
}

}  // namespace

bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = nullptr;
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v != nullptr && *v != '\0') {
      name = v;
      break;
    }
  }
  if (name == nullptr) return false;
  std::string_view locale(name);
  // language_territory.codeset@modifier: the codeset, or the whole name when it has no dot.
  locale = locale.substr(0, locale.find('@'));
  if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
    locale.remove_prefix(dot + 1);
  std::string codeset;
  for (char c : locale) {
    if (c == '-' || c == '_') continue;
    codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return codeset == "utf8";
}

bool reports_mouse(const TerminalCaps& caps, std::string_view type) {
  if (!caps.kmous.empty() || !caps.xm.empty()) return true;
  return xterm_family(type);
}

std::optional<std::pair<std::string, std::string>> paste_modes(const TerminalCaps& caps,
                                                               std::string_view type) {
  if (!caps.be.empty() && !caps.bd.empty()) return std::pair(caps.be, caps.bd);
  if (xterm_family(type)) return std::pair(std::string(kPasteOn), std::string(kPasteOff));
  return std::nullopt;
}

std::optional<PcKey> table_key(const TerminalInput& input, int top, int left) {
  if (!input.mouse) return input.key;
  const MouseReport& m = *input.mouse;
  if (m.motion) return std::nullopt;
  MouseEvent event;
  event.release = !m.press;
  switch (m.button) {
    case MouseReport::Button::left:
      event.button = MouseEvent::Button::left;
      break;
    case MouseReport::Button::right:
      event.button = MouseEvent::Button::right;
      break;
    case MouseReport::Button::wheel_up:
    case MouseReport::Button::wheel_down:
      // A terminal that reports the wheel's "release" would otherwise scroll twice a turn.
      if (event.release) return std::nullopt;
      event.button = m.button == MouseReport::Button::wheel_up ? MouseEvent::Button::wheel_up
                                                               : MouseEvent::Button::wheel_down;
      break;
    case MouseReport::Button::other:
      // The older report form lets go of a button without naming it.
      if (!event.release) return std::nullopt;
      event.button = MouseEvent::Button::none;
      break;
    default:
      return std::nullopt;  // the middle button
  }
  event.row = m.row - top;
  event.col = m.col - left;
  return PcKey{0, pc::kMouse, event};
}

// The question where the cursor stands.
std::string cursor_question(const TerminalCaps& caps) {
  // Where the entry has no u7, a terminal that takes the ANSI cursor move takes the ANSI question.
  return !caps.u7.empty()                ? caps.u7
         : caps.cup.starts_with("\x1b[") ? std::string("\x1b[6n")
                                         : std::string();
}

std::string width_probe(const TerminalCaps& caps) {
  const std::string ask = cursor_question(caps);
  if (ask.empty()) return {};
  // The up triangle, as UTF-8.
  return expand_capability(caps.cup, kProbeRow, kProbeCol) + "\xe2\x96\xb2" + ask;
}

std::string line_width_probe(const TerminalCaps& caps) {
  const std::string ask = cursor_question(caps);
  if (ask.empty() || caps.smacs.empty() || caps.rmacs.empty() || caps.acs_not_in_utf8) return {};
  // The terminal's own letter for the horizontal line, which in UTF-8 must be ASCII.
  char line = 0;
  for (std::size_t i = 0; i + 1 < caps.acsc.size(); i += 2) {
    if (caps.acsc[i] == 'q') line = caps.acsc[i + 1];
  }
  if (line < 0x20 || line > 0x7E) return {};
  return expand_capability(caps.cup, kLineProbeRow, kProbeCol) + caps.enacs + caps.smacs + line +
         caps.rmacs + ask;
}

std::string restore_probe(const TerminalCaps& caps) {
  const std::string ask = cursor_question(caps);
  if (ask.empty() || caps.sc.empty() || caps.rc.empty()) return {};
  return expand_capability(caps.cup, kRestoreProbeRow, kRestoreProbeCol) + caps.sc +
         expand_capability(caps.cup, 0, 0) + caps.rc +
         expand_capability(caps.cup, kRestoreProbeRow + 1, 1) + caps.rc + ask;
}

// Where the writer moves by tabs, the question where a tab from the first column ends.
std::string tab_probe(const TerminalCaps& caps) {
  const std::string ask = cursor_question(caps);
  if (ask.empty() || caps.ht.empty() || caps.tab_width <= 0) return {};
  return expand_capability(caps.cup, kTabProbeRow, 0) + caps.ht + ask;
}

namespace {

// The description of the terminal type that TERM names, where the table can be drawn on it;
// else nothing, with `error` saying why.
std::optional<TerminalCaps> drawable_caps(const char* type, std::string& error) {
  if (type == nullptr || *type == '\0') {
    error = "TERM is not set; cannot draw the table";
    return std::nullopt;
  }
  if (std::strcmp(type, "dumb") == 0) {
    error = "the terminal type 'dumb' cannot draw the table";
    return std::nullopt;
  }
  bool no_screen = false;
  std::optional<TerminalCaps> caps = read_terminfo(type, &no_screen);
  if (!caps) {
    error = no_screen ? "the terminal type '" + printable(type) + "' cannot draw the table"
                      : "unknown terminal type '" + printable(type) + "'";
    return std::nullopt;
  }
  if (std::optional<std::string> why = refusal(*caps, printable(type))) {
    error = *why;
    return std::nullopt;
  }
  return caps;
}

// What the table sends to take the terminal over and to give it back.
struct Modes {
  std::string enter, restore;
};

// `line_drawing`: the line-drawing set is enabled at the start; `line_set`: it may be used.
Modes terminal_modes(const TerminalCaps& caps, std::string_view type, bool line_drawing,
                     bool line_set, bool with_mouse) {
  // The entry's own way to turn reporting on and off, where it has one.
  const std::string mouse_on =
      caps.xm.empty() ? std::string(kMouseOn) : expand_capability(caps.xm, 1);
  const std::string mouse_off =
      caps.xm.empty() ? std::string(kMouseOff) : expand_capability(caps.xm, 0);
  Modes modes;
  modes.enter = caps.smcup;
  if (line_drawing) modes.enter += caps.enacs;
  modes.enter += caps.smkx;
  if (with_mouse) modes.enter += mouse_on;
  const auto paste = paste_modes(caps, type);
  if (paste) modes.enter += paste->first;
  // The cleared screen goes first, so that a terminal without a screen of its own for the table
  // is left empty with the cursor at the top; on one with it, the clear is of that screen only.
  modes.restore = caps.sgr0 + caps.clear;
  if (line_set && caps.sgr0.find(caps.rmacs) == std::string::npos) modes.restore += caps.rmacs;
  modes.restore += caps.cnorm + caps.rmkx;
  if (with_mouse) modes.restore += mouse_off;
  if (paste) modes.restore += paste->second;
  modes.restore += caps.rmcup;
  return modes;
}

}  // namespace

std::unique_ptr<Terminal> open_real_terminal(bool mouse, bool ascii, std::string& error) {
  if (open_now) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  std::optional<TerminalCaps> caps = drawable_caps(type, error);
  if (!caps) return nullptr;

  // Of the locale only the character set matters: the table writes its own numbers and texts,
  // and asks the C library for nothing that depends on the locale, so none is loaded.
  const bool utf8 =
      utf8_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  const char* no_color = std::getenv("NO_COLOR");
  const ColourMode colours = colour_mode(*caps, no_color != nullptr && *no_color != '\0');
  const bool with_mouse = mouse && reports_mouse(*caps, type);
  // `ESC [ M` starts a mouse report, unless the terminal sends it for a key (cons25's F1) and
  // neither reports nor says that its reports start so.
  bool key_is_x10 = false;
  for (const KeySequence& key : caps->keys)
    key_is_x10 = key_is_x10 || key.bytes.starts_with("\x1b[M");
  const bool x10_mouse = with_mouse || caps->kmous.starts_with("\x1b[M") || !key_is_x10;

  Opening opening;
  opening.mouse = with_mouse;
  opening.x10_mouse = x10_mouse;
  opening.glyphs = ascii ? Glyphs::ascii : utf8 ? Glyphs::unicode : Glyphs::line_drawing;
  // Only a terminal that speaks UTF-8 can draw a glyph two cells wide.
  if (opening.glyphs == Glyphs::unicode) opening.probe = width_probe(*caps);
  if (!opening.probe.empty()) opening.line_probe = line_width_probe(*caps);
  opening.tab_probe = tab_probe(*caps);
  opening.restore_probe = restore_probe(*caps);
  opening.question = cursor_question(*caps);
  // The line-drawing set may be used after the answer to the width question, too.
  const bool line_set =
      opening.glyphs == Glyphs::line_drawing || (!opening.probe.empty() && !caps->acs_not_in_utf8);

  Modes modes =
      terminal_modes(*caps, type, opening.glyphs == Glyphs::line_drawing, line_set, with_mouse);
  if (!hold_terminal(STDIN_FILENO, STDOUT_FILENO, modes.restore)) {
    error = "cannot read the terminal's settings";
    return nullptr;
  }
  open_now = true;
  opening.enter = std::move(modes.enter);
  return std::make_unique<RealTerminal>(*caps, utf8, colours, std::move(opening));
}

void close_real_terminal() {
  if (open_terminal != nullptr) open_terminal->take_answer_in_flight();
  release_terminal();
  open_now = false;
}

}  // namespace tavorn
