"""File exchanges between two running NAVETTEs over a null-modem cable: socat
links two pseudo-terminals, each instance has its own working directory and
its own NAVETTE_COM1, and the menu steps are driven on either side."""

import subprocess
import time
import unittest
from pathlib import Path

import harness

RECEIVE_ROW = 14
SEND_ROW = 16
START_ROW = 19  # where the highlight stands after start-up
MENU_LABELS = {RECEIVE_ROW: "  RECEPTION DEPUIS UN PC   ", SEND_ROW: "  EMISSION VERS UN PC      "}
RECEIVE_PROMPT = "Fichier de stockage "
SEND_PROMPT = "Fichier à transférer "
RECEIVE_WAIT = "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION"
SEND_WAIT = "METTEZ LE PC EN MODE RECEPTION ET TAPEZ SUR  T"
OVERWRITE_QUESTION = "FICHIER EXISTANT,ECRASER O/N ?"
WHITE_ON_BLACK = (15, 0)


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
        self.program.wait_for(MENU_LABELS[RECEIVE_ROW], row=RECEIVE_ROW, column=13)

    def choose(self, row):
        """Moves the highlight from its start-up row to `row` and presses Enter."""
        self.program.send_keys(*["Up"] * (START_ROW - row))
        self.program.wait_for(lambda s: s.cell(row, 13).colours() == WHITE_ON_BLACK)
        self.program.send_keys("Enter")

    def answer(self, row, prompt, name):
        self.program.wait_for(prompt, row=row, column=41)
        self.program.send_text(name)
        self.program.send_keys("Enter")

    def press_t_at(self, message):
        self.program.wait_for(message, row=22, column=17)
        self.program.send_text("t")
        # Row 22 is blanked once T is taken, just before the port is opened.
        self.program.wait_for(lambda s: message not in s.row_text(22))

    def start_reception(self, name, overwrite=False):
        self.choose(RECEIVE_ROW)
        self.answer(RECEIVE_ROW, RECEIVE_PROMPT, name)
        if overwrite:
            self.program.wait_for(OVERWRITE_QUESTION, row=15, column=45)
            self.program.send_text("o")
        self.press_t_at(RECEIVE_WAIT)

    def start_sending(self, name):
        self.choose(SEND_ROW)
        self.answer(SEND_ROW, SEND_PROMPT, name)
        self.press_t_at(SEND_WAIT)

    def wait_back_at_menu(self, row, prompt, timeout=harness.DEFAULT_TIMEOUT):
        """The operation has cleared its screen: its prompt beside the entry is gone."""
        self.program.wait_for(lambda s: s.text(row, 41, len(prompt)) != prompt
                              and s.text(row, 13, 27) == MENU_LABELS[row], timeout=timeout)


class Cable:
    """The socat process standing for the cable, and the NAVETTE at each end."""

    def __init__(self, testcase):
        self.directory = harness.temp_dir(testcase)
        com_a = self.directory / "com_a"
        com_b = self.directory / "com_b"
        self._log = open(self.directory / "socat.log", "wb")
        self._socat = subprocess.Popen(
            ["socat", "-d", "-d", f"pty,raw,echo=0,link={com_a}", f"pty,raw,echo=0,link={com_b}"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        testcase.addCleanup(self._unplug)
        deadline = time.monotonic() + harness.DEFAULT_TIMEOUT
        while not (com_a.exists() and com_b.exists()):
            if self._socat.poll() is not None or time.monotonic() >= deadline:
                raise AssertionError("socat did not make the cable:\n" + self.log())
            time.sleep(harness.POLL_SECONDS)
        self.receiver = Side(testcase, self.directory / "recepteur", com_a)
        self.sender = Side(testcase, self.directory / "emetteur", com_b)

    def log(self):
        self._log.flush()
        return Path(self._log.name).read_text(errors="replace")

    def _unplug(self):
        self._socat.terminate()
        try:
            self._socat.wait(timeout=harness.DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self._socat.kill()
            self._socat.wait(timeout=harness.DEFAULT_TIMEOUT)
        self._log.close()

    def transfer(self, source, destination, timeout=harness.DEFAULT_TIMEOUT):
        """The receiving operator presses T first, then the sending one; returns
        once both sides are back at their menus, with the bytes stored."""
        self.receiver.start_reception(destination)
        self.sender.start_sending(source)
        self.sender.wait_back_at_menu(SEND_ROW, SEND_PROMPT, timeout=timeout)
        self.receiver.wait_back_at_menu(RECEIVE_ROW, RECEIVE_PROMPT, timeout=timeout)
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

        receiver.choose(RECEIVE_ROW)
        receiver.answer(RECEIVE_ROW, RECEIVE_PROMPT, "RECU")
        receiver.program.wait_for(OVERWRITE_QUESTION, row=15, column=45)
        receiver.program.send_text("o")
        receiver.program.wait_for(RECEIVE_WAIT, row=22, column=17)
        receiver.program.send_keys("F1")
        receiver.wait_back_at_menu(RECEIVE_ROW, RECEIVE_PROMPT)

        self.assertEqual((side_dir / "RECU").read_bytes(), b"")

    def test_a_missing_file_on_the_sender_is_reported_as_53(self):
        directory = harness.temp_dir(self)
        sender = Side(self, directory / "emetteur", directory / "pas_de_cable")

        sender.choose(SEND_ROW)
        sender.answer(SEND_ROW, SEND_PROMPT, "ABSENT")
        screen = sender.program.wait_for("(erreur N° 53 ) Fichier introuvable !", row=22, column=10)

        self.assertEqual(screen.colours(22, 10, 37), {(4, 7)})
        self.assertNotIn("METTEZ LE PC", screen.row_text(22))


if __name__ == "__main__":
    unittest.main()
