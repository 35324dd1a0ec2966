"""SIGHUP and SIGTERM in the middle of a reception: the program ends with a
non-zero status, the terminal is given back in its own modes, and the file
holds every line received before the signal. The same when the terminal
itself goes away."""

import os
import re
import signal
import threading
import time
import unittest
from pathlib import Path

import harness
import test_shell_menu
from test_faults_hangup import FROM_CNC, FROM_PC, Session

ENDING_SIGNALS = (signal.SIGHUP, signal.SIGTERM)


def numbered_lines(count, start=0):
    return [f"N{n:06d} G01 X{n % 89}.25 Y-{n % 7}".encode() for n in range(start, start + count)]


class SignalDuringReception(unittest.TestCase):
    def assert_ended_by(self, session, sig):
        self.assertEqual(session.navette.wait_exit(), 128 + sig)
        test_shell_menu.MenuTest.assert_terminal_restored(self, session.navette)

    def test_a_signal_while_the_line_is_quiet_keeps_every_line(self):
        lines = numbered_lines(40)
        for entry in (FROM_CNC, FROM_PC):
            for sig in ENDING_SIGNALS:
                with self.subTest(entry=entry.menu.label, signal=sig.name):
                    session = Session(self)
                    session.begin(entry, "PROG")
                    # A line still being assembled is not a line received.
                    session.peer.send(entry.wire(lines) + b"N999 X")
                    session.echoed(lines[-1].decode())
                    session.navette.kill(sig)
                    self.assert_ended_by(session, sig)
                    self.assertEqual(session.stored("PROG"), entry.stored(lines))
                    session.navette.stop()

    def test_a_signal_while_lines_flow_keeps_every_line_shown_so_far(self):
        lines = numbered_lines(20000)
        for entry in (FROM_CNC, FROM_PC):
            for sig in ENDING_SIGNALS:
                with self.subTest(entry=entry.menu.label, signal=sig.name):
                    session = Session(self)
                    session.begin(entry, "PROG")
                    flow = Flow(session.peer, [entry.wire([line]) for line in lines])
                    self.addCleanup(flow.stop)
                    screen = session.navette.wait_for(lambda s: shown_number(s) >= 200)
                    shown = shown_number(screen)
                    session.navette.kill(sig)
                    self.assert_ended_by(session, sig)
                    flow.stop()
                    stored = session.stored("PROG")
                    # Whole lines, in order, up to where the signal came, and
                    # at least up to the last one seen on the screen.
                    count = stored.count(entry.stored_end)
                    self.assertEqual(stored, entry.stored(lines[:count]))
                    self.assertGreater(count, shown)
                    session.navette.stop()


class TerminalClosed(unittest.TestCase):
    def test_closing_the_terminal_during_a_reception_ends_navette_with_every_line_kept(self):
        lines = numbered_lines(40)
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                session = Session(self)
                session.begin(entry, "PROG")
                session.peer.send(entry.wire(lines))
                session.echoed(lines[-1].decode())
                pid = session.navette.navette_pid()
                self.addCleanup(kill_if_running, pid)
                # The window goes, and the terminal with it: the shell that
                # started navette goes too, so no status is left to read.
                session.navette._tmux("kill-server")
                wait_gone(pid)
                self.assertEqual(session.stored("PROG"), entry.stored(lines))
                session.navette.stop()


def running(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def wait_gone(pid, timeout=harness.DEFAULT_TIMEOUT):
    deadline = time.monotonic() + timeout
    while running(pid):
        if time.monotonic() >= deadline:
            raise AssertionError(f"navette (pid {pid}) still runs {timeout}s after its terminal closed")
        time.sleep(harness.POLL_SECONDS)


def kill_if_running(pid):
    if running(pid):
        os.kill(pid, signal.SIGKILL)


def shown_number(screen):
    """The number of the line echoed on row 22, -1 before the first."""
    found = re.match(r"N(\d{6}) ", screen.row_text(22))
    return int(found.group(1)) if found else -1


class Flow:
    """The peer sending line after line in the background until it has sent
    them all or is stopped."""

    def __init__(self, peer, pieces):
        self._stopped = threading.Event()
        self._thread = threading.Thread(target=self._send, args=(peer, pieces), daemon=True)
        self._thread.start()

    def _send(self, peer, pieces):
        for piece in pieces:
            if self._stopped.is_set():
                return
            try:
                peer.send(piece, timeout=1.0)
            except (AssertionError, OSError):
                return  # navette has gone and the line is full or closed
            self._stopped.wait(0.0005)

    def stop(self):
        self._stopped.set()
        self._thread.join(timeout=5.0)


if __name__ == "__main__":
    unittest.main()
