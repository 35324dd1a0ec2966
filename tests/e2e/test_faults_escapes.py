"""Escape sequences and control bytes in the lines a peer sends never reach the
operator's terminal raw: the echo row shows them as glyphs, the main screen is
whole after the reception, the terminal keeps its modes and its title, and
the file holds the bytes as they came."""

import unittest

from test_faults_hangup import FROM_CNC, FROM_PC, Session

ESC = "\u2190"  # the code page 850 glyph of byte 27

# (line sent, the echo row's text): each would clear, retitle, reset or
# recolour a terminal that got it raw.
HOSTILE_LINES = [
    (b"N10 \x1b[2J X0", f"N10 {ESC}[2J X0"),
    (b"N20 \x1b]0;PIRATE\x07 Y0", f"N20 {ESC}]0;PIRATE Y0"),  # BEL rings, shows nothing
    (b"N30 \x1b]2;PIRATE\x1b\\ Z0", f"N30 {ESC}]2;PIRATE{ESC}\\ Z0"),
    (b"N40 \x9b2J \x9b?1049l F100", "N40 ø2J ø?1049l F100"),  # 0x9B: CSI for an 8-bit terminal
    (b"N50 \x1bc M30", f"N50 {ESC}c M30"),
    (b"N60 \x1b[?1049l\x1b[31;42m\x1b[H\x1b[?25l", f"N60 {ESC}[?1049l{ESC}[31;42m{ESC}[H{ESC}[?25l"),
]


class HostileBytes(unittest.TestCase):
    def pane_title(self, navette):
        return navette._tmux("display-message", "-p", "-t", "main", "#{pane_title}").strip()

    def test_sequences_in_received_lines_are_shown_as_glyphs_and_stored_as_they_came(self):
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                session = Session(self)
                navette = session.navette
                # A first, plain reception leaves the menu as it will be after the next.
                session.begin(entry, "PROPRE")
                session.peer.send(entry.wire([b"%"]) + entry.end_mark)
                session.wait_for_menu(entry)
                menu = navette.wait_until_stable()
                title = self.pane_title(navette)
                flags = navette.pane_flags()

                session.begin(entry, "PROG")
                during = navette.wait_until_stable()
                for sent, shown in HOSTILE_LINES:
                    session.peer.send(entry.wire([sent]))
                    screen = session.echoed(shown)
                    self.assertEqual(screen.colours(22, 1, 80), {(15, 0)})
                    for row in (1, 2, 3, 4, 25, entry.menu.row):
                        self.assertEqual(screen.grid[row - 1], during.grid[row - 1],
                                         f"row {row} after {sent!r}\n{screen.dump_colours()}")
                    self.assertEqual(self.pane_title(navette), title)
                    self.assertEqual(navette.pane_flags(), flags)
                session.peer.send(entry.end_mark)
                session.wait_for_menu(entry)

                after = navette.wait_until_stable()
                self.assertEqual(after.grid, menu.grid, after.dump_colours())
                self.assertEqual(self.pane_title(navette), title)
                self.assertEqual(navette.pane_flags(), flags)
                self.assertEqual(session.stored("PROG"), entry.stored([sent for sent, _ in HOSTILE_LINES]))
                navette.stop()


if __name__ == "__main__":
    unittest.main()
