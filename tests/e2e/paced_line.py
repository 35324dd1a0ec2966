"""Serial lines that run at a real line rate: the other side reads (and a
bridge carries) bytes no faster than 960 a second, as a socat bridge to a real
line, a virtual machine's port or a device server does. A pseudo-terminal that
fills up behind such a reader is what a fast peer never shows."""

import os
import select
import threading
import time
import tty

import harness

# 9600 bauds, 8 data bits, no parity, 1 stop bit: ten bits a byte.
LINE_RATE = 960
TICK = 0.02


class _Pacer:
    """Bytes that may be taken now at `rate` a second; time not used while
    nothing was there is not saved up."""

    def __init__(self, rate):
        self.rate = rate
        self._credit = 0.0
        self._at = time.monotonic()

    def allowance(self):
        now = time.monotonic()
        self._credit = min(self._credit + (now - self._at) * self.rate, self.rate * TICK * 2)
        self._at = now
        return int(self._credit)

    def took(self, count):
        self._credit -= count


def _raw_pair():
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    return master, slave, os.ttyname(slave)


class PacedReader:
    """The other PC or the controller at the far end of a raw pseudo-terminal
    pair, reading what navette sends at `rate` bytes a second. `path` goes in
    NAVETTE_COM1. pause() stops the reading (the reader's buffer is full, the
    controller is busy) until resume()."""

    def __init__(self, testcase, rate=LINE_RATE):
        self.master, self._slave, self.path = _raw_pair()
        self._pacer = _Pacer(rate)
        self._received = bytearray()
        self._cond = threading.Condition()
        self._reading = threading.Event()
        self._reading.set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        testcase.addCleanup(self.close)

    def _read(self):
        while not self._stop.is_set():
            time.sleep(TICK)
            if not self._reading.is_set():
                continue
            count = self._pacer.allowance()
            if count == 0 or not select.select([self.master], [], [], 0)[0]:
                continue
            try:
                data = os.read(self.master, count)
            except OSError:
                continue  # EIO while navette does not hold the slave open
            self._pacer.took(len(data))
            with self._cond:
                self._received += data
                self._cond.notify_all()

    def pause(self):
        self._reading.clear()

    def resume(self):
        self._pacer = _Pacer(self._pacer.rate)
        self._reading.set()

    def received(self):
        with self._cond:
            return bytes(self._received)

    def wait_for(self, done, timeout):
        """Waits until done(bytes received so far) holds; returns the bytes."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while not done(bytes(self._received)):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"the paced reader got {len(self._received)} bytes in {timeout}s, "
                                         f"the last: {bytes(self._received[-60:])!r}")
                self._cond.wait(left)
            return bytes(self._received)

    def close(self):
        self._stop.set()
        self._thread.join(timeout=harness.DEFAULT_TIMEOUT)
        for fd in (self.master, self._slave):
            try:
                os.close(fd)
            except OSError:
                pass


class PacedBridge:
    """A null-modem cable between two raw pseudo-terminal pairs that carries
    `rate` bytes a second each way: `path_a` and `path_b` go in the
    NAVETTE_COM1 of the two sides."""

    def __init__(self, testcase, rate=LINE_RATE):
        self._a, self._slave_a, self.path_a = _raw_pair()
        self._b, self._slave_b, self.path_b = _raw_pair()
        self._stop = threading.Event()
        self.carried = 0
        self._threads = [threading.Thread(target=self._carry, args=(src, dst, rate), daemon=True)
                         for src, dst in ((self._a, self._b), (self._b, self._a))]
        for thread in self._threads:
            thread.start()
        testcase.addCleanup(self.close)

    def _carry(self, source, destination, rate):
        pacer = _Pacer(rate)
        while not self._stop.is_set():
            time.sleep(TICK)
            count = pacer.allowance()
            if count == 0 or not select.select([source], [], [], 0)[0]:
                continue
            try:
                data = os.read(source, count)
            except OSError:
                continue
            pacer.took(len(data))
            view = memoryview(data)
            while view and not self._stop.is_set():
                try:
                    view = view[os.write(destination, view):]
                except BlockingIOError:
                    time.sleep(TICK)
            self.carried += len(data)

    def close(self):
        self._stop.set()
        for thread in self._threads:
            thread.join(timeout=harness.DEFAULT_TIMEOUT)
        for fd in (self._a, self._slave_a, self._b, self._slave_b):
            try:
                os.close(fd)
            except OSError:
                pass
