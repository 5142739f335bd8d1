#!/usr/bin/env python3
"""Measures the real table in a pseudo-terminal, side by side with bare_table.

Both programs run in an 80 x 25 pty with TERM=xterm-256color and a UTF-8 locale. For each the
tool measures the time from start to the first full frame (the welcome window with " Done
shuffling -- press Enter "), the bytes written and the time taken for each highlight move of the
main menu, and the peak resident memory (VmHWM of the program's own process). For the table it
also measures a Deal and a bet placed. It prints a table of figures and the ratios of the table's
to bare_table's.

    tools/measure_pty.py --tavorn build-bench/tavorn --bare build-bench/bare_table

Standard library only.
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import termios
import time

ROWS, COLS = 25, 80
FIRST_FRAME = b" Done shuffling -- press Enter "
DOWN, UP, ENTER, ESC = b"\x1b[B", b"\x1b[A", b"\r", b"\x1b"


class Program:
    """One program running in its own pty; the pid is the program's own (no shell between)."""

    def __init__(self, argv, cwd):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        env.pop("NO_COLOR", None)
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.fd = master
        self.output = bytearray()
        self.last_byte = None  # when the latest output arrived

    def read_until(self, marker, timeout=10.0):
        """Reads until marker has come; gives the time the marker's chunk arrived."""
        deadline = time.perf_counter() + timeout
        while marker not in self.output:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise TimeoutError(f"no {marker!r} within {timeout} s")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                self._read_chunk()
        return time.perf_counter()

    def read_reply(self, quiet=0.03, timeout=5.0, wait=True):
        """Reads a reply until the program has been quiet for `quiet` seconds.

        Gives (bytes, time of the last byte). With wait, the reply must bring at least one byte;
        without, a program already quiet gives nothing and the time of its latest output."""
        start = len(self.output)
        deadline = time.perf_counter() + timeout
        got = False
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                if got or not wait:
                    break
                continue
            if not self._read_chunk():
                break
            got = True
        if wait and not got:
            raise TimeoutError("no reply")
        return bytes(self.output[start:]), self.last_byte

    def key(self, data, quiet=0.03):
        """Sends one keystroke; gives (reply bytes, seconds from the key to the reply's end)."""
        sent = time.perf_counter()
        os.write(self.fd, data)
        reply, last = self.read_reply(quiet)
        return reply, last - sent

    def cpu_seconds(self):
        """CPU time the program has used: from schedstat (nanoseconds), else from stat (ticks)."""
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def quit(self):
        self.key(ESC, quiet=0.1)
        try:
            os.write(self.fd, b"y")
        except OSError:
            pass
        deadline = time.perf_counter() + 5
        status = None
        while time.perf_counter() < deadline:
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.05)
                if ready:
                    self._read_chunk()
            except OSError:
                pass
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            status = None
        if status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        return status

    def _read_chunk(self):
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return False
        self.output += chunk
        if chunk:
            self.last_byte = time.perf_counter()
        return bool(chunk)


def start(argv, cwd):
    """Starts a program; gives it with its start-up time and CPU time to the first full frame."""
    program = Program(argv, cwd)
    program.read_until(FIRST_FRAME)
    # The frame is whole once the program has gone quiet after its last row.
    _, last = program.read_reply(quiet=0.05, wait=False)
    return program, last - program.started, program.cpu_seconds()


class Figures:
    """What one kind of step cost: bytes, reply times and CPU per step, pooled over sessions."""

    def __init__(self):
        self.sizes, self.times, self.cpus = [], [], []
        self.example = None

    def measure(self, program, keys):
        """Sends the keys (one step); records the bytes, the reply time and the CPU of them all."""
        cpu = program.cpu_seconds()
        size, took, replies = 0, 0.0, []
        for k in keys:
            reply, t = program.key(k)
            size += len(reply)
            took += t
            replies.append(reply)
        self.cpus.append(program.cpu_seconds() - cpu)
        self.sizes.append(size)
        self.times.append(took)
        if self.example is None:
            self.example = replies


def start_up(argv, cwd):
    """Start-up to the first full frame: (wall seconds, CPU seconds) of one run."""
    program, wall, cpu = start(argv, cwd)
    program.key(ENTER)
    program.quit()
    return wall, cpu


def session(argv, cwd, args, table, figures):
    """One session: start-up, highlight moves, and for the table bets and Deals; then quit.

    Adds what it measured to figures; gives the peak memory and the exit status."""
    program, _, _ = start(argv, cwd)
    reply, _ = program.key(ENTER, quiet=0.1)
    figures["main menu"].sizes.append(len(reply))
    for _ in range(args.moves):
        figures["move"].measure(program, [DOWN])
    if table:
        # The highlight is back on Player 1 (moves come in whole turns of the 13 items): Enter
        # opens the Bet Action menu on Normal Bets. Each bet: Enter opens the rank picker, Down
        # goes to the next rank (the picker opens on the rank picked last), Enter places the
        # stake and the Bet Action menu comes back.
        program.key(ENTER)
        for n in range(args.bets):
            figures["bet"].measure(program, [ENTER] + ([DOWN] if n else []) + [ENTER])
        program.key(ESC)  # done betting: the main menu on Player 1
        program.key(UP)  # onto Deal
        for _ in range(args.deals):
            figures["deal"].measure(program, [ENTER])
    peak = program.peak_kib()
    return peak, program.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavorn", required=True, help="the built table program")
    parser.add_argument("--bare", required=True, help="the built bare_table program")
    parser.add_argument("--runs", type=int, default=21, help="start-ups of each program")
    parser.add_argument("--sessions", type=int, default=3, help="sessions of each program")
    parser.add_argument("--moves", type=int, default=52, help="highlight moves per session")
    parser.add_argument("--deals", type=int, default=20, help="Deals per session (at most 25)")
    parser.add_argument("--bets", type=int, default=12, help="bets per session (at most 13)")
    parser.add_argument("--show", action="store_true", help="print the replies of one step")
    args = parser.parse_args()
    if args.moves % 13 or not 0 < args.deals <= 25 or not 0 < args.bets <= 13:
        parser.error("--moves must be a multiple of 13, --deals 1-25, --bets 1-13")
    tavorn = [os.path.abspath(args.tavorn)]
    bare = [os.path.abspath(args.bare)]
    cwd = os.path.dirname(tavorn[0])

    # Everything alternates between the two programs, so both see the same machine.
    starts = {"tavorn": [], "bare": []}
    for _ in range(args.runs):
        starts["tavorn"].append(start_up(tavorn, cwd))
        starts["bare"].append(start_up(bare, cwd))
    kinds = ("main menu", "move", "bet", "deal")
    figs = {name: {k: Figures() for k in kinds} for name in ("tavorn", "bare")}
    peaks = {"tavorn": [], "bare": []}
    statuses = {"tavorn": [], "bare": []}
    for _ in range(args.sessions):
        for name, argv in (("tavorn", tavorn), ("bare", bare)):
            peak, status = session(argv, cwd, args, name == "tavorn", figs[name])
            peaks[name].append(peak)
            statuses[name].append(status)

    rows = []

    def add(label, values, unit, fmt="{:.3f}"):
        t, b = values
        ratio = f"{t / b:.2f}" if b else "-"
        rows.append((label, fmt.format(t) + unit, fmt.format(b) + unit if b is not None else "-",
                     ratio if b is not None else "-"))

    def both(f):
        return f(figs["tavorn"]), f(figs["bare"])

    med = statistics.median
    for i, what in ((0, "start-up to first frame"), (1, "CPU to first frame")):
        add(f"{what}, median", [med(x[i] for x in starts[n]) * 1e3 for n in starts], " ms")
        add(f"{what}, least", [min(x[i] for x in starts[n]) * 1e3 for n in starts], " ms")
    for i, what in ((0, "start-up"), (1, "CPU to first frame")):
        pairs = [t[i] / b[i] for t, b in zip(starts["tavorn"], starts["bare"]) if b[i]]
        rows.append((f"{what}, median of paired ratios", "", "", f"{med(pairs):.2f}"))
    add("bytes for the main menu", both(lambda f: med(f["main menu"].sizes)), " B", "{:.0f}")
    add("bytes per highlight move, mean", both(lambda f: statistics.mean(f["move"].sizes)), " B",
        "{:.1f}")
    add("bytes per highlight move, most", both(lambda f: max(f["move"].sizes)), " B", "{:.0f}")
    add("reply to a highlight move, median", both(lambda f: med(f["move"].times) * 1e3), " ms")
    add("CPU per highlight move, median", both(lambda f: med(f["move"].cpus) * 1e6), " us",
        "{:.0f}")
    for kind, label in (("bet", "bet placed (Enter, Down, Enter)"), ("deal", "Deal (Enter)")):
        f = figs["tavorn"][kind]
        add(f"bytes per {label}, mean", (statistics.mean(f.sizes), None), " B", "{:.1f}")
        add(f"bytes per {label}, most", (max(f.sizes), None), " B", "{:.0f}")
        add(f"reply to a {label}, median", (med(f.times) * 1e3, None), " ms")
        add(f"CPU per {label}, median", (med(f.cpus) * 1e6, None), " us", "{:.0f}")
    add("peak memory (VmHWM), most", (max(peaks["tavorn"]), max(peaks["bare"])), " KiB", "{:.0f}")

    print(f"{COLS} x {ROWS} pty, TERM=xterm-256color, LC_ALL=C.UTF-8, {os.cpu_count()} cores; "
          f"{args.runs} start-ups and {args.sessions} sessions of each program; per session "
          f"{args.moves} moves, {args.bets} bets, {args.deals} Deals")
    header = ("measure", "tavorn", "bare_table", "ratio")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(4)]

    def line(r):
        return "  ".join(v.ljust(w) if i == 0 else v.rjust(w)
                         for i, (v, w) in enumerate(zip(r, widths)))

    print(line(header))
    print("-" * len(line(header)))
    for r in rows:
        print(line(r))
    if args.show:
        for kind in ("move", "bet", "deal"):
            for i, reply in enumerate(figs["tavorn"][kind].example or []):
                print(f"tavorn {kind} reply {i + 1} ({len(reply)} B): {reply!r}")
        print(f"bare_table move reply ({len(figs['bare']['move'].example[0])} B): "
              f"{figs['bare']['move'].example[0]!r}")
    failed = False
    for name, sts in statuses.items():
        for status in sts:
            if status is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                print(f"warning: {name} did not end cleanly after Esc, y (status {status})")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
