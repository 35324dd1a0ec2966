"""EMISSION VERS LE DCN, the copy to the port, to a controller that takes the
program at the line rate and stops taking it for 20 s in the middle: the whole
program and its end arrive, the copy's progress follows the line, no error."""

import re
import time
import unittest
from pathlib import Path

import harness
from paced_line import LINE_RATE, PacedReader

ENTRY = harness.SEND_TO_CNC
# What the program sends itself after the copy: DC3, CR, the closing CTRL+Z.
END_OF_PROGRAM = b"\x13\r\x1a"
PROGRESS = re.compile(r"(\d+) / (\d+) octets")


def sent_so_far(screen):
    """The copy's figure of bytes on the line, from its progress line."""
    found = PROGRESS.search(screen.row_text(24))
    return int(found.group(1)) if found else None


class SlowCnc(unittest.TestCase):
    def test_a_controller_that_pauses_20_s_gets_the_whole_program_and_the_progress_follows_it(self):
        directory = harness.temp_dir(self)
        program = b"%\r\n" + b"".join(b"N%05d G01 X%d.5 Y-%d\r\n" % (n, n % 400, n % 77) for n in range(1, 2000))
        Path(directory, "PROG").write_bytes(program)
        peer = PacedReader(self, LINE_RATE)
        harness.write_config(directory, "9600", "COM1")
        navette = harness.start(self, cwd=directory, env={"NAVETTE_COM1": peer.path})
        navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        harness.up_to_t(navette, ENTRY, "PROG")
        harness.press_t(navette, ENTRY)

        peer.wait_for(lambda data: len(data) >= 6000, timeout=30)
        peer.pause()
        time.sleep(20)
        held = sent_so_far(navette.screen())
        self.assertIsNotNone(held, navette.screen().dump())
        self.assertLess(held, len(program))
        self.assertNotIn("erreur", navette.screen().row_text(22))
        peer.resume()
        # The figures move with the line again.
        navette.wait_for(lambda s: (sent_so_far(s) or 0) > held + 2000, timeout=10)

        got = peer.wait_for(lambda data: data.endswith(END_OF_PROGRAM),
                            timeout=len(program) / LINE_RATE + 30)
        self.assertTrue(got == program + END_OF_PROGRAM, "what the controller read differs from the program")
        screen = navette.wait_for(harness.at_menu(ENTRY))
        for row in range(1, 26):
            self.assertNotIn("erreur", screen.row_text(row))


if __name__ == "__main__":
    unittest.main()
