"""A peer that floods the line: 2 MB of lines written to the pseudo-terminal
as fast as the kernel takes them, with no pacing, while navette stores each
line and echoes it. The system holds back what the program has no room for,
so nothing is lost: the file is byte for byte what was sent."""

import unittest

from test_faults_hangup import FROM_CNC, FROM_PC, Session

SIZE = 2 * 1024 * 1024
TIMEOUT = 120.0


def flood_lines(size, alphabet):
    """Lines of up to about 160 bytes, empty ones and some longer than a row
    among them, drawn from `alphabet` in turn, up to `size` bytes."""
    lines = []
    total = 0
    at = 0
    number = 0
    while total < size:
        length = (number * 37) % 151
        body = bytes(alphabet[(at + i) % len(alphabet)] for i in range(length))
        at += length
        line = f"N{number:06d}".encode() + body if number % 50 else b""
        if line.endswith(b"\n"):
            line += b"."  # an LF right before the CR would keep the line going
        lines.append(line)
        total += len(line) + 2
        number += 1
    return lines


# What each peer may put in a line: the controller sends 7-bit text; the
# other PC any byte but the two that end lines and files (NUL, dropped by
# the receiver, is left out so that the stored file can be compared whole).
CNC_ALPHABET = bytes([9]) + bytes(range(32, 127))
PC_ALPHABET = bytes(b for b in range(1, 256) if b not in (13, 26))


class Flood(unittest.TestCase):
    def test_two_megabytes_sent_unpaced_are_stored_byte_for_byte(self):
        for entry, alphabet in ((FROM_CNC, CNC_ALPHABET), (FROM_PC, PC_ALPHABET)):
            with self.subTest(entry=entry.menu.label):
                lines = flood_lines(SIZE, alphabet)
                session = Session(self)
                session.begin(entry, "PROG")
                session.peer.send(entry.wire(lines) + entry.end_mark, timeout=TIMEOUT)
                session.wait_for_menu(entry, timeout=TIMEOUT)
                stored = session.stored("PROG")
                expected = entry.stored(lines)
                self.assertEqual(len(stored), len(expected))
                if stored != expected:
                    at = next(i for i, (a, b) in enumerate(zip(stored, expected)) if a != b)
                    self.fail(f"the stored file differs from byte {at}: "
                              f"{stored[at:at + 40]!r} instead of {expected[at:at + 40]!r}")
                session.navette.stop()


if __name__ == "__main__":
    unittest.main()
