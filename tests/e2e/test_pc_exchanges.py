"""File exchanges between two running NAVETTEs over a null-modem cable: socat
links two pseudo-terminals, each instance has its own working directory and
its own NAVETTE_COM1, and the menu steps are driven on either side."""

import unittest
from pathlib import Path

import harness

RECEIVE = harness.RECEIVE_FROM_PC
SEND = harness.SEND_TO_PC


def stored_form(lines):
    """What the receiving PC stores for a file of these lines (ASCII text):
    the sender expands TABs to the next multiple of 8, the receiver ends every
    line with CR LF."""
    return b"".join(line.expandtabs(8).encode("ascii") + b"\r\n" for line in lines)


class Side:
    """One NAVETTE at one end of the cable."""

    def __init__(self, testcase, directory, device):
        directory.mkdir()
        harness.write_config(directory, "9600", "COM1")
        self.directory = directory
        self.program = harness.start(testcase, cwd=directory, env={"NAVETTE_COM1": str(device)})
        self.program.wait_for(harness.highlight_on(harness.START_ENTRY))

    def start(self, entry, name):
        harness.up_to_t(self.program, entry, name)
        harness.press_t(self.program, entry)

    def wait_back_at_menu(self, entry, timeout=harness.DEFAULT_TIMEOUT):
        self.program.wait_for(harness.at_menu(entry), timeout=timeout)


class Cable:
    """The socat process standing for the cable, and the NAVETTE at each end."""

    def __init__(self, testcase):
        self.directory = harness.temp_dir(testcase)
        wire = harness.NullModem(testcase, self.directory)
        self.receiver = Side(testcase, self.directory / "recepteur", wire.a)
        self.sender = Side(testcase, self.directory / "emetteur", wire.b)

    def transfer(self, source, destination, timeout=harness.DEFAULT_TIMEOUT):
        """The receiving operator presses T first, then the sending one; returns
        once both sides are back at their menus, with the bytes stored."""
        self.receiver.start(RECEIVE, destination)
        self.sender.start(SEND, source)
        self.sender.wait_back_at_menu(SEND, timeout=timeout)
        self.receiver.wait_back_at_menu(RECEIVE, timeout=timeout)
        return (self.receiver.directory / destination).read_bytes()


def write_file(directory, name, data):
    path = Path(directory, name)
    path.write_bytes(data)
    return path


class Transfers(unittest.TestCase):
    def test_lines_with_tabs_and_a_long_line_arrive_as_crlf_lines_with_tabs_expanded(self):
        cable = Cable(self)
        lines = ["%", "N10 G00 X0 Y0", "\tN20 G01\tZ-5", "abc\tdef", "", "N30 " + "X1.5 " * 40 + "M30"]
        write_file(cable.sender.directory, "PROG", "".join(l + "\r\n" for l in lines).encode("ascii"))

        stored = cable.transfer("PROG", "RECU")

        self.assertEqual(stored, stored_form(lines))

    def test_an_empty_file_gives_an_empty_file(self):
        cable = Cable(self)
        write_file(cable.sender.directory, "VIDE", b"")

        stored = cable.transfer("VIDE", "RECU")

        self.assertEqual(stored, b"")

    def test_a_dos_file_is_sent_up_to_its_ctrl_z(self):
        cable = Cable(self)
        write_file(cable.sender.directory, "DOS", b"N10 G00\r\nN20 M30\r\n\x1aRESTE APRES LA FIN\r\n")

        stored = cable.transfer("DOS", "RECU")

        self.assertEqual(stored, b"N10 G00\r\nN20 M30\r\n")


class GivingUp(unittest.TestCase):
    def test_f1_at_the_receivers_t_wait_leaves_an_existing_file_empty(self):
        directory = harness.temp_dir(self)
        side_dir = directory / "recepteur"
        receiver = Side(self, side_dir, directory / "pas_de_cable")
        write_file(side_dir, "RECU", b"ANCIEN CONTENU\r\n")

        harness.up_to_t(receiver.program, RECEIVE, "RECU", overwrite=True)
        receiver.program.send_keys("F1")
        receiver.wait_back_at_menu(RECEIVE)

        self.assertEqual((side_dir / "RECU").read_bytes(), b"")

    def test_a_missing_file_on_the_sender_is_reported_as_53(self):
        directory = harness.temp_dir(self)
        sender = Side(self, directory / "emetteur", directory / "pas_de_cable")

        harness.choose_entry(sender.program, SEND)
        harness.answer(sender.program, "ABSENT")
        screen = sender.program.wait_for("(erreur N° 53 ) Fichier introuvable !", row=22, column=10)

        self.assertEqual(screen.colours(22, 10, 37), {(4, 7)})
        self.assertNotIn("METTEZ LE PC", screen.row_text(22))


if __name__ == "__main__":
    unittest.main()
