"""EMISSION VERS UN PC to a PC that reads at the real line rate (960 bytes a
second at 9600 bauds), and that stops reading for a while: the whole file and
its end mark arrive, the operator sees no error, and F1 is the way out of a
line that does not move."""

import time
import unittest
from pathlib import Path

import harness
from paced_line import LINE_RATE, PacedReader

ENTRY = harness.SEND_TO_PC
# What send_to_pc puts after the last line: its CTRL+Z line, then the
# closing's own CTRL+Z.
END = b"\x1a\r\x1a"


def program_text(size):
    """Part-program lines ending CR LF, up to about size bytes."""
    lines, total, number = [], 0, 0
    while total < size:
        number += 1
        line = f"N{number:06d} G01 X{number % 997}.{number % 10} Y-{number % 89} F{number % 500}"
        lines.append(line)
        total += len(line) + 2
    return lines


class SlowPc(unittest.TestCase):
    def start(self, lines, rate=LINE_RATE):
        self.directory = harness.temp_dir(self)
        Path(self.directory, "GROS").write_bytes("".join(l + "\r\n" for l in lines).encode("ascii"))
        self.wire = "".join(l + "\r" for l in lines).encode("ascii")
        self.peer = PacedReader(self, rate)
        harness.write_config(self.directory, "9600", "COM1")
        self.navette = harness.start(self, cwd=self.directory, env={"NAVETTE_COM1": self.peer.path})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        harness.up_to_t(self.navette, ENTRY, "GROS")
        harness.press_t(self.navette, ENTRY)

    def assert_no_error_shown(self):
        screen = self.navette.screen()
        for row in range(1, 26):
            self.assertNotIn("erreur", screen.row_text(row), screen.dump())

    def test_100_kb_read_at_the_line_rate_arrive_whole_with_the_end_mark(self):
        self.start(program_text(100_000))
        seconds = len(self.wire) / LINE_RATE
        got = self.peer.wait_for(lambda data: data.endswith(END), timeout=seconds * 1.3 + 20)
        self.assertEqual(len(got), len(self.wire) + len(END))
        self.assertTrue(got == self.wire + END, "what the PC read differs from the file")
        self.navette.wait_for(harness.at_menu(ENTRY))
        self.assert_no_error_shown()

    def test_a_pc_that_stops_reading_for_20_s_gets_the_rest_after(self):
        self.start(program_text(40_000))
        self.peer.wait_for(lambda data: len(data) >= 6000, timeout=30)
        self.peer.pause()
        time.sleep(20)
        # The sending waits on the line all that while, with no error.
        self.assertIn("EMISSION VERS UN PC", self.navette.screen().row_text(ENTRY.row))
        self.assert_no_error_shown()
        self.peer.resume()
        got = self.peer.wait_for(lambda data: data.endswith(END), timeout=60)
        self.assertTrue(got == self.wire + END, "what the PC read differs from the file")
        self.navette.wait_for(harness.at_menu(ENTRY))
        self.assert_no_error_shown()

    def test_f1_during_the_pause_returns_to_the_menu_with_the_lines_sent_so_far(self):
        self.start(program_text(40_000))
        self.peer.wait_for(lambda data: len(data) >= 3000, timeout=30)
        self.peer.pause()
        time.sleep(3)
        self.navette.send_keys("F1")
        self.navette.wait_for(harness.at_menu(ENTRY), timeout=5)
        self.assert_no_error_shown()
        self.peer.resume()
        time.sleep(2)
        got = self.peer.received()
        # A part of the file, in order, and no end mark: the other PC does not
        # take the part it got for the whole file.
        self.assertLess(len(got), len(self.wire))
        self.assertTrue(self.wire.startswith(got), "what the PC read is not the start of the file")
        self.assertNotIn(b"\x1a", got)


if __name__ == "__main__":
    unittest.main()
