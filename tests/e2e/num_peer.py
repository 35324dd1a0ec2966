#!/usr/bin/env python3
"""The far end of the cable for the CNC exchanges: a NUM controller that sends
a part program (NULs, "%", lines, DC3) or loads one (records every byte until
the closing CTRL+Z), and a DIDACNUM that sends its 24,920-byte screen copy.

It plays on the master side of a pseudo-terminal pair whose slave navette
opens as COM1 (NAVETTE_COM1). Bytes sent before navette has opened the port
would be discarded by its opening, so a sender first waits for that: the
master runs in packet mode, where the slave's discarding of its input shows
as a status byte.

As a module (the end-to-end tests):

    peer = num_peer.NumPeer()            # peer.path goes into NAVETTE_COM1
    ... navette asks for T, the test presses it ...
    peer.wait_until_listening()
    peer.send(num_peer.program_bytes([b"%", b"N10 G00 X0"]))
    peer.record()                        # every byte up to the CTRL+Z

As a command (a controller for trying navette by hand):

    python3 num_peer.py program PROG --nuls 2 --after 'N99'
    python3 num_peer.py hardcopy --extra 100 --pace 0.25
    python3 num_peer.py record --output received.bin
"""

import argparse
import fcntl
import os
import select
import struct
import sys
import termios
import threading
import time
import unittest

import harness

NUL = b"\x00"
DC3 = b"\x13"
CTRL_Z = b"\x1a"
HARDCOPY_SIZE = 24_920
# What navette adds after a captured copy: ESC "@" CR, then the file's CR LF.
HARDCOPY_TRAILER = b"\x1b@\r\r\n"
SPEEDS = (75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400)


def program_bytes(lines, nuls=2, line_end=b"\r\n", after=b""):
    """A part program as the controller unloads it: leading NULs, each line
    with its end, DC3, then whatever the controller sends after DC3."""
    return NUL * nuls + stored_program(lines, line_end) + DC3 + after


def stored_program(lines, line_end=b"\r\n"):
    """The lines as navette must store them."""
    return b"".join(line + line_end for line in lines)


def hardcopy_bytes(size=HARDCOPY_SIZE):
    """A screen copy in which every byte value occurs (NUL, LF, CR and CTRL+Z
    among them), followed by size - 24,920 bytes of more."""
    return bytes((i * 7 + 3) % 256 for i in range(size))


def stored_hardcopy(data):
    """The file navette must make of a capture of data."""
    return data[:HARDCOPY_SIZE] + HARDCOPY_TRAILER


class NumPeer(harness.PtyPeer):
    """harness.PtyPeer with its master in packet mode, so that the moment
    navette opens the port (and discards what it had received) is seen."""

    def __init__(self):
        self._discards = 0
        self._speeds = []
        self._packet_mode = threading.Event()
        super().__init__()
        if not self._packet_mode.wait(harness.DEFAULT_TIMEOUT):
            raise RuntimeError("the peer's reader did not start")

    # Packet mode: every read is a status byte, or 0 followed by data.
    READ_SIZE = harness.PtyPeer.READ_SIZE + 1

    def _before_reading(self):
        fcntl.ioctl(self.master, termios.TIOCPKT, struct.pack("i", 1))
        self._packet_mode.set()

    def _take(self, packet):
        if packet[0] == 0:
            super()._take(packet[1:])
        elif packet[0] & termios.TIOCPKT_FLUSHREAD:
            self._discards += 1
            self._speeds.append(self.line_speed())

    def line_speed(self):
        """The speed, in bit/s, programmed on the line now (a pseudo-terminal
        keeps the speed, not the parity or the data bits)."""
        speeds = {getattr(termios, f"B{n}"): n for n in SPEEDS}
        return speeds.get(termios.tcgetattr(self.slave)[5])

    def discards(self):
        """How many times navette has opened (or taken back) the port so far."""
        with self._cond:
            return self._discards

    def wait_until_listening(self, after=0, timeout=harness.DEFAULT_TIMEOUT):
        """Waits until navette has opened the port more than `after` times:
        from then on, what is sent reaches it."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while self._discards <= after:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"navette did not open {self.path} within {timeout}s")
                self._cond.wait(left)

    def send(self, data, chunk=None, pace=0.0, timeout=harness.DEFAULT_TIMEOUT):
        """Sends data in pieces of `chunk` bytes (all at once without one),
        `pace` seconds apart. A line that takes nothing for `timeout` seconds
        fails rather than hanging the test."""
        data = bytes(data)
        step = chunk or len(data) or 1
        for start in range(0, len(data), step):
            self._write_all(data[start:start + step], timeout)
            if pace:
                time.sleep(pace)

    def _write_all(self, data, timeout):
        view = memoryview(data)
        while view:
            _, ready, _ = select.select([], [self.master], [], timeout)
            if not ready:
                raise AssertionError(f"navette took no byte for {timeout}s; {len(view)} left to send")
            # The master is blocking: write only what the line has room for.
            flags = fcntl.fcntl(self.master, fcntl.F_GETFL)
            fcntl.fcntl(self.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
            try:
                view = view[os.write(self.master, view[:4096]):]
            except BlockingIOError:
                pass
            finally:
                fcntl.fcntl(self.master, fcntl.F_SETFL, flags)

    def speeds_at_open(self):
        """line_speed() each time navette opened (or took back) the port,
        read as the opening is seen: closing gives the line its former
        settings back."""
        with self._cond:
            return list(self._speeds)

    def record(self, timeout=harness.DEFAULT_TIMEOUT):
        """Every byte navette sends from now up to and including its CTRL+Z."""
        return self.read_until(CTRL_Z, timeout)


def start_navette(testcase, peer, directory, env=None):
    """navette in directory with peer as its COM1, at its main screen."""
    navette = harness.start(testcase, cwd=directory, env={"NAVETTE_COM1": peer.path, **(env or {})})
    navette.wait_for(harness.highlight_on(harness.START_ENTRY))
    return navette


class CncSession(unittest.TestCase):
    """A test whose NAVETTE has a NumPeer as COM1 and has been taken to the
    name prompt of its menu entry, the subclass's ENTRY."""

    ENTRY = None

    def setUp(self):
        self.directory = harness.temp_dir(self)
        self.peer = NumPeer()
        self.addCleanup(self.peer.close)

    def start(self, config=("9600", "COM1"), env=None):
        if config:
            harness.write_config(self.directory, *config)
        self.navette = start_navette(self, self.peer, self.directory, env)
        harness.choose_entry(self.navette, self.ENTRY)

    def wait_for_menu(self):
        """The operation has ended: the main screen is back, the highlight on the entry."""
        return self.navette.wait_for(harness.at_menu(self.ENTRY))

    def name_and_wait_for_t(self, name):
        return harness.name_up_to_t(self.navette, self.ENTRY, name)


def _arguments():
    parser = argparse.ArgumentParser(
        description="Plays a NUM controller or a DIDACNUM on a pseudo-terminal for navette. "
                    "Prints NAVETTE_COM1=<path>; start navette with it, then press T.")
    sub = parser.add_subparsers(dest="role", required=True)

    program = sub.add_parser("program", help="unload a part program to navette (RECEPTION DEPUIS LE DCN)")
    program.add_argument("file", help="the program's bytes, sent as they are between the NULs and DC3")
    program.add_argument("--nuls", type=int, default=2, help="NUL bytes before the program (2)")
    program.add_argument("--after", default="", help="text sent after DC3 (\\x1a for a CTRL+Z)")

    hardcopy = sub.add_parser("hardcopy", help="send a 24,920-byte screen copy (HARD-COPY DIDACNUM)")
    hardcopy.add_argument("--extra", type=int, default=0, help="bytes sent beyond the copy (0)")

    record = sub.add_parser("record", help="load a program from navette (EMISSION VERS LE DCN)")
    record.add_argument("--output", help="file for the bytes received (default: shown on stdout)")

    for role in (program, hardcopy):
        role.add_argument("--chunk", type=int, default=256, help="bytes per piece (256)")
        role.add_argument("--pace", type=float, default=0.0, help="seconds between pieces (0)")
    for role in (program, hardcopy, record):
        role.add_argument("--timeout", type=float, default=600.0, help="seconds to wait for navette (600)")
    return parser.parse_args()


def main():
    args = _arguments()
    peer = NumPeer()
    try:
        print(f"NAVETTE_COM1={peer.path}", flush=True)
        if args.role == "record":
            data = peer.record(args.timeout)
            if args.output:
                with open(args.output, "wb") as out:
                    out.write(data)
            print(repr(data))
            return 0
        peer.wait_until_listening(timeout=args.timeout)
        if args.role == "program":
            with open(args.file, "rb") as source:
                body = source.read()
            after = args.after.encode("latin-1").decode("unicode_escape").encode("latin-1")
            data = NUL * args.nuls + body + DC3 + after
        else:
            data = hardcopy_bytes(HARDCOPY_SIZE + args.extra)
        peer.send(data, args.chunk, args.pace, args.timeout)
        print(f"{len(data)} bytes sent", flush=True)
        # Keep the line up until navette has taken what was sent.
        input("Enter to hang up: ")
        return 0
    finally:
        peer.close()


if __name__ == "__main__":
    sys.exit(main())
