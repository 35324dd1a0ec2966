"""navette.exe under wine in tmux: the main screen cell for cell and in
colour, the menu keys, a reception from the controller and a transfer to a
PC through COM1 (a port that tools/wine-ctest maps to a pseudo-terminal; the
test plays the other end), and ACCES AU DOS starting cmd.exe and coming back."""

import os
import select
import time
import tty
import unittest
from pathlib import Path

import harness
from test_shell_menu import expected_start_screen

# The pseudo-terminal at the other end of the pair whose first end is COM5
# (tools/wine-ctest maps both and names this one).
PEER_PATH = os.environ.get("NAVETTE_TEST_PEER", "")


class Peer:
    """The far end of COM1: the other slave of the socat pair, raw."""

    def __init__(self):
        self.fd = os.open(PEER_PATH, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.drain()

    def close(self):
        os.close(self.fd)

    def drain(self):
        while select.select([self.fd], [], [], 0)[0]:
            os.read(self.fd, 4096)

    def send(self, data):
        os.write(self.fd, data)

    def read_until(self, end, timeout=harness.DEFAULT_TIMEOUT):
        got = b""
        deadline = time.monotonic() + timeout
        while end not in got:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"peer timed out waiting for {end!r}; got {got!r}")
            if select.select([self.fd], [], [], left)[0]:
                got += os.read(self.fd, 4096)
        return got


@unittest.skipUnless(PEER_PATH, "run through tools/wine-ctest, which maps COM5 to a pseudo-terminal")
class WindowsConsole(unittest.TestCase):
    def setUp(self):
        self.directory = harness.temp_dir(self)
        harness.write_config(self.directory, "9600", "COM1")
        self.peer = Peer()
        self.addCleanup(self.peer.close)
        self.navette = harness.start(self, cwd=self.directory, env={"NAVETTE_COM1": "COM5", "NAVETTE_COM2": "COM2"})
        # The first start of a wine program takes a while.
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY), timeout=30)

    def test_start_screen_cell_for_cell_and_in_colour(self):
        screen = self.navette.wait_until_stable()
        expected = expected_start_screen("9600", "COM1")
        wrong = [f"({r},{c}) {screen.cell(r, c)!r} expected {cell!r}"
                 for (r, c), cell in sorted(expected.items())
                 if (screen.cell(r, c).char, screen.cell(r, c).fg, screen.cell(r, c).bg) != cell]
        if wrong:
            self.fail(f"{len(wrong)} cells differ, first: " + "; ".join(wrong[:12]) + "\n" + screen.dump_colours())

    def test_the_arrows_move_the_highlight_and_quitter_ends_with_status_0(self):
        self.navette.send_keys("Up")
        self.navette.wait_for(harness.highlight_on(harness.SPEED))
        self.navette.send_keys("Down", "Down")
        self.navette.wait_for(harness.highlight_on(harness.QUIT))
        self.navette.send_keys("Enter")
        self.navette.wait_for(harness.QUIT.prompt, harness.QUIT.row, harness.QUIT.prompt_column)
        self.navette.send_text("O")
        self.assertEqual(self.navette.wait_exit(timeout=20), 0)

    def test_f2_shows_the_help_of_the_entry_and_a_key_takes_it_away(self):
        self.navette.send_keys("Up")
        self.navette.wait_for(harness.highlight_on(harness.SPEED))
        self.navette.send_keys("F2")
        self.navette.wait_for("Choix de la vitesse de transmission", 18)
        self.navette.send_keys("Space")
        self.navette.wait_for(harness.highlight_on(harness.SPEED))

    def test_a_program_from_the_controller_is_stored_as_it_came(self):
        harness.choose_entry(self.navette, harness.RECEIVE_FROM_CNC)
        harness.name_up_to_t(self.navette, harness.RECEIVE_FROM_CNC, "PROG")
        self.navette.send_text("T")
        # The port is open once the T message has gone.
        self.navette.wait_for(lambda s: harness.RECEIVE_FROM_CNC.t_message not in s.row_text(22))
        time.sleep(0.5)
        self.peer.send(b"\0\0%\r\nN10 G00 X1.5\r\nN20 M30\r\n\x13")
        self.navette.wait_for(harness.at_menu(harness.RECEIVE_FROM_CNC), timeout=20)
        self.assertEqual(Path(self.directory, "PROG").read_bytes(), b"%\r\nN10 G00 X1.5\r\nN20 M30\r\n")

    def test_a_file_goes_to_the_other_pc(self):
        Path(self.directory, "PROG").write_bytes(b"N10 G00\r\nN20 M30\r\n")
        harness.choose_entry(self.navette, harness.SEND_TO_PC)
        harness.name_up_to_t(self.navette, harness.SEND_TO_PC, "PROG")
        self.navette.send_text("T")
        received = self.peer.read_until(b"\x1a", timeout=20)
        self.assertIn(b"N10 G00\r", received)
        self.assertIn(b"N20 M30\r", received)
        self.navette.wait_for(harness.at_menu(harness.SEND_TO_PC), timeout=20)

    def test_acces_au_dos_starts_cmd_and_exit_comes_back(self):
        harness.choose_entry(self.navette, harness.DOS_ACCESS)
        self.navette.wait_for(lambda s: any(">" in s.row_text(r) for r in range(1, 26)), timeout=20)
        self.navette.send_text("echo NAVETTE-%COMSPEC%")
        self.navette.send_keys("Enter")
        self.navette.wait_for("NAVETTE-C:\\windows\\system32\\cmd.exe", timeout=20)
        self.navette.send_text("exit")
        self.navette.send_keys("Enter")
        self.navette.wait_for(harness.highlight_on(harness.DOS_ACCESS), timeout=20)


if __name__ == "__main__":
    unittest.main()
