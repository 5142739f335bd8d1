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


def moves(program, count, key=DOWN):
    """count highlight moves; gives the per-move bytes, reply times and the CPU per move."""
    sizes, times = [], []
    cpu = program.cpu_seconds()
    for _ in range(count):
        reply, took = program.key(key)
        sizes.append(len(reply))
        times.append(took)
    return sizes, times, (program.cpu_seconds() - cpu) / count


def startups(argv, cwd, runs):
    """Start-up to the first frame, measured `runs` times; the median of wall and CPU time."""
    walls, cpus = [], []
    for _ in range(runs):
        program, wall, cpu = start(argv, cwd)
        walls.append(wall)
        cpus.append(cpu)
        program.key(ENTER)
        program.quit()
    return statistics.median(walls), statistics.median(cpus)


def session(argv, cwd, moves_count, deals, bets, table):
    """One session: start-up, highlight moves, and for the table bets and Deals; then quit."""
    figures = {}
    program, _, _ = start(argv, cwd)
    reply, _ = program.key(ENTER, quiet=0.1)
    figures["main menu bytes"] = len(reply)
    sizes, times, cpu = moves(program, moves_count)
    figures["move"] = (sizes, times, cpu)
    if table:
        # The highlight is back on Player 1: Enter opens the Bet Action menu on Normal Bets.
        program.key(ENTER)
        bet_sizes, bet_times = [], []
        bet_cpu = program.cpu_seconds()
        for n in range(bets):
            a, ta = program.key(ENTER)  # Normal Bets: the rank picker opens
            if n > 0:
                b, tb = program.key(DOWN)  # the next rank
            else:
                b, tb = b"", 0.0
            c, tc = program.key(ENTER)  # the stake is placed; the Bet Action menu comes back
            bet_sizes.append(len(a) + len(b) + len(c))
            bet_times.append(ta + tb + tc)
        figures["bet"] = (bet_sizes, bet_times, (program.cpu_seconds() - bet_cpu) / max(bets, 1))
        program.key(ESC)  # done betting: the main menu on Player 1
        program.key(UP)  # onto Deal
        deal_sizes, deal_times = [], []
        deal_cpu = program.cpu_seconds()
        for _ in range(deals):
            reply, took = program.key(ENTER)
            deal_sizes.append(len(reply))
            deal_times.append(took)
        figures["deal"] = (deal_sizes, deal_times, (program.cpu_seconds() - deal_cpu) / deals)
    figures["peak kib"] = program.peak_kib()
    figures["exit"] = program.quit()
    return figures


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavorn", required=True, help="the built table program")
    parser.add_argument("--bare", required=True, help="the built bare_table program")
    parser.add_argument("--runs", type=int, default=15, help="start-ups of each program")
    parser.add_argument("--moves", type=int, default=52, help="highlight moves per session")
    parser.add_argument("--deals", type=int, default=20, help="Deals (at most 25: one deck)")
    parser.add_argument("--bets", type=int, default=12, help="bets placed (at most 13)")
    parser.add_argument("--show", action="store_true", help="print one reply of each kind")
    args = parser.parse_args()
    tavorn = [os.path.abspath(args.tavorn)]
    bare = [os.path.abspath(args.bare)]
    cwd = os.path.dirname(tavorn[0])

    # Start-ups alternate between the two programs, so both see the same machine.
    t_walls, t_cpus, b_walls, b_cpus = [], [], [], []
    for _ in range(args.runs):
        w, c = startups(tavorn, cwd, 1)
        t_walls.append(w)
        t_cpus.append(c)
        w, c = startups(bare, cwd, 1)
        b_walls.append(w)
        b_cpus.append(c)
    t = session(tavorn, cwd, args.moves, args.deals, args.bets, table=True)
    b = session(bare, cwd, args.moves, 0, 0, table=False)

    rows = []

    def add(name, tavorn_value, bare_value, unit, fmt="{:.3f}"):
        ratio = tavorn_value / bare_value if bare_value else None
        rows.append((name, fmt.format(tavorn_value) + unit,
                     fmt.format(bare_value) + unit if bare_value is not None else "-",
                     f"{ratio:.2f}" if ratio is not None else "-"))

    add("start-up to first frame (median)", statistics.median(t_walls) * 1e3,
        statistics.median(b_walls) * 1e3, " ms")
    add("CPU to first frame (median)", statistics.median(t_cpus) * 1e3,
        statistics.median(b_cpus) * 1e3, " ms")
    add("bytes for the main menu", t["main menu bytes"], b["main menu bytes"], " B", "{:.0f}")
    ts, tt, tc = t["move"]
    bs, bt, bc = b["move"]
    add("bytes per highlight move (mean)", mean(ts), mean(bs), " B", "{:.1f}")
    add("bytes per highlight move (max)", max(ts), max(bs), " B", "{:.0f}")
    add("reply per highlight move (median)", statistics.median(tt) * 1e3,
        statistics.median(bt) * 1e3, " ms")
    add("CPU per highlight move", tc * 1e6, bc * 1e6, " us", "{:.0f}")
    for kind, label in (("bet", "bet placed (Enter, Down, Enter)"), ("deal", "Deal")):
        sizes, times, cpu = t[kind]
        rows.append((f"bytes per {label} (mean)", f"{mean(sizes):.1f} B", "-", "-"))
        rows.append((f"bytes per {label} (max)", f"{max(sizes)} B", "-", "-"))
        rows.append((f"reply per {label} (median)", f"{statistics.median(times) * 1e3:.3f} ms",
                     "-", "-"))
        rows.append((f"CPU per {label}", f"{cpu * 1e6:.0f} us", "-", "-"))
    add("peak memory (VmHWM)", t["peak kib"], b["peak kib"], " KiB", "{:.0f}")

    print(f"tavorn in an {COLS} x {ROWS} pty, TERM=xterm-256color, LC_ALL=C.UTF-8; "
          f"{os.cpu_count()} cores; {args.runs} start-ups each, {args.moves} moves, "
          f"{args.bets} bets, {args.deals} Deals")
    widths = [max(len(r[i]) for r in rows + [("measure", "tavorn", "bare", "ratio")])
              for i in range(4)]
    header = ("measure", "tavorn", "bare_table", "ratio")
    widths = [max(w, len(h)) for w, h in zip(widths, header)]
    line = "  ".join(h.ljust(w) if i == 0 else h.rjust(w) for i, (h, w) in
                     enumerate(zip(header, widths)))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(v.ljust(w) if i == 0 else v.rjust(w) for i, (v, w) in
                        enumerate(zip(r, widths))))
    for name, f in (("tavorn", t), ("bare_table", b)):
        status = f["exit"]
        if status is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            print(f"warning: {name} did not end cleanly after Esc, y (status {status})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
