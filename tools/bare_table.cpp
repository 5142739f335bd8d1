// A yardstick for the table's own costs: the table's first screens (the welcome window while the
// deck is shuffled, the main menu over the bet grid and the cue sheet, the bet lists of Bet Amts
// and the first page of Symbols) drawn with ncurses and nothing else, in the same colours, centred
// the same way. Any key leaves the welcome window; Up, Down, Home and End move the menu's
// highlight; Enter on Bet Amts shows the player bets, then the barred bets, then the table again,
// a key each; Enter on Symbols shows the symbols until Esc; Esc in the menu asks whether to quit
// and y quits. What the measuring tool sees of this program is the least that drawing these
// screens can cost.
//
// With --mono it draws without colours: everything in the terminal's own colours, the highlight
// in reverse video, the least a table could send on a monochrome terminal.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstring>

namespace {

constexpr int kRows = 16;
constexpr int kCols = 40;
constexpr int kMenuItems = 13;
constexpr int kSymbolsItem = 9;
constexpr int kBetAmtsItem = 11;

// One row of a screen: its 40 cells, and a letter per cell for the cell's look: W bright white
// on black, g grey on black, S black on grey (the highlight).
struct Row {
  const wchar_t* text;
  const char* looks;
};

const Row kWelcome[kRows] = {
    {L"┌───── Welcome to the Faro Table! ─────┐", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│ Minimum bet is $2                    │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│ Maximum bet is $100                  │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│ 3 parleys are allowed                │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│ Opening new card deck                │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│                                      │", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"└──────────────────────────────────────┘", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L" Done shuffling -- press Enter          ", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
};
const Row kMainMenu[kRows] = {
    {L"┌─ Menu ─┐┌──────── FARO TABLE ────────┐", "ggggggggggWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Deal    ││ A♠2♠3♠4♠5♠6♠7♠8♠9♠T♠J♠Q♠K♠ │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Player 1││                            │", "gSSSSSSSSgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Player 2││                            │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Player 3││                            │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Player 4││                            │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Player 5││                            │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│        │└────────────────────────────┘", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│        │┌──────── Cue Sheet ─────────┐", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│        ││ A♠      6♠      J♠         │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Symbols ││ 2♠ •    7♠      Q♠         │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Bet Grid││ 3♠      8♠      K♠         │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Bet Amts││ 4♠      9♠                 │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"│Winnings││ 5♠      T♠      Soda: 2    │", "gWWWWWWWWgWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L"└────────┘└────────────────────────────┘", "ggggggggggWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {L" F1=Help  Arrows/Enter=Pick  Esc=Exit   ", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
};

// A window over the whole table, all bright white on black.
#define FULL(text) \
  { L##text, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" }
// The player bets, with no stake on the table; the barred bets are the same window under another
// title and prompt.
const Row kPlayerBets[kRows] = {
    FULL("┌──────────── Player Bets ─────────────┐"),
    FULL("│                                      │"),
    FULL("│Player 1:                             │"),
    FULL("│Player 2:                             │"),
    FULL("│Player 3:                             │"),
    FULL("│Player 4:                             │"),
    FULL("│Player 5:                             │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("│                                      │"),
    FULL("└──────────────────────────────────────┘"),
    FULL(" Enter or Esc shows barred bets         "),
};
const Row kBarredBetsTitle = FULL("┌──────────── Barred Bets ─────────────┐");
const Row kBarredBetsPrompt = FULL(" Enter or Esc returns to game           ");
const Row kSymbols[kRows] = {
    FULL("┌──────── Faro Display Symbols ────────┐"),
    FULL("│     FARO TABLE -- DISPLAY SYMBOLS    │"),
    FULL("│                                      │"),
    FULL("│Up/Down scroll, Esc returns.          │"),
    FULL("│                                      │"),
    FULL("│THE RANKS                             │"),
    FULL("│A♠ 2♠ 3♠ 4♠ 5♠ 6♠ 7♠                  │"),
    FULL("│8♠ 9♠ T♠ J♠ Q♠ K♠                     │"),
    FULL("│Every rank letter is followed by the  │"),
    FULL("│spade sign ♠.  T is the ten.          │"),
    FULL("│                                      │"),
    FULL("│THE BET GRID                          │"),
    FULL("│One row per player, a two-character   │"),
    FULL("│symbol under each rank:               │"),
    FULL("└──────────────────────────────────────┘"),
    FULL(" Up/Down scrolls;  Esc returns to game  "),
};
#undef FULL

bool mono = false;

// The colour pair of a look, or with --mono its video attribute.
short pair_of(char look) {
  if (mono) return 0;
  switch (look) {
    case 'g':
      return 2;
    case 'S':
      return 3;
    default:
      return 1;
  }
}
attr_t attr_of(char look) {
  return mono && look == 'S' ? A_REVERSE : A_NORMAL;
}

int top = 0;
int left = 0;

void draw_row(int r, const Row& row) {
  for (int c = 0; c < kCols;) {
    int end = c;
    while (end < kCols && row.looks[end] == row.looks[c]) ++end;
    attr_set(attr_of(row.looks[c]), pair_of(row.looks[c]), nullptr);
    mvaddnwstr(top + r, left + c, row.text + c, end - c);
    c = end;
  }
}

void draw(const Row (&screen)[kRows]) {
  for (int r = 0; r < kRows; ++r) draw_row(r, screen[r]);
}

// Paints menu item `item` (0-12) of the main menu plain or highlighted.
void paint_item(int item, bool highlighted) {
  const char look = highlighted ? 'S' : 'W';
  mvchgat(top + 1 + item, left + 1, 8, attr_of(look), pair_of(look), nullptr);
}

void show_status(const char* text) {
  attr_set(attr_of('W'), pair_of('W'), nullptr);
  mvaddnstr(top + kRows - 1, left, text, kCols);
  clrtoeol();
}

// The main menu again after a window over the whole table, the highlight on `item`.
void draw_main_menu(int item) {
  draw(kMainMenu);
  paint_item(1, false);
  paint_item(item, true);
}

}  // namespace

int main(int argc, char** argv) {
  mono = argc > 1 && std::strcmp(argv[1], "--mono") == 0;
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  // The cursor keys as a terminal sends them outside keypad-transmit mode, too.
  define_key("\033[A", KEY_UP);
  define_key("\033[B", KEY_DOWN);
  define_key("\033[H", KEY_HOME);
  define_key("\033[F", KEY_END);
  if (!mono) {
    start_color();
    use_default_colors();
    init_pair(1, 15, COLOR_BLACK);
    init_pair(2, COLOR_WHITE, COLOR_BLACK);
    init_pair(3, COLOR_BLACK, COLOR_WHITE);
  }
  top = (LINES - kRows) / 2;
  left = (COLS - kCols) / 2;

  draw(kWelcome);
  move(top + kRows - 1, left + 31);
  refresh();
  getch();

  draw(kMainMenu);
  int item = 1;
  for (;;) {
    move(top + 1 + item, left + 1);
    refresh();
    int key = getch();
    int next = item;
    if (key == KEY_UP) next = item == 0 ? kMenuItems - 1 : item - 1;
    if (key == KEY_DOWN) next = item == kMenuItems - 1 ? 0 : item + 1;
    if (key == KEY_HOME) next = 0;
    if (key == KEY_END) next = kMenuItems - 1;
    if (key == 27) {
      show_status(" Do you want to quit? (y,n): ");
      refresh();
      int answer = getch();
      if (answer == 'y' || answer == 'Y') break;
      show_status(" F1=Help  Arrows/Enter=Pick  Esc=Exit");
      continue;
    }
    if (key == ERR) break;
    if ((key == '\r' || key == KEY_ENTER) && item == kBetAmtsItem) {
      // The cursor where the table leaves it, below the last player's line.
      draw(kPlayerBets);
      move(top + 7, left + 1);
      refresh();
      getch();
      draw_row(0, kBarredBetsTitle);
      draw_row(kRows - 1, kBarredBetsPrompt);
      move(top + 7, left + 1);
      refresh();
      getch();
      draw_main_menu(item);
      continue;
    }
    if ((key == '\r' || key == KEY_ENTER) && item == kSymbolsItem) {
      draw(kSymbols);
      refresh();
      while (getch() != 27) {
      }
      draw_main_menu(item);
      continue;
    }
    if (next != item) {
      paint_item(item, false);
      paint_item(next, true);
      item = next;
    }
  }
  endwin();
  return 0;
}
