"""navette on a pseudo-terminal of the test's own, without tmux: every byte
it writes is kept, so that a test can decode them in the locale's charset
and replay them on a terminal emulator of its own."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import harness


def pyte_module():
    """pyte, the terminal emulator the byte-level tests replay output on
    (Debian's python3-pyte); None when it is not installed."""
    try:
        import pyte
        return pyte
    except ImportError:
        debian = "/usr/lib/python3/dist-packages"
        if debian not in sys.path and os.path.isdir(debian):
            sys.path.append(debian)
            try:
                import pyte
                return pyte
            except ImportError:
                pass
    return None


class PtyRun:
    """navette with its standard input, output and error on a new
    pseudo-terminal of `rows` x `columns`."""

    def __init__(self, cwd, env, rows=25, columns=80):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.modes_before = termios.tcgetattr(slave)
        self.slave_path = os.ttyname(slave)
        base = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "STY", "LC_", "LANG"))}
        # The pty is navette's controlling terminal, so that a change of its
        # size reaches navette as SIGWINCH.
        self.process = subprocess.Popen([harness.navette_bin()], cwd=str(cwd), env={**base, **env},
                                        stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                                        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        self.slave = slave
        self.output = bytearray()

    def pump(self, seconds=0.1):
        """Takes what navette has written within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                self.output += data
            elif left <= 0:
                return

    def wait_output(self, predicate, timeout=harness.DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not predicate(bytes(self.output)):
            if time.monotonic() >= deadline:
                raise AssertionError(f"navette's output never matched; it wrote {bytes(self.output)[-600:]!r}")
            self.pump(0.05)

    def settle(self, quiet=0.4, timeout=harness.DEFAULT_TIMEOUT):
        """Waits until navette has written nothing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            before = len(self.output)
            self.pump(quiet)
            if len(self.output) == before:
                return
        raise AssertionError("navette never stopped writing")

    def resize(self, rows, columns):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def send(self, data):
        os.write(self.master, data)

    def modes(self):
        return termios.tcgetattr(self.slave)

    def wait_exit(self, timeout=harness.DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() >= deadline:
                raise AssertionError("navette still running")
            self.pump(0.05)
        self.pump(0.1)
        return self.process.returncode

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def run(testcase, env, rows=25, columns=80, cwd=None):
    """A PtyRun closed at the test's end, with both ports pointed at paths
    that do not exist."""
    if cwd is None:
        cwd = harness.temp_dir(testcase)
    ports = {"NAVETTE_COM1": str(cwd / "no-com1"), "NAVETTE_COM2": str(cwd / "no-com2")}
    program = PtyRun(cwd, {**ports, **env}, rows, columns)
    testcase.addCleanup(program.close)
    return program
