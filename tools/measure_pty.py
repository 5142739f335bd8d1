#!/usr/bin/env python3
"""Measures the real table in a pseudo-terminal, side by side with bare_table in colour and mono.

The table and the bare ncurses program, coloured and with --mono, run in turn in an 80 x 25 pty
with TERM=xterm-256color and a UTF-8 locale; the table's questions at its start (how wide a
glyph is drawn, where a tab goes, whether a saved cursor is gone back to twice) are answered as
an xterm answers them. For each the tool measures the time and the CPU
from start to the first full frame (the welcome window with "Done shuffling -- press Enter"),
the bytes written, the write() calls made (syscw of /proc/PID/io) and the CPU taken by each
highlight move of the main menu, by closing the bet lists of Bet Amts and by closing Symbols, and
the peak resident memory (VmHWM of the program's own process). The table's start-up is also
measured resumed, from a table kept in play before (to the main menu with its notice). For the
table it also measures
bets placed and Deals, and closing the two windows again once the table is in play. It prints medians (and the most) of each, and the ratios of the table's
figures to each bare program's: start-up and memory as the median of the ratios of runs paired
in turn. With --only links: Down held on a slow link whose line says 9600 or 38400 baud, a burst
of keys typed at once and a storm of resizes; with --only viewer: a 60 MB and a 1 GB help, its
first page and End, against less and G. The pty answers each question where the cursor stands,
as a terminal does.

    tools/measure_pty.py --tavorn build-bench/tavorn --bare build-bench/bare_table

Standard library only.
"""

import argparse
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
FIRST_FRAME = b"Done shuffling -- press Enter"
RESUMED_FRAME = b"The table was resumed as it was left"
DOWN, UP, ENTER, ESC = b"\x1b[B", b"\x1b[A", b"\r", b"\x1b"
STATE_HOME = tempfile.mkdtemp(prefix="measure_pty-state-")
# The question where the cursor stands, and what the pty answers to it once it has read it, as
# the terminal at its far end does: a row in the middle of the table, where the highlight stands.
CURSOR_QUESTION = b"\x1b[6n"
CURSOR_ANSWER = b"\x1b[12;21R"


class Program:
    """One program running in its own pty; the pid is the program's own (no shell between). It
    runs in the current directory. What it reads, it reads as a terminal does: each question
    where the cursor stands is answered."""

    def __init__(self, argv, locale="C.UTF-8", speed=None, state_home=None):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        if speed is not None:
            # The line speed a serial line would report (a pty carries any speed it is given).
            attrs = termios.tcgetattr(slave)
            attrs[4] = attrs[5] = speed
            termios.tcsetattr(slave, termios.TCSANOW, attrs)
        env = dict(os.environ, TERM="xterm-256color", LC_ALL=locale, LANG=locale)
        env.pop("NO_COLOR", None)
        # A kept table of the measurements' own, never the user's: a fresh one each time, unless
        # a table kept before is to be resumed.
        env["XDG_STATE_HOME"] = state_home or tempfile.mkdtemp(dir=STATE_HOME)
        # Spawned rather than forked: a fork of this interpreter would cost each start-up more than
        # the programs' own work and add the child's Python to the program's CPU. The child opens
        # the pty after becoming a session leader, which makes the pty its controlling terminal.
        # Both descriptors of the pair are close-on-exec.
        self.started = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ])
        os.close(slave)
        self.pid = pid
        self.fd = master
        self.output = bytearray()
        self.last_byte = None  # when the latest output arrived
        self.asked = 0  # how much of the output the questions were looked for in
        self.cursor = [0, 0]  # where an xterm's cursor would stand, while questions may come
        self.saved = [0, 0]
        self.asked_later = None  # from where later questions are looked for, once looked for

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

    def read_marked(self, marker, quiet=0.3, timeout=30.0):
        """Reads a reply until the program has been quiet for `quiet` seconds; gives the time the
        chunk that completed `marker` in it arrived, None when none did."""
        start = len(self.output)
        deadline = time.perf_counter() + timeout
        arrived = None
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready or not self._read_chunk():
                break
            if arrived is None and marker in self.output[max(0, start - len(marker)):]:
                arrived = self.last_byte
        return arrived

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

    def writes(self):
        """write() calls the program has made so far."""
        with open(f"/proc/{self.pid}/io") as f:
            for line in f:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
        return 0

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

    def answer_later(self):
        """Answers the questions where the cursor stands that come after the first frame (a frame
        close behind another asks one), with a row in the middle of the table, where the
        highlight stands."""
        while True:
            at = self.output.find(CURSOR_QUESTION, self.asked_later)
            if at < 0:
                break
            self.asked_later = at + len(CURSOR_QUESTION)
            try:
                os.write(self.fd, CURSOR_ANSWER)
            except OSError:
                pass
        self.asked_later = max(self.asked_later, len(self.output) - len(CURSOR_QUESTION) + 1)

    def _read_chunk(self):
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return False
        self.output += chunk
        if chunk:
            self.last_byte = time.perf_counter()
            self._answer()
        return bool(chunk)

    def _answer(self):
        """Answers the questions where the cursor stands (ESC [ 6 n) as an xterm would: the table
        asks them before its first frame, whose clear ends the looking. The cursor is followed
        through what the questions send: absolute moves, the saved place, tabs and glyphs."""
        if self.asked < 0:
            self.answer_later()
            return
        data = bytes(self.output[self.asked:])
        i, answers = 0, b""
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                end = i + 1
                if end < len(data) and data[end] == ord("["):
                    end += 1
                    while end < len(data) and not 0x40 <= data[end] <= 0x7E:
                        end += 1
                elif end < len(data) and data[end] in b"()":
                    end += 1
                if end >= len(data):
                    break  # the rest of it comes later
                seq = data[i:end + 1]
                if seq == b"\x1b[2J":
                    self.asked_later = self.asked + end + 1
                    self.asked = -1
                    break
                if seq == b"\x1b[6n":
                    answers += b"\x1b[%d;%dR" % (self.cursor[0] + 1, self.cursor[1] + 1)
                elif seq.endswith(b"H") and seq.startswith(b"\x1b["):
                    parts = (seq[2:-1].split(b";") + [b"", b""])[:2]
                    self.cursor = [max(int(p or 1), 1) - 1 for p in parts]
                elif seq == b"\x1b7":
                    self.saved = list(self.cursor)
                elif seq == b"\x1b8":
                    self.cursor = list(self.saved)
                i = end + 1
                continue
            if b == 0x09:
                self.cursor[1] = (self.cursor[1] // 8 + 1) * 8
            elif b >= 0x20 and not 0x80 <= b < 0xC0:  # a glyph's first byte
                self.cursor[1] += 1
            i += 1
        if self.asked >= 0:
            self.asked += i
        if answers:
            os.write(self.fd, answers)
        if self.asked < 0:
            self.answer_later()


def start(argv, speed=None, state_home=None, marker=FIRST_FRAME):
    """Starts a program; gives it with its start-up time, CPU time and write() calls to the first
    full frame."""
    program = Program(argv, speed=speed, state_home=state_home)
    program.read_until(marker)
    # The frame is whole once the program has gone quiet after its last row.
    _, last = program.read_reply(quiet=0.05, wait=False)
    return program, last - program.started, program.cpu_seconds(), program.writes()


class Figures:
    """What one kind of step cost: bytes, write() calls, reply times and CPU, pooled over
    sessions."""

    def __init__(self):
        self.sizes, self.writes, self.times, self.cpus = [], [], [], []
        self.example = None

    def measure(self, program, keys):
        """Sends the keys (one step); records the bytes, write() calls, reply time and CPU of the
        replies to them all."""
        cpu, writes = program.cpu_seconds(), program.writes()
        size, took, replies = 0, 0.0, []
        for k in keys:
            reply, t = program.key(k)
            size += len(reply)
            took += t
            replies.append(reply)
        self.cpus.append(program.cpu_seconds() - cpu)
        self.writes.append(program.writes() - writes)
        self.sizes.append(size)
        self.times.append(took)
        if self.example is None:
            self.example = replies


KINDS = ("main menu", "move", "move up", "close bet amts", "close symbols", "bet", "deal",
         "close bet amts in play", "close symbols in play")


def start_up(argv):
    """Start-up to the first full frame: (wall seconds, CPU seconds, write() calls) of one run."""
    program, wall, cpu, writes = start(argv)
    program.key(ENTER)
    program.quit()
    return wall, cpu, writes


def kept_table(argv):
    """A table kept in a state directory of its own, in play: a few Deals, then quit. Gives the
    directory."""
    state_home = tempfile.mkdtemp(dir=STATE_HOME)
    program, _, _, _ = start(argv, state_home=state_home)
    for k in [ENTER, UP] + [ENTER] * 5:
        program.key(k)
    program.quit()
    return state_home


def resumed_start_up(argv, state_home):
    """Start-up to the first full frame of a kept table, resumed: the main menu with its notice.
    Quitting keeps the same table for the next run."""
    program, wall, cpu, writes = start(argv, state_home=state_home, marker=RESUMED_FRAME)
    program.quit()
    return wall, cpu, writes


def floor_start_up():
    """The harness's own share of a start-up: the fork, the exec and the pty of a program that
    only prints the first frame's marker (echo, in the C locale, which loads no locale files), in
    seconds."""
    program = Program([shutil.which("echo"), FIRST_FRAME.decode()], locale="C")
    arrived = program.read_until(FIRST_FRAME)
    os.waitpid(program.pid, 0)
    os.close(program.fd)
    return arrived - program.started


def session(argv, args, table, figures):
    """One session: the main menu, highlight moves, Bet Amts and Symbols opened and closed, and
    for the table bets, Deals and the two windows again; then quit. Adds what it measured to figures; gives the peak
    memory and the exit status."""
    program, _, _, _ = start(argv)
    figures["main menu"].measure(program, [ENTER])
    for _ in range(args.moves):
        figures["move"].measure(program, [DOWN])
    for _ in range(args.moves):
        figures["move up"].measure(program, [UP])
    # The highlight is back on Player 1 (moves come in whole turns of the 13 items). Up three
    # times is Bet Amts: Enter shows the player bets, Enter the barred bets, Enter closes them.
    for k in (UP, UP, UP, ENTER, ENTER):
        program.key(k)
    figures["close bet amts"].measure(program, [ENTER])
    # Up twice is Symbols: Enter shows them, Esc closes them.
    for k in (UP, UP, ENTER):
        program.key(k)
    figures["close symbols"].measure(program, [ESC])
    if table:
        # Down five times is Player 1 again: Enter opens the Bet Action menu on Normal Bets. Each
        # bet: Enter opens the rank picker, Down goes to the next rank (the picker opens on the
        # rank picked last), Enter places the stake and the Bet Action menu comes back.
        for _ in range(5):
            program.key(DOWN)
        program.key(ENTER)
        for n in range(args.bets):
            figures["bet"].measure(program, [ENTER] + ([DOWN] if n else []) + [ENTER])
        program.key(ESC)  # done betting: the main menu on Player 1
        program.key(UP)  # onto Deal
        for _ in range(args.deals):
            figures["deal"].measure(program, [ENTER])
        # The same two windows closed again over a table in play: stakes on the grid, marks on
        # the cue sheet. From Deal, Up twice is Bet Amts, and Up twice more Symbols.
        for k in (UP, UP, ENTER, ENTER):
            program.key(k)
        figures["close bet amts in play"].measure(program, [ENTER])
        for k in (UP, UP, ENTER):
            program.key(k)
        figures["close symbols in play"].measure(program, [ESC])
    peak = program.peak_kib()
    return peak, program.quit()


def slow_link(argv, args, speed):
    """Holding Down on a slow link: args.slow_keys Down keys at args.slow_rate a second after the
    main menu, while the terminal reads the program's output at most args.slow_bytes a second
    (and answers each question where its cursor is once it has read it). The line says it runs at `speed`: 9600 baud as a serial line reports it,
    or 38400, what every pseudo-terminal says whatever carries it (ssh over a congested or mobile
    link). Gives (seconds from the last key to the last byte of the settled screen, bytes sent
    for the keys, write() calls for them)."""
    program, _, _, _ = start(argv, speed=speed)
    program.key(ENTER)
    writes = program.writes()
    start_bytes = len(program.output)
    began = time.perf_counter()
    taken = 0  # bytes the throttled reader has taken since `began`
    last_key = None
    sent = 0
    last_byte = began
    quiet = 0.3
    while True:
        now = time.perf_counter()
        if sent < args.slow_keys and now >= began + sent / args.slow_rate:
            os.write(program.fd, DOWN)
            sent += 1
            last_key = time.perf_counter()
            continue
        allowed = int((now - began) * args.slow_bytes) - taken
        if sent == args.slow_keys and now - max(last_byte, last_key) > quiet:
            break
        next_key = began + sent / args.slow_rate if sent < args.slow_keys else now + quiet
        # Another byte may be read once the budget allows it.
        next_read = now if allowed > 0 else began + (taken + 1) / args.slow_bytes
        wait = max(0.0, min(next_key, next_read) - now)
        ready, _, _ = select.select([program.fd] if allowed > 0 else [], [], [], wait)
        if ready:
            chunk = os.read(program.fd, allowed)
            if chunk:
                program.output += chunk
                taken += len(chunk)
                last_byte = time.perf_counter()
                program._answer()
    settle = max(0.0, last_byte - last_key)
    size = len(program.output) - start_bytes
    calls = program.writes() - writes
    program.quit()
    return settle, size, calls


def resize_storm(argv, args):
    """args.storm_resizes resizes in a second in the main menu, among sizes the table fits, ending
    at 80 x 25. Gives (whole frames sent, each begun by clearing the screen; bytes sent; seconds
    from the last resize to the settled screen)."""
    program, _, _, _ = start(argv)
    program.key(ENTER)
    start_bytes = len(program.output)
    sizes = ((30, 100), (26, 90), (40, 120), (24, 81), (ROWS, COLS))
    began = time.perf_counter()
    for n in range(args.storm_resizes):
        due = began + n / args.storm_resizes
        while time.perf_counter() < due:
            ready, _, _ = select.select([program.fd], [], [], max(0.0, due - time.perf_counter()))
            if ready:
                program._read_chunk()
        rows, cols = sizes[n % len(sizes)] if n < args.storm_resizes - 1 else (ROWS, COLS)
        fcntl.ioctl(program.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    last = time.perf_counter()
    _, last_byte = program.read_reply(quiet=0.3, wait=False)
    out = bytes(program.output[start_bytes:])
    program.quit()
    return out.count(b"\x1b[2J"), len(out), max(0.0, (last_byte or last) - last)


def burst(argv, args):
    """args.burst_keys Down keys typed at once in the main menu, the terminal reading freely.
    Gives (write() calls for them, bytes sent for them, seconds from the last key written to the
    settled screen)."""
    program, _, _, _ = start(argv)
    program.key(ENTER)
    writes = program.writes()
    start_bytes = len(program.output)
    data = DOWN * args.burst_keys
    done = 0
    # Without blocking: a program that is still writing must be read from while the keys go in.
    os.set_blocking(program.fd, False)
    while done < len(data):
        ready_r, ready_w, _ = select.select([program.fd], [program.fd], [], 5)
        if ready_r:
            program._read_chunk()
        if ready_w:
            try:
                done += os.write(program.fd, data[done:done + 4096])
            except BlockingIOError:
                pass
    os.set_blocking(program.fd, True)
    last_key = time.perf_counter()
    _, last = program.read_reply(quiet=0.3, wait=False)
    calls = program.writes() - writes
    size = len(program.output) - start_bytes
    program.quit()
    return calls, size, max(0.0, (last or last_key) - last_key)


F1 = b"\x1bOP"
HELP_FIRST = "first line of a large help text"


HELP_LAST = b"the last line of the help"


def large_help(directory, megabytes):
    """Writes a help file of about `megabytes` MB (lines of 72 characters) into `directory`."""
    path = os.path.join(directory, "TAVORN.HLP")
    line = ("x" * 71 + "\n").encode()
    lines = megabytes * 1000 * 1000 // len(line)
    with open(path, "wb") as f:
        f.write((HELP_FIRST + "\n").encode())
        block = line * 10000
        for _ in range(lines // 10000):
            f.write(block)
        f.write(line * (lines % 10000))
        f.write(HELP_LAST + b"\n")
    return path


def viewer(argv, directory):
    """The table opening the large help in `directory` with F1: (seconds from F1 to its first page,
    peak memory in KiB after the first page, seconds from End to the last page, the presses of
    End it took to get there, and the peak memory after them)."""
    here = os.getcwd()
    os.chdir(directory)
    try:
        program, _, _, _ = start(argv)
    finally:
        os.chdir(here)
    program.key(ENTER)
    sent = time.perf_counter()
    os.write(program.fd, F1)
    program.read_until(HELP_FIRST.encode())
    first = time.perf_counter() - sent
    program.read_reply(quiet=0.05, wait=False)
    peak_first = program.peak_kib()
    presses, to_end = 0, None
    while presses < 8:
        presses += 1
        sent = time.perf_counter()
        os.write(program.fd, b"\x1b[F")  # End
        arrived = program.read_marked(HELP_LAST)
        if arrived is not None:
            to_end = arrived - sent
            break
    peak_end = program.peak_kib()
    program.key(ESC)
    program.quit()
    return first, peak_first, to_end, presses, peak_end


def less_first_page(path):
    """less showing the same file: (seconds from its start to its first page, peak memory in KiB
    after it, seconds from G to the last page, 1 press, and the peak memory after it)."""
    program = Program([shutil.which("less"), path])
    program.read_until(HELP_FIRST.encode())
    first = program.last_byte - program.started
    program.read_reply(quiet=0.05, wait=False)
    peak_first = program.peak_kib()
    sent = time.perf_counter()
    os.write(program.fd, b"G")
    to_end = program.read_until(HELP_LAST, timeout=60) - sent
    program.read_reply(quiet=0.3, wait=False)  # its prompt, which comes later
    peak_end = program.peak_kib()
    os.write(program.fd, b"q")
    deadline = time.perf_counter() + 5
    while time.perf_counter() < deadline:
        if os.waitpid(program.pid, os.WNOHANG)[0]:
            break
        time.sleep(0.01)
    else:
        os.kill(program.pid, signal.SIGKILL)
        os.waitpid(program.pid, 0)
    os.close(program.fd)
    return first, peak_first, to_end, 1, peak_end


def viewer_rows(tavorn, args):
    """The large helps opened by the table and by less, in turn: rows of medians."""
    rows = []
    med = statistics.median
    for megabytes in (args.help_mb, args.big_help_mb):
        directory = tempfile.mkdtemp(prefix="measure_pty-help-")
        path = large_help(directory, megabytes)
        ours, theirs = [], []
        for _ in range(args.viewer_runs):
            ours.append(viewer(tavorn, directory))
            if shutil.which("less"):
                theirs.append(less_first_page(path))
        os.remove(path)
        os.rmdir(directory)
        size = f"{megabytes} MB help" if megabytes < 1000 else f"{megabytes / 1000:g} GB help"

        def row(label, i, scale, fmt):
            mine = [x[i] for x in ours if x[i] is not None]
            t = med(mine) * scale if mine else None
            l = med(x[i] for x in theirs) * scale if theirs else None
            rows.append((label, fmt.format(t) if t is not None else "never",
                         fmt.format(l) if l is not None else "-",
                         f"{t / l:.2f}" if t is not None and l else "-"))

        row(f"{size}: to the first page (table: from F1; less: from its start), median", 0, 1e3,
            "{:.2f} ms")
        row(f"{size}: peak memory after the first page (VmHWM), median", 1, 1, "{:.0f} KiB")
        row(f"{size}: End (less: G) to the last line of the help, median", 2, 1e3,
            "{:.2f} ms")
        rows.append((f"{size}: presses of End to the last page, most",
                     f"{max(x[3] for x in ours)}", "1", ""))
        row(f"{size}: peak memory after End (less: G), median", 4, 1, "{:.0f} KiB")
    return rows, ("measure", "tavorn", "less", "ratio")


def print_table(rows, header):
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]

    def line(r):
        return "  ".join(v.ljust(w) if i == 0 else v.rjust(w)
                         for i, (v, w) in enumerate(zip(r, widths)))

    print(line(header))
    print("-" * len(line(header)))
    for r in rows:
        print(line(r))


def link_rows(programs, args):
    """The slow link at 9600 and 38400 baud, the burst and the resize storm for each program, in
    turn: rows of medians."""
    speeds = ((9600, termios.B9600), (38400, termios.B38400))
    slow = {(name, baud): [] for name in programs for baud, _ in speeds}
    bursts = {name: [] for name in programs}
    storms = {name: [] for name in programs}
    for _ in range(args.slow_runs):
        for baud, speed in speeds:
            for name, argv in programs.items():
                slow[(name, baud)].append(slow_link(argv, args, speed))
    for _ in range(args.burst_runs):
        for name, argv in programs.items():
            bursts[name].append(burst(argv, args))
    for _ in range(args.storm_runs):
        for name, argv in programs.items():
            storms[name].append(resize_storm(argv, args))
    med = statistics.median
    rows = []

    def row(label, values, fmt):
        cells = [fmt.format(v) for v in values]
        rows.append((label, *cells))

    names = list(programs)
    for baud, _ in speeds:
        link = f"slow link at {baud} baud"
        row(f"{link}: last key to settled screen, median of {args.slow_runs}",
            [med(x[0] for x in slow[(n, baud)]) * 1e3 for n in names], "{:.0f} ms")
        row(f"{link}: last key to settled screen, most",
            [max(x[0] for x in slow[(n, baud)]) * 1e3 for n in names], "{:.0f} ms")
        row(f"{link}: bytes sent for the keys, median",
            [med(x[1] for x in slow[(n, baud)]) for n in names], "{:.0f} B")
        row(f"{link}: write() calls for the keys, median",
            [med(x[2] for x in slow[(n, baud)]) for n in names], "{:.0f}")
    row(f"burst of {args.burst_keys} keys: write() calls, median of {args.burst_runs}",
        [med(x[0] for x in bursts[n]) for n in names], "{:.0f}")
    row("burst: write() calls, most", [max(x[0] for x in bursts[n]) for n in names], "{:.0f}")
    row("burst: bytes sent, median", [med(x[1] for x in bursts[n]) for n in names], "{:.0f} B")
    row("burst: last key written to settled screen, median",
        [med(x[2] for x in bursts[n]) * 1e3 for n in names], "{:.0f} ms")
    storm = f"{args.storm_resizes} resizes in a second"
    row(f"{storm}: whole frames (screen cleared), median of {args.storm_runs}",
        [med(x[0] for x in storms[n]) for n in names], "{:.0f}")
    row(f"{storm}: whole frames, most", [max(x[0] for x in storms[n]) for n in names], "{:.0f}")
    row(f"{storm}: bytes sent, median", [med(x[1] for x in storms[n]) for n in names], "{:.0f} B")
    row(f"{storm}: last resize to settled screen, median",
        [med(x[2] for x in storms[n]) * 1e3 for n in names], "{:.0f} ms")
    return rows, ("measure",) + tuple(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tavorn", required=True, help="the built table program")
    parser.add_argument("--bare", required=True, help="the built bare_table program")
    parser.add_argument("--runs", type=int, default=61, help="start-ups of each program")
    parser.add_argument("--sessions", type=int, default=11, help="sessions of each program")
    parser.add_argument("--moves", type=int, default=52, help="highlight moves per session")
    parser.add_argument("--deals", type=int, default=20, help="Deals per session (at most 25)")
    parser.add_argument("--bets", type=int, default=12, help="bets per session (at most 13)")
    parser.add_argument("--show", action="store_true", help="print the replies of one step")
    parser.add_argument("--slow-runs", type=int, default=3, help="slow-link runs of each program")
    parser.add_argument("--slow-keys", type=int, default=150, help="Down keys on the slow link")
    parser.add_argument("--slow-rate", type=float, default=30, help="keys a second on it")
    parser.add_argument("--slow-bytes", type=int, default=960, help="bytes a second it carries")
    parser.add_argument("--burst-runs", type=int, default=3, help="bursts of each program")
    parser.add_argument("--burst-keys", type=int, default=10000, help="Down keys in a burst")
    parser.add_argument("--storm-runs", type=int, default=5, help="resize storms of each program")
    parser.add_argument("--storm-resizes", type=int, default=200, help="resizes in a storm")
    parser.add_argument("--viewer-runs", type=int, default=5, help="large help files opened")
    parser.add_argument("--help-mb", type=int, default=60, help="size of the large help, in MB")
    parser.add_argument("--big-help-mb", type=int, default=1000,
                        help="size of the largest help, in MB")
    parser.add_argument("--only", choices=("all", "links", "viewer"), default="all",
                        help="measure only the slow link and the burst, or only the viewer")
    args = parser.parse_args()
    if args.moves % 13 or not 0 < args.deals <= 25 or not 0 < args.bets <= 13:
        parser.error("--moves must be a multiple of 13, --deals 1-25, --bets 1-13")
    if args.runs < 11 or args.sessions < 11:
        parser.error("--runs and --sessions must be at least 11, for steady medians")
    bare = os.path.abspath(args.bare)
    programs = {"tavorn": [os.path.abspath(args.tavorn)], "bare": [bare],
                "mono": [bare, "--mono"]}
    # The table finds its texts in its own directory.
    os.chdir(os.path.dirname(programs["tavorn"][0]))

    if args.only == "viewer":
        print(f"{COLS} x {ROWS} pty, TERM=xterm-256color, LC_ALL=C.UTF-8; {args.viewer_runs} runs")
        print_table(*viewer_rows(programs["tavorn"], args))
        return 0
    if args.only == "links":
        print(f"{COLS} x {ROWS} pty, TERM=xterm-256color, LC_ALL=C.UTF-8; slow link: "
              f"{args.slow_keys} Down keys at {args.slow_rate:g}/s, the reader at "
              f"{args.slow_bytes} B/s, answering each cursor question it reads")
        print_table(*link_rows(programs, args))
        return 0

    # Everything goes round the three programs in turn, so all see the same machine.
    starts = {name: [] for name in programs}
    resumed = []
    floors = []
    kept = kept_table(programs["tavorn"])
    for _ in range(args.runs):
        for name, argv in programs.items():
            starts[name].append(start_up(argv))
        resumed.append(resumed_start_up(programs["tavorn"], kept))
        floors.append(floor_start_up())
    figs = {name: {k: Figures() for k in KINDS} for name in programs}
    peaks = {name: [] for name in programs}
    statuses = {name: [] for name in programs}
    for _ in range(args.sessions):
        for name, argv in programs.items():
            peak, status = session(argv, args, name == "tavorn", figs[name])
            peaks[name].append(peak)
            statuses[name].append(status)

    med = statistics.median
    rows = []

    def ratio(t, b):
        return f"{t / b:.2f}" if t is not None and b else "-"

    def add(label, values, unit, fmt="{:.3f}"):
        """A row of the figure for tavorn, bare and mono (None: not measured) and the ratios."""
        t, b, m = values

        def shown(v):
            return fmt.format(v) + unit if v is not None else "-"

        rows.append((label, shown(t), shown(b), ratio(t, b), shown(m), ratio(t, m)))

    def paired(values):
        """The median of the ratios of tavorn's runs to each bare program's, run i with run i."""
        def of(other):
            pairs = [t / o for t, o in zip(values["tavorn"], values[other]) if o]
            return f"{med(pairs):.2f}" if pairs else "-"
        return of("bare"), of("mono")

    def each(f):
        return tuple(f(name) for name in programs)

    for i, what, unit, scale, fmt in ((0, "start-up to first frame", " ms", 1e3, "{:.2f}"),
                                      (1, "CPU to first frame", " ms", 1e3, "{:.2f}")):
        add(f"{what}, median", each(lambda n: med(x[i] for x in starts[n]) * scale), unit, fmt)
        add(f"{what}, least", each(lambda n: min(x[i] for x in starts[n]) * scale), unit, fmt)
        pb, pm = paired({n: [x[i] for x in starts[n]] for n in programs})
        rows.append((f"{what}, median of paired ratios", "", "", pb, "", pm))
    # The table resumed from its database (opened, checked and read before the first frame),
    # against the same bare programs' start-ups.
    for i, what in ((0, "start-up to first frame"), (1, "CPU to first frame")):
        add(f"{what}, resumed table, median",
            (med(x[i] for x in resumed) * 1e3, med(x[i] for x in starts["bare"]) * 1e3,
             med(x[i] for x in starts["mono"]) * 1e3), " ms", "{:.2f}")
        values = {n: [x[i] for x in starts[n]] for n in programs}
        values["tavorn"] = [x[i] for x in resumed]
        pb, pm = paired(values)
        rows.append((f"{what}, resumed table, median of paired ratios", "", "", pb, "", pm))
    rows.append(("start-up of echo printing the marker (the harness's floor), median",
                 f"{med(floors) * 1e3:.2f} ms", "", "", "", ""))
    add("write() calls to first frame, median", each(lambda n: med(x[2] for x in starts[n])),
        "", "{:.0f}")

    def step_rows(kind, label, table_only=False):
        def fig(n, f):
            if table_only and n != "tavorn":
                return None
            return f(figs[n][kind])
        add(f"bytes {label}, median", each(lambda n: fig(n, lambda f: med(f.sizes))), " B",
            "{:.0f}")
        add(f"bytes {label}, mean", each(lambda n: fig(n, lambda f: statistics.mean(f.sizes))),
            " B", "{:.1f}")
        add(f"bytes {label}, most", each(lambda n: fig(n, lambda f: max(f.sizes))), " B", "{:.0f}")
        add(f"write() calls {label}, median", each(lambda n: fig(n, lambda f: med(f.writes))), "",
            "{:.0f}")
        add(f"write() calls {label}, most", each(lambda n: fig(n, lambda f: max(f.writes))), "",
            "{:.0f}")
        add(f"CPU {label}, median", each(lambda n: fig(n, lambda f: med(f.cpus) * 1e6)), " us",
            "{:.0f}")
        add(f"reply {label}, median", each(lambda n: fig(n, lambda f: med(f.times) * 1e3)), " ms")

    step_rows("main menu", "for the main menu (Enter after shuffling)")
    step_rows("move", "per highlight move (Down)")
    step_rows("move up", "per highlight move (Up)")
    step_rows("close bet amts", "to close Bet Amts")
    step_rows("close symbols", "to close Symbols")
    step_rows("bet", "per bet placed (Enter, Down, Enter)", table_only=True)
    step_rows("deal", "per Deal", table_only=True)
    step_rows("close bet amts in play", "to close Bet Amts in play", table_only=True)
    step_rows("close symbols in play", "to close Symbols in play", table_only=True)
    add("peak memory (VmHWM), median", each(lambda n: med(peaks[n])), " KiB", "{:.0f}")
    pb, pm = paired(peaks)
    rows.append(("peak memory, median of paired ratios", "", "", pb, "", pm))

    print(f"{COLS} x {ROWS} pty, TERM=xterm-256color, LC_ALL=C.UTF-8, {os.cpu_count()} cores; "
          f"{args.runs} start-ups and {args.sessions} sessions of each program; per session "
          f"{args.moves} moves, Bet Amts and Symbols once each, and for the table {args.bets} "
          f"bets, {args.deals} Deals and Bet Amts and Symbols once more")
    print_table(rows, ("measure", "tavorn", "bare_table", "ratio", "bare_table --mono", "ratio"))
    if args.show:
        for name in programs:
            for kind in KINDS:
                for i, reply in enumerate(figs[name][kind].example or []):
                    print(f"{name} {kind} reply {i + 1} ({len(reply)} B): {reply!r}")
    failed = False
    for name, sts in statuses.items():
        for status in sts:
            if status is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                print(f"warning: {name} did not end cleanly after Esc, y (status {status})")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        shutil.rmtree(STATE_HOME, ignore_errors=True)
