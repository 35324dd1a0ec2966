"""The window made too small and then whole again, during a reception and at
the menu after one: nothing received meanwhile is lost, and once the window
is 80x25 again the screen is whole, cell for cell and colour for colour."""

import unittest

import harness
import test_shell_menu
from test_faults_hangup import FROM_CNC, FROM_PC, Session

NOTICE = test_shell_menu.WindowSize.NOTICE
SMALL_SIZES = ((60, 20), (79, 25), (80, 24))


def lines_from(start, count):
    return [f"N{n:04d} G01 X{n}.5 Y-{n % 9} F300".encode() for n in range(start, start + count)]


class ResizeDuringReception(unittest.TestCase):
    def shrink(self, session, columns, rows):
        session.navette.resize(columns, rows)
        session.navette.wait_for(NOTICE[:columns], 1, 1)

    def assert_same_but_the_echo(self, before, after, echo):
        for row in range(1, 26):
            if row == 22:
                continue
            self.assertEqual(after.grid[row - 1], before.grid[row - 1],
                             f"row {row} differs\n{after.dump_colours()}")
        self.assertEqual(after.row_text(22), echo.ljust(80))
        self.assertEqual(after.colours(22, 1, 80), {(15, 0)})

    def test_the_screen_is_whole_again_and_nothing_received_is_lost(self):
        for entry in (FROM_CNC, FROM_PC):
            for columns, rows in SMALL_SIZES:
                with self.subTest(entry=entry.menu.label, size=(columns, rows)):
                    session = Session(self)
                    session.begin(entry, "PROG")
                    first = lines_from(0, 5)
                    session.peer.send(entry.wire(first))
                    session.echoed(first[-1].decode())
                    before = session.navette.wait_until_stable()

                    self.shrink(session, columns, rows)
                    # Lines that come while the window is small are stored all the same.
                    meanwhile = lines_from(5, 50)
                    session.peer.send(entry.wire(meanwhile))
                    session.navette.resize(80, 25)
                    session.echoed(meanwhile[-1].decode())
                    after = session.navette.wait_until_stable()
                    self.assert_same_but_the_echo(before, after, meanwhile[-1].decode())

                    session.peer.send(entry.end_mark)
                    session.wait_for_menu(entry)
                    self.assertEqual(session.stored("PROG"), entry.stored(first + meanwhile))
                    session.navette.stop()

    def test_the_menu_after_a_reception_is_whole_again(self):
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                session = Session(self)
                session.begin(entry, "PROG")
                session.peer.send(entry.wire(lines_from(0, 3)) + entry.end_mark)
                session.wait_for_menu(entry)
                before = session.navette.wait_until_stable()
                for columns, rows in SMALL_SIZES:
                    self.shrink(session, columns, rows)
                    session.navette.resize(80, 25)
                    after = session.navette.wait_for(lambda s: s.grid == before.grid)
                    self.assertEqual(session.navette.wait_until_stable().grid, after.grid)
                # And it still answers: the entry runs again.
                harness.choose_entry(session.navette, entry.menu)
                session.navette.stop()


if __name__ == "__main__":
    unittest.main()
