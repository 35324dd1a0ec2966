"""The manual page's recipes for pairing NAVETTE's PC transfers with other
programs, run as printed: minicom's ascii-xfr and the pyserial lines, on the
far end of a socat null-modem cable, against the real program at the other.
The commands are taken from the page's source, so the page cannot drift from
what works."""

import os
import re
import signal
import subprocess
import unittest
from pathlib import Path

import harness

DOC = Path(__file__).resolve().parents[2] / "doc"
# Debian's interpreter, the one python3-serial is installed for.
PYTHON = "/usr/bin/python3"
DEVICE_IN_PAGE = "/dev/ttyUSB0"

LINES = [b"%1234", b"N10 G00 X0 Y0", b"N20 M02"]
UNIX_FILE = b"".join(line + b"\n" for line in LINES)
DOS_FILE = b"".join(line + b"\r\n" for line in LINES)
CR_FILE = b"".join(line + b"\r" for line in LINES)


def recipes(source, section, next_section):
    """The literal blocks of one section of an scdoc page, as the reader sees them."""
    text = source.read_text(encoding="utf-8")
    part = text[text.index(f"\n# {section}\n"):text.index(f"\n# {next_section}\n")]
    return [block.replace("\\\\", "\\") for block in re.findall(r"^```\n(.*?)^```$", part, re.M | re.S)]


ENGLISH = recipes(DOC / "navette.1.scd", "PC LINE PROTOCOL", "EXAMPLES")


def recipe(*words):
    (block,) = [b for b in ENGLISH if all(word in b for word in words)]
    return block


class Pairing(unittest.TestCase):
    def setUp(self):
        self.directory = harness.temp_dir(self)
        self.wire = harness.NullModem(self, self.directory)
        self.ours = self.directory / "navette"
        self.theirs = self.directory / "autre_pc"
        self.ours.mkdir()
        self.theirs.mkdir()
        harness.write_config(self.ours, "9600", "COM1")
        self.navette = harness.start(self, cwd=self.ours, env={"NAVETTE_COM1": str(self.wire.a)})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        self.shell(recipe("stty"))

    def command(self, block):
        """The recipe on the cable's other end."""
        return block.replace(DEVICE_IN_PAGE, str(self.wire.b))

    def start(self, argv):
        """A program of the other PC, in a session of its own so that it ends
        with the test, children included, even when a recipe hangs."""
        process = subprocess.Popen(argv, cwd=self.theirs, stdin=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self._end, process)
        return process

    @staticmethod
    def _end(process):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()

    def run_there(self, argv):
        self.assertEqual(self.start(argv).wait(timeout=harness.DEFAULT_TIMEOUT), 0, argv)

    def shell(self, block):
        self.run_there(["sh", "-ec", self.command(block)])

    def navette_receives(self, send):
        """NAVETTE's operator presses T first, then the other PC sends."""
        harness.up_to_t(self.navette, harness.RECEIVE_FROM_PC, "RECU")
        harness.press_t(self.navette, harness.RECEIVE_FROM_PC)
        harness.wait_until_open(self.navette.navette_pid(), self.wire.a)
        send()
        self.navette.wait_for(harness.at_menu(harness.RECEIVE_FROM_PC))
        return (self.ours / "RECU").read_bytes()

    def navette_sends(self, receiver):
        """The other PC listens first, then NAVETTE's operator presses T."""
        (self.ours / "PROG").write_bytes(DOS_FILE)
        harness.wait_until_open(receiver.pid, self.wire.b)
        harness.up_to_t(self.navette, harness.SEND_TO_PC, "PROG")
        harness.press_t(self.navette, harness.SEND_TO_PC)
        self.assertEqual(receiver.wait(timeout=harness.DEFAULT_TIMEOUT), 0)
        self.navette.wait_for(harness.at_menu(harness.SEND_TO_PC))

    def test_pyserial_sends_a_unix_file_and_navette_stores_its_lines(self):
        (self.theirs / "PROG").write_bytes(UNIX_FILE)
        sender = recipe("import serial", "port.write")
        stored = self.navette_receives(lambda: self.run_there([PYTHON, "-c", self.command(sender)]))
        self.assertEqual(stored, DOS_FILE)

    def test_pyserial_receives_what_navette_sends_up_to_the_end_mark(self):
        receiver = self.start([PYTHON, "-c", self.command(recipe("import serial", "port.read"))])
        self.navette_sends(receiver)
        self.assertEqual((self.theirs / "PROG").read_bytes(), DOS_FILE)

    def test_ascii_xfr_sends_a_unix_file_and_navette_stores_its_lines(self):
        (self.theirs / "PROG").write_bytes(UNIX_FILE)
        stored = self.navette_receives(lambda: self.shell(recipe("ascii-xfr -s")))
        self.assertEqual(stored, DOS_FILE)

    def test_ascii_xfr_receives_the_lines_navette_sends_and_stops_at_the_end_mark(self):
        receiver = self.start(["sh", "-ec", self.command(recipe("ascii-xfr -r"))])
        self.navette_sends(receiver)
        self.assertEqual((self.theirs / "PROG.cr").read_bytes(), CR_FILE)


class Pages(unittest.TestCase):
    def test_the_french_page_gives_the_same_recipes(self):
        self.assertEqual(recipes(DOC / "navette.fr.1.scd", "PROTOCOLE PC", "EXEMPLES"), ENGLISH)
        self.assertEqual(len(ENGLISH), 5)


if __name__ == "__main__":
    unittest.main()
