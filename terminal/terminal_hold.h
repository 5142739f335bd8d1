// Holding the terminal and giving it back, on every way out.
//
// While the table holds the terminal its settings are raw (no echo, no line editing, Ctrl-C,
// Ctrl-\, Ctrl-S and Ctrl-Q come as keys; Ctrl-Z still suspends) and every signal whose default
// ends the program gives the terminal back first: the restore bytes (reset attributes, clear
// screen, cursor shown, keypad and mouse off, main screen back), then the settings found at the
// start. SIGTERM, SIGHUP, SIGQUIT and SIGINT then end the program with 128 + the signal; a crash
// goes on as it would have; any other such signal ends the program as it would have. The
// restore bytes wait a few hundred milliseconds at most for a terminal that reads nothing; the
// settings go back whether or not they went out. Ctrl-Z gives the terminal back and stops; the
// return is for the reader to notice (continued()) and take the terminal again. Where no shell
// could continue the program (its process group is orphaned, and the kernel discards the stop),
// Ctrl-Z keeps the terminal, or takes it back at once, and the reader rings the bell
// (stop_refused()).
//
// Resizes, stops and returns are held back while the table draws or thinks, and let through only
// while it waits for input (wait_mask()): a frame is never cut by a stop, and no return or resize
// is missed between a look at the flags and the wait.
#pragma once

#include <signal.h>

#include <string>

namespace tavorn {

// Takes the terminal whose keys come on `in` and whose screen is written on `out`: keeps its
// settings and `restore_bytes`, makes it raw and installs the handlers. False, with the terminal
// untouched, when its settings cannot be read.
bool hold_terminal(int in, int out, const std::string& restore_bytes);

// Gives the terminal back (restore bytes, then settings) and removes the handlers. Safe to call
// more than once and when the terminal was never held.
void release_terminal();

// Takes the terminal again after a return from a suspension: raw settings once more, also when
// it is still held (a stop that could not be caught leaves it held, and the shell may have
// changed the settings meanwhile).
void hold_terminal_again();

// The terminal is gone (a write to it failed): gives back what can be given back and ends the
// program as SIGHUP does, with 128 + SIGHUP.
[[noreturn]] void end_as_hung_up();

// True while the terminal is held, false once it was given back (at a suspension, say).
bool terminal_held();

// Whether a resize or a return from a stop came since the last call; each call clears its flag.
bool resized();
bool continued();
// Whether a Ctrl-Z could not stop the program since the last call (no shell stands by to
// continue it); clears the flag. The terminal is still, or again, the table's.
bool stop_refused();

// The signal mask to wait for input with: the held-back signals let through.
const sigset_t* wait_mask();

}  // namespace tavorn
