"""Choosing the serial port and the CNC line's speed from the main screen:
the hints, the keys each accepts, "config.dat" rewritten byte for byte, and
the chosen speed programmed on the line of the next CNC transfer."""

import unittest
from pathlib import Path

import harness
import num_peer

NORMAL = (0, 3)  # 0/11 as the terminal shows it: a background keeps three bits
HIGHLIGHT = harness.HIGHLIGHT
PORT_HINT = harness.PORT.prompt
SPEED_HINT = harness.SPEED.prompt


class PortAndSpeed(unittest.TestCase):
    def start(self, config=("9600", "COM1"), env=None):
        self.directory = harness.temp_dir(self)
        if config:
            harness.write_config(self.directory, *config)
        self.navette = harness.start(self, cwd=self.directory, env=env)
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        return self.navette

    def config(self):
        return Path(self.directory, "config.dat").read_bytes()

    def test_choosing_the_port_rewrites_config_dat(self):
        navette = self.start()
        screen = harness.choose_entry(navette, harness.PORT)
        self.assertEqual(screen.colours(19, 50, len(PORT_HINT)), {HIGHLIGHT})
        navette.send_text("x3")
        navette.send_keys("Down", "Enter", "Space")
        screen = navette.wait_until_stable()
        self.assertEqual(screen.text(19, 50, len(PORT_HINT)), PORT_HINT, screen.dump())
        self.assertEqual(self.config(), b'"9600"\r\n"COM1"\r\n')  # not rewritten yet
        navette.send_text("2")
        screen = navette.wait_for(lambda s: s.text(19, 45, 30) == "COM2" + " " * 26)
        self.assertEqual(screen.colours(19, 45, 30), {NORMAL})
        self.assertEqual(self.config(), b'"9600"\r\n"COM2"\r\n')
        # Back at the menu with the highlight where it was.
        self.assertEqual(screen.colours(19, 13, 27), {HIGHLIGHT})

    def test_choosing_the_port_without_config_dat_writes_an_empty_speed(self):
        navette = self.start(config=None)
        harness.choose_entry(navette, harness.PORT)
        navette.send_text("1")
        navette.wait_for(lambda s: s.text(19, 45, 30) == "COM1" + " " * 26)
        self.assertEqual(self.config(), b'""\r\n"COM1"\r\n')

    def test_the_speed_cycles_from_300_with_the_space_bar(self):
        cases = [([], "300"), (["Space"] * 3, "2400"), (["Space"] * 5, "9600"),
                 (["Space"] * 6, "300"), (["Space", "a", "Right", "Space"], "1200")]
        navette = self.start(config=("4800", "COM2"))
        for keys, speed in cases:
            with self.subTest(keys=keys):
                screen = harness.choose_entry(navette, harness.SPEED)
                self.assertEqual(screen.text(18, 45, 4), "300 ")
                self.assertEqual(screen.colours(18, 45, 4), {HIGHLIGHT})
                if keys:
                    navette.send_keys(*keys)
                    navette.wait_for(lambda s, w=speed.ljust(4): s.text(18, 45, 4) == w)
                navette.send_keys("Enter")
                screen = navette.wait_for(lambda s: s.text(18, 55, 25) == " " * 25)
                self.assertEqual(screen.text(18, 45, 10), speed.ljust(5) + "bauds")
                self.assertEqual(screen.colours(18, 45, 4), {NORMAL})
                self.assertEqual(screen.colours(18, 55, 25), {NORMAL})
                self.assertEqual(self.config(), f'"{speed}"\r\n"COM2"\r\n'.encode())

    def test_the_chosen_speed_is_the_speed_of_the_next_cnc_line(self):
        peer = num_peer.NumPeer()
        self.addCleanup(peer.close)
        navette = self.start(env={"NAVETTE_COM1": peer.path})
        harness.choose_entry(navette, harness.SPEED)
        navette.send_keys("Space", "Space", "Enter")  # 1200
        navette.wait_for(harness.at_menu(harness.SPEED))
        harness.up_to_t(navette, harness.RECEIVE_FROM_CNC, "PROG")
        opened = peer.discards()
        navette.send_text("T")
        peer.wait_until_listening(after=opened)
        self.assertEqual(peer.line_speed(), 1200)
        peer.send(b"%\r\nN1\r\n" + num_peer.DC3)
        navette.wait_for(harness.at_menu(harness.RECEIVE_FROM_CNC))
        self.assertEqual(Path(self.directory, "PROG").read_bytes(), b"%\r\nN1\r\n")


if __name__ == "__main__":
    unittest.main()
