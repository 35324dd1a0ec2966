"""The far end hangs up in the middle of a reception: the failure is reported
with its number, the lines that came before it stay in the file, the menu comes
back, and the next transfer, with a fresh cable, works.

The helpers here (a COM1 that can be plugged into a fresh pseudo-terminal, the
two receiving entries) serve the other fault scenarios as well."""

import os
import unittest
from pathlib import Path

import harness
import num_peer
from num_peer import CTRL_Z, DC3

ERROR_COLOURS = (4, 7)


class Entry:
    """One receiving entry of the menu and the line protocol of its peer."""

    def __init__(self, menu, line_end, stored_end, end_mark):
        self.menu = menu
        self.line_end = line_end
        self.stored_end = stored_end
        self.end_mark = end_mark

    def wire(self, lines):
        """The lines as the peer sends them."""
        return b"".join(line + self.line_end for line in lines)

    def stored(self, lines):
        """The lines as navette must store them."""
        return b"".join(line + self.stored_end for line in lines)


# The controller's lines end in CR LF and are stored as they come; DC3 ends
# the program. The other PC ends its lines with CR alone and its file with
# CTRL+Z; the receiver stores CR LF.
FROM_CNC = Entry(harness.RECEIVE_FROM_CNC, b"\r\n", b"\r\n", DC3)
FROM_PC = Entry(harness.RECEIVE_FROM_PC, b"\r", b"\r\n", CTRL_Z + b"\r" + CTRL_Z)


class Com1:
    """NAVETTE_COM1 as a symbolic link that the test points at the slave of a
    fresh pseudo-terminal for each peer: navette opens the path again at every
    transfer, so one running program meets a new cable after a hang-up."""

    def __init__(self, testcase, directory):
        self.testcase = testcase
        self.path = str(Path(directory, "com1"))
        self._gone = set()

    def plug(self):
        """A new peer on COM1, closed at the test's end unless it hung up."""
        peer = num_peer.NumPeer()
        self.testcase.addCleanup(lambda: None if id(peer) in self._gone else peer.close())
        staging = self.path + ".new"
        os.symlink(peer.path, staging)
        os.replace(staging, self.path)
        return peer

    def hang_up(self, peer):
        """The far end closes its side of the line."""
        self._gone.add(id(peer))
        peer.close()


class Session:
    """navette at its main screen, in its own directory, COM1 on a Com1 link."""

    def __init__(self, testcase):
        self.directory = harness.temp_dir(testcase)
        harness.write_config(self.directory, "9600", "COM1")
        self.com1 = Com1(testcase, harness.temp_dir(testcase))
        self.peer = self.com1.plug()
        self.navette = num_peer.start_navette(testcase, self.com1, self.directory)

    def begin(self, entry, name, overwrite=False):
        """Runs the entry up to an open port: the name typed, T pressed, the
        peer seeing navette listen."""
        harness.up_to_t(self.navette, entry.menu, name, overwrite)
        opened = self.peer.discards()
        self.navette.send_text("t")
        self.peer.wait_until_listening(after=opened)

    def echoed(self, text, timeout=harness.DEFAULT_TIMEOUT):
        """Waits for a line's echo on row 22, the rest of the row blank."""
        return self.navette.wait_for(lambda s: s.row_text(22) == text.ljust(80), timeout=timeout)

    def wait_for_menu(self, entry, timeout=harness.DEFAULT_TIMEOUT):
        """The operation has cleared its screen: the prompt beside the entry is gone."""
        return self.navette.wait_for(harness.at_menu(entry.menu), timeout=timeout)

    def wait_for_report(self, code, advice=" Traiter l'erreur !"):
        report = f"(erreur N° {code} ){advice}"
        screen = self.navette.wait_for(report, 22, 10)
        colours = screen.colours(22, 10, len(report))
        if colours != {ERROR_COLOURS}:
            raise AssertionError(f"the report is not red on light grey: {colours}\n{screen.dump_colours()}")
        return screen

    def stored(self, name):
        return Path(self.directory, name).read_bytes()


class HangUp(unittest.TestCase):
    def test_a_hang_up_is_reported_the_lines_stay_and_a_fresh_cable_works(self):
        before = [b"%", b"N10 G00 X0 Y0", b"N20 G01 Z-5 F100"]
        after = [b"%", b"N10 M30"]
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                session = Session(self)
                session.begin(entry, "PROG")
                session.peer.send(entry.wire(before) + b"N30 X")
                session.echoed(before[-1].decode())

                session.com1.hang_up(session.peer)

                session.wait_for_report(57)
                session.wait_for_menu(entry)
                self.assertEqual(session.stored("PROG"), entry.stored(before))
                self.assertIsNone(session.navette.exit_status())

                session.peer = session.com1.plug()
                session.begin(entry, "SUITE")
                session.peer.send(entry.wire(after) + entry.end_mark)
                session.wait_for_menu(entry)
                self.assertEqual(session.stored("SUITE"), entry.stored(after))
                # The first file is as the failure left it.
                self.assertEqual(session.stored("PROG"), entry.stored(before))
                session.navette.stop()

    def test_a_hang_up_before_any_byte_leaves_an_empty_file(self):
        for entry in (FROM_CNC, FROM_PC):
            with self.subTest(entry=entry.menu.label):
                session = Session(self)
                session.begin(entry, "PROG")
                session.com1.hang_up(session.peer)
                session.wait_for_report(57)
                session.wait_for_menu(entry)
                self.assertEqual(session.stored("PROG"), b"")
                session.navette.stop()


if __name__ == "__main__":
    unittest.main()
