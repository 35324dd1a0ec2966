"""The disk fills during a reception: the failure is reported as a full disk
(61), the program goes on at its menu, what fitted on the disk stays, and the
next reception works."""

import os
import shlex
import stat
import unittest
from unittest import mock

import harness
from test_faults_hangup import FROM_CNC, FROM_PC, Session

# ulimit -f counts 512-byte blocks in a POSIX shell.
LIMIT_BLOCKS = 8
LIMIT_BYTES = LIMIT_BLOCKS * 512


def program_lines(count):
    return [f"N{n:05d} G01 X{n % 97}.5 Y-{n % 13} F200".encode() for n in range(count)]


# More than the program holds in memory before it writes to the disk, and
# less than the pseudo-terminal keeps for a reader that has stopped reading.
LONG = program_lines(700)
SHORT = program_lines(3)


class DiskFull(unittest.TestCase):
    def test_a_device_that_is_always_full_is_reported_as_61(self):
        cases = [  # (what, lines, end mark sent)
            ("a short program, the disk refusing its last data", SHORT, True),
            ("a program larger than what is kept in memory", LONG, False),
        ]
        for entry in (FROM_CNC, FROM_PC):
            for what, lines, ended in cases:
                with self.subTest(entry=entry.menu.label, what=what):
                    session = Session(self)
                    # /dev/full exists, so navette asks before "overwriting" it.
                    session.begin(entry, "/dev/full", overwrite=True)
                    session.peer.send(entry.wire(lines) + (entry.end_mark if ended else b""))
                    session.wait_for_report(61)
                    session.wait_for_menu(entry)
                    self.assertIsNone(session.navette.exit_status())
                    # The next reception, to a disk with room, gets its own
                    # lines and nothing of what the full disk refused.
                    session.begin(entry, "SUITE")
                    session.peer.send(entry.wire(SHORT) + entry.end_mark)
                    session.wait_for_menu(entry)
                    self.assertEqual(session.stored("SUITE"), entry.stored(SHORT))
                    session.navette.stop()

    def test_a_file_size_limit_is_reported_as_61_with_what_fitted_kept(self):
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                with limited_file_size(self):
                    session = Session(self)
                session.begin(entry, "PROG")
                session.peer.send(entry.wire(LONG))
                session.wait_for_report(61)
                session.wait_for_menu(entry)
                self.assertIsNone(session.navette.exit_status())
                stored = session.stored("PROG")
                self.assertLessEqual(len(stored), LIMIT_BYTES)
                self.assertEqual(stored, entry.stored(LONG)[:len(stored)])
                session.navette.stop()


def limited_file_size(testcase):
    """While it lasts, navette is started through a shell that first limits
    the size of the files it writes, as `ulimit -f` in the command that starts
    it would."""
    wrapper = harness.temp_dir(testcase) / "navette-limited"
    wrapper.write_text(f'#!/bin/sh\nulimit -f {LIMIT_BLOCKS}\nexec {shlex.quote(harness.navette_bin())} "$@"\n')
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    return mock.patch.dict(os.environ, {"NAVETTE_BIN": str(wrapper)})


if __name__ == "__main__":
    unittest.main()
