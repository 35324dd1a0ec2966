"""What bench/run measures with: the CPU time and peak memory of a process
from /proc, a peer that reads a pseudo-terminal as fast as it can into a
file, part-program text made to a size, the menu steps of the transfers on a
running navette, and the first main screen seen in a program's raw output.

The pseudo-terminal peers and the navette in tmux are those of the
end-to-end tests (tests/e2e/harness.py and num_peer.py)."""

import filecmp
import os
import re
import select
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402
import num_peer  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# A transfer that moves nothing for this long has stopped: what is missing
# by then is lost.
STALL_SECONDS = 10.0


# -- processes -------------------------------------------------------------

def cpu_seconds(pid):
    """utime + stime of every thread of the process so far."""
    stat = Path(f"/proc/{pid}/stat").read_text()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def peak_memory_kb(pid):
    """VmHWM: the largest resident set the process has had."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise RuntimeError(f"no VmHWM for process {pid}")


def wait_for_size(size_of, expected):
    """Waits until size_of() reaches expected, or until it has not grown for
    STALL_SECONDS; returns the last size."""
    last, since = size_of(), time.monotonic()
    while last < expected:
        time.sleep(0.002)
        now = size_of()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > STALL_SECONDS:
            break
    return last


def file_size(path):
    try:
        return os.path.getsize(path)
    except FileNotFoundError:
        return 0


def bytes_lost(got_path, expected_path):
    """0 when the file is byte for byte the expected one, else how many
    bytes are missing (at least 1 when it differs at equal size)."""
    missing = file_size(expected_path) - file_size(got_path)
    if missing == 0 and filecmp.cmp(got_path, expected_path, shallow=False):
        return 0
    return max(missing, 1)


# -- peers -----------------------------------------------------------------

class StreamPeer(harness.PtyPeer):
    """The far end of the line for a sender: reads the master side as fast as
    it can and writes every byte into the file given to record()."""

    def __init__(self):
        self._sink = None
        self._count = 0
        super().__init__()

    READ_SIZE = 65536

    def _take(self, data):
        if self._sink is not None:
            self._sink.write(data)
            self._count += len(data)

    def record(self, path):
        """From now on, what arrives goes into path."""
        with self._cond:
            self._finish()
            self._sink = open(path, "wb")
            self._count = 0

    def count(self):
        with self._cond:
            return self._count

    def finish(self):
        with self._cond:
            self._finish()

    def _finish(self):
        if self._sink is not None:
            self._sink.close()
            self._sink = None


def send_file(peer, path):
    """Writes the file into the master side as fast as the kernel takes it."""
    with open(path, "rb") as source:
        while chunk := source.read(1 << 20):
            peer.send(chunk, timeout=STALL_SECONDS)


# -- data ------------------------------------------------------------------

def program_lines(size):
    """Part-program lines of 5 to about 100 characters, numbered, up to size
    bytes of text; no TAB, CR, LF, NUL, DC3 or CTRL+Z in them."""
    total = 0
    number = 0
    while total < size:
        number += 1
        line = (f"N{number:07d} G01 X{number % 997}.{number % 10} Y-{number % 89}.5 "
                + "F" * (number % 67))[: 5 + number % 96].encode("ascii")
        total += len(line) + 2
        yield line


def write_texts(size, files):
    """Writes every (path, line end, trailer) of files from one run of
    program_lines(size)."""
    outs = [(open(path, "wb"), end, trailer) for path, end, trailer in files]
    try:
        pending = [[] for _ in outs]
        for index, line in enumerate(program_lines(size)):
            for piece, (_, end, _) in zip(pending, outs):
                piece.append(line + end)
            if index % 10000 == 9999:
                for piece, (out, _, _) in zip(pending, outs):
                    out.write(b"".join(piece))
                    piece.clear()
        for piece, (out, _, trailer) in zip(pending, outs):
            out.write(b"".join(piece) + trailer)
    finally:
        for out, _, _ in outs:
            out.close()


# -- navette's menu --------------------------------------------------------

HIGHLIGHT = harness.HIGHLIGHT
RECEIVE_FROM_PC = harness.RECEIVE_FROM_PC
SEND_TO_PC = harness.SEND_TO_PC
RECEIVE_FROM_CNC = harness.RECEIVE_FROM_CNC
SEND_TO_CNC = harness.SEND_TO_CNC


class Menu:
    """navette in tmux at its main screen, driven through the end-to-end
    tests' menu steps."""

    def __init__(self, navette):
        self.navette = navette
        navette.wait_for(lambda s: harness.highlight_on(harness.START_ENTRY)(s)
                         and "Validation:" in s.row_text(25))

    def up_to_t(self, transfer, name):
        """Runs the entry up to its T message, the name typed."""
        harness.up_to_t(self.navette, transfer, name)

    def press_t(self, transfer):
        harness.press_t(self.navette, transfer)

    def wait_back(self, transfer, timeout=60):
        """The operation has ended and the main screen is drawn again."""
        self.navette.wait_for(lambda s: harness.at_menu(transfer)(s) and "Validation:" in s.row_text(25),
                              timeout=timeout)


# -- start-up --------------------------------------------------------------

SGR = re.compile(rb"\x1b\[([0-9;]*)m")
ESCAPE = re.compile(rb"\x1b(\[[0-9;?>=]*[ -/]*[@-~]|[()][0-9A-Za-z]|[@-Z\\-_])")
START_LABEL = b"PORT DE COMMUNICATION"


def main_screen_complete(output):
    """The raw output holds the title, the key help line of row 25 and the
    start-up entry drawn in white on black (the highlight)."""
    text = ESCAPE.sub(b"", output)
    if not all(part in text for part in (b"NAVETTE", START_LABEL, "Validation:".encode())):
        return False
    pen = harness._Pen()
    for match in SGR.finditer(output[:output.rfind(START_LABEL)]):
        pen.apply(match.group(1).decode())
    return pen.cell(" ").colours() == HIGHLIGHT
