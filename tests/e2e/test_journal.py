"""The transfer journal read back after real transfers: the real program, a
pseudo-terminal playing the controller or a second NAVETTE on a null-modem
cable, an RFC 2217 server for the modem lines a pseudo-terminal lacks, and
navette.log as a spreadsheet or `column -t -s $'\\t'` reads it."""

import hashlib
import os
import re
import signal
import threading
import time
import tty
import unittest
from pathlib import Path

import harness
import num_peer
import rfc2217_peer
from num_peer import DC3

COLUMNS = ("début", "durée (s)", "entrée", "port", "périphérique", "paramètres", "fichier tapé",
           "fichier sur disque", "octets", "lignes", "sha256", "résultat", "détail")
CNC_SETTINGS = "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100"


def read_journal(path):
    """The journal's records as dicts of its header's columns; the header
    must be its first line, and only there."""
    text = Path(path).read_text(encoding="utf-8")
    lines = text.split("\n")
    assert lines[-1] == "", f"the journal does not end with a line end: {text!r}"
    assert tuple(lines[0].split("\t")) == COLUMNS, lines[0]
    records = []
    for line in lines[1:-1]:
        fields = line.split("\t")
        assert len(fields) == len(COLUMNS), f"a broken line: {line!r}"
        assert tuple(fields) != COLUMNS, "a second header"
        records.append(dict(zip(COLUMNS, fields)))
    return records


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class CncJournal(num_peer.CncSession):
    ENTRY = harness.RECEIVE_FROM_CNC

    def begin(self, name="PROG", env=None):
        self.start(env=env)
        self.name_and_wait_for_t(name)
        opened = self.peer.discards()
        harness.press_t(self.navette, self.ENTRY)
        self.peer.wait_until_listening(after=opened)

    def journal(self):
        return read_journal(Path(self.directory, "navette.log"))

    def test_a_reception_is_one_line_with_every_field(self):
        program = num_peer.program_bytes([b"%", b"N10 G00 X1.5", b"N20 M30"])
        self.begin()
        self.peer.send(program)
        self.wait_for_menu()
        [record] = self.journal()
        stored = Path(self.directory, "PROG").read_bytes()
        self.assertRegex(record["début"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
        self.assertRegex(record["durée (s)"], r"^\d+\.\d{3}$")
        self.assertEqual(record["entrée"], "RECEPTION DEPUIS LE DCN")
        self.assertEqual(record["port"], "COM1")
        self.assertEqual(record["périphérique"], self.peer.path)
        self.assertEqual(record["paramètres"], CNC_SETTINGS)
        self.assertEqual(record["fichier tapé"], "PROG")
        self.assertEqual(record["fichier sur disque"], str(Path(self.directory, "PROG").resolve()))
        self.assertEqual(record["octets"], str(len(program)))
        self.assertEqual(record["lignes"], "3")
        self.assertEqual(record["sha256"], sha256(stored))
        self.assertEqual((record["résultat"], record["détail"]), ("ok", ""))

    def test_f1_in_mid_reception_records_the_lines_stored_so_far(self):
        self.begin()
        self.peer.send(b"%\r\nN1 X0\r\n")
        self.navette.wait_for("N1 X0", 22, 1)
        self.navette.send_keys("F1")
        # The program acts on F1 once the wait for a character ends.
        self.peer.send(b"N")
        self.wait_for_menu()
        [record] = self.journal()
        self.assertEqual(record["résultat"], "F1")
        self.assertEqual(record["lignes"], "2")
        self.assertEqual(record["sha256"], sha256(b"%\r\nN1 X0\r\n"))

    def test_sigterm_in_mid_reception_records_what_was_done_so_far(self):
        self.begin()
        self.peer.send(b"%\r\nN1 X0\r\nN2 X")
        self.navette.wait_for("N1 X0", 22, 1)
        self.navette.kill(signal.SIGTERM)
        self.assertEqual(self.navette.wait_exit(), 128 + signal.SIGTERM)
        [record] = self.journal()
        self.assertEqual(record["résultat"], "signal 15")
        self.assertEqual(record["lignes"], "2")
        self.assertEqual(record["octets"], str(len(b"%\r\nN1 X0\r\nN2 X")))
        self.assertEqual(record["sha256"], sha256(Path(self.directory, "PROG").read_bytes()))

    def test_nothing_is_written_when_the_journal_is_turned_off(self):
        self.begin(env={"NAVETTE_JOURNAL": ""})
        self.peer.send(num_peer.program_bytes([b"%"]))
        self.wait_for_menu()
        self.assertFalse(Path(self.directory, "navette.log").exists())

    def test_an_unwritable_journal_is_told_once_and_the_transfer_goes_on(self):
        env = {"NAVETTE_JOURNAL": str(Path(self.directory, "absent", "navette.log"))}
        self.begin(env=env)
        self.peer.send(num_peer.program_bytes([b"%", b"N1"]))
        screen = self.navette.wait_for("(journal) Impossible d'écrire le journal des transferts !", 22, 10)
        self.assertEqual(screen.colours(22, 10, 57), {(4, 7)})
        self.assertTrue(harness.at_menu(self.ENTRY)(screen))
        self.assertEqual(Path(self.directory, "PROG").read_bytes(), b"%\r\nN1\r\n")


class CncSendJournal(num_peer.CncSession):
    ENTRY = harness.SEND_TO_CNC

    def test_the_copy_to_the_port_is_the_transfers_data(self):
        program = b"".join(b"N%04d G01 X%d\r\n" % (n, n) for n in range(2000))
        Path(self.directory, "PROG").write_bytes(program)
        self.start()
        self.name_and_wait_for_t("PROG")
        self.navette.send_text("T")
        self.assertEqual(self.peer.record(timeout=60), program + b"\x13\r\x1a")
        self.wait_for_menu()
        [record] = read_journal(Path(self.directory, "navette.log"))
        self.assertEqual(record["entrée"], "EMISSION VERS LE DCN")
        self.assertEqual(record["octets"], str(len(program) + 3))
        self.assertEqual(record["lignes"], "2000")
        self.assertEqual(record["sha256"], sha256(program))
        self.assertEqual(record["résultat"], "ok")


class PcSendJournal(unittest.TestCase):
    def test_both_ends_record_the_same_digest(self):
        directory = harness.temp_dir(self)
        wire = harness.NullModem(self, directory)
        sides = {}
        for name, device in (("recepteur", wire.a), ("emetteur", wire.b)):
            Path(directory, name).mkdir()
            harness.write_config(Path(directory, name), "9600", "COM1")
            sides[name] = harness.start(self, cwd=Path(directory, name), env={"NAVETTE_COM1": str(device)})
            sides[name].wait_for(harness.highlight_on(harness.START_ENTRY))
        source = b"".join(b"N%04d G01 X%d.5 Y-2\r\n" % (n, n % 50) for n in range(300))
        Path(directory, "emetteur", "ENVOI").write_bytes(source)

        harness.up_to_t(sides["recepteur"], harness.RECEIVE_FROM_PC, "RECU")
        harness.press_t(sides["recepteur"], harness.RECEIVE_FROM_PC)
        harness.up_to_t(sides["emetteur"], harness.SEND_TO_PC, "ENVOI")
        harness.press_t(sides["emetteur"], harness.SEND_TO_PC)
        sides["emetteur"].wait_for(harness.at_menu(harness.SEND_TO_PC), timeout=30)
        sides["recepteur"].wait_for(harness.at_menu(harness.RECEIVE_FROM_PC), timeout=30)

        [sent] = read_journal(Path(directory, "emetteur", "navette.log"))
        [received] = read_journal(Path(directory, "recepteur", "navette.log"))
        self.assertEqual(sent["entrée"], "EMISSION VERS UN PC")
        self.assertEqual(sent["périphérique"], str(wire.b))
        self.assertEqual(sent["lignes"], "300")
        # The lines, each with a CR, then CTRL+Z CR and the closing CTRL+Z.
        self.assertEqual(sent["octets"], str(len(source) - 300 + 3))
        self.assertEqual(sent["sha256"], sha256(source))
        self.assertEqual(received["entrée"], "RECEPTION DEPUIS UN PC")
        self.assertEqual(received["sha256"], sha256(source))
        self.assertEqual((sent["résultat"], received["résultat"]), ("ok", "ok"))


class TimeOutOnAServedLine(unittest.TestCase):
    """An RFC 2217 server reports the modem lines the test sets: the journal
    names the line of a 24, how long it had been off and after how many bytes."""

    ADVICE = "Vérifier connection et périphérique ! ; "

    def setUp(self):
        self.directory = harness.temp_dir(self)
        harness.write_config(self.directory, "9600", "COM1")

    def start(self, server):
        navette = harness.start(self, cwd=self.directory, env={"NAVETTE_COM1": server.name})
        navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        return navette

    def record_after(self, navette, entry):
        navette.wait_for("(erreur N° 24 )", 22, 10, timeout=20)
        navette.wait_for(harness.at_menu(entry), timeout=20)
        [record] = read_journal(Path(self.directory, "navette.log"))
        self.assertEqual(record["résultat"], "erreur 24")
        return record

    def test_dsr_off_at_the_opening_is_a_cable_or_a_controller_not_ready(self):
        peer = harness.peer(self)
        server = rfc2217_peer.serve(self, peer.path, lines={**rfc2217_peer.LINES_ON, "dsr": False})
        navette = self.start(server)
        harness.up_to_t(navette, harness.RECEIVE_FROM_CNC, "PROG")
        harness.press_t(navette, harness.RECEIVE_FROM_CNC)
        record = self.record_after(navette, harness.RECEIVE_FROM_CNC)
        self.assertEqual(record["périphérique"], server.name)
        self.assertRegex(record["détail"], "^" + re.escape(self.ADVICE) + r"DSR absent depuis 1\d{3} ms, après 0 octets$")

    def test_cts_dropped_in_mid_send_says_how_much_had_passed(self):
        master, slave = os.openpty()
        tty.setraw(master)
        tty.setraw(slave)
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        # Nobody reads the far end: the server's writes fill the line and stop.
        server = rfc2217_peer.serve(self, os.ttyname(slave))
        Path(self.directory, "GROS").write_bytes(b"N1 G01 X10 Y20\r\n" * 200_000)
        navette = self.start(server)
        harness.up_to_t(navette, harness.SEND_TO_PC, "GROS")
        harness.press_t(navette, harness.SEND_TO_PC)
        time.sleep(1)
        server.set_lines(cts=False)
        record = self.record_after(navette, harness.SEND_TO_PC)
        detail = re.fullmatch(re.escape(self.ADVICE) + r"CTS absent depuis (\d+) ms, après (\d+) octets",
                              record["détail"])
        self.assertIsNotNone(detail, record["détail"])
        self.assertGreaterEqual(int(detail.group(1)), 100)
        self.assertGreater(int(detail.group(2)), 0)
        self.assertLessEqual(int(detail.group(2)), int(record["octets"]))


class TwoInstancesShareAJournal(unittest.TestCase):
    """COM1 and COM2 in two windows, one journal: every line arrives whole."""

    ROUNDS = 4

    def test_lines_written_at_once_never_mix(self):
        directory = harness.temp_dir(self)
        journal = Path(directory, "navette.log")
        sessions = []
        for name in ("fenetre1", "fenetre2"):
            Path(directory, name).mkdir()
            peer = num_peer.NumPeer()
            self.addCleanup(peer.close)
            harness.write_config(Path(directory, name), "9600", "COM1")
            navette = num_peer.start_navette(self, peer, Path(directory, name), env={"NAVETTE_JOURNAL": str(journal)})
            sessions.append((navette, peer))
        entry = harness.RECEIVE_FROM_CNC
        for round_number in range(self.ROUNDS):
            for navette, peer in sessions:
                if round_number == 0:
                    harness.choose_entry(navette, entry)
                else:
                    navette.send_keys("Enter")
                    navette.wait_for(entry.prompt, entry.row, entry.prompt_column)
                harness.name_up_to_t(navette, entry, f"P{round_number}")
                opened = peer.discards()
                harness.press_t(navette, entry)
                peer.wait_until_listening(after=opened)
                peer.send(b"%\r\n" + b"N1 X%d\r\n" % round_number)
            # Both programs end at the same moment, and both lines are written then.
            threads = [threading.Thread(target=peer.send, args=(DC3,)) for _, peer in sessions]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            for navette, _ in sessions:
                navette.wait_for(harness.at_menu(entry))
        records = read_journal(journal)
        self.assertEqual(len(records), 2 * self.ROUNDS)
        self.assertEqual({r["résultat"] for r in records}, {"ok"})
        self.assertEqual(sorted(r["fichier tapé"] for r in records),
                         sorted([f"P{n}" for n in range(self.ROUNDS)] * 2))


if __name__ == "__main__":
    unittest.main()
