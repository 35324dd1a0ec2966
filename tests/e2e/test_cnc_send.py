"""EMISSION VERS LE DCN: the file goes to the controller through the copy
command, then navette itself sends DC3, CR and, closing the port, CTRL+Z."""

import os
import time
import tty
import unittest
from pathlib import Path

import harness
import num_peer

NOTICE = " TRANSFERT EN COURS VEUILLEZ PATIENTER S.V.P. ! "
END_OF_PROGRAM = b"\x13\r\x1a"


class SendToCnc(num_peer.CncSession):
    ENTRY = harness.SEND_TO_CNC

    def name_and_t(self, name):
        self.name_and_wait_for_t(name)
        self.navette.send_text("x")
        self.navette.send_text("T")

    def test_a_two_line_file_then_dc3_cr_and_ctrl_z(self):
        program = b"%\r\nN10 G00 X1.5\r\n"
        Path(self.directory, "PROG").write_bytes(program)
        self.start()
        self.name_and_t("PROG")
        self.assertEqual(self.peer.record(), program + END_OF_PROGRAM)
        self.wait_for_menu()

    def test_the_line_runs_at_the_speed_of_config_dat(self):
        Path(self.directory, "PROG").write_bytes(b"%\r\n")
        self.start(config=("4800", "COM1"))
        self.name_and_t("PROG")
        self.navette.wait_for(NOTICE, 23, 17)
        self.assertEqual(self.peer.record(), b"%\r\n" + END_OF_PROGRAM)
        # The opening, the copy writing through the port, the port taken back:
        # each at the speed of config.dat. Openings close together may reach
        # the peer as one status byte of the pseudo-terminal, so they are not
        # counted.
        speeds = self.peer.speeds_at_open()
        self.assertTrue(speeds)
        self.assertEqual(set(speeds), {4800}, speeds)
        self.wait_for_menu()

    def test_a_missing_file_is_reported_by_the_copy_and_the_end_still_goes_out(self):
        self.start()
        self.name_and_t("ABSENT")
        self.assertEqual(self.peer.record(), END_OF_PROGRAM)
        screen = self.navette.wait_for("Fichier introuvable - ABSENT")
        self.assertTrue(any(NOTICE in screen.row_text(row) for row in range(1, 26)), screen.dump())
        self.wait_for_menu()

    def test_ctrl_c_stops_a_copy_that_the_controller_has_stopped_taking(self):
        # A controller that reads nothing: the pseudo-terminal fills up and the
        # copy has to wait for room, with its progress on screen.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        tty.setraw(master)
        tty.setraw(slave)
        port = os.ttyname(slave)
        os.close(slave)
        size = 4_000_000
        Path(self.directory, "GROS").write_bytes(b"N1 G01 X10 Y20\r\n" * (size // 16))
        harness.write_config(self.directory, "9600", "COM1")
        self.navette = harness.start(self, cwd=self.directory, env={"NAVETTE_COM1": port})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        harness.choose_entry(self.navette, self.ENTRY)
        self.name_and_t("GROS")
        self.navette.wait_for(lambda s: "octets" in s.row_text(24) and "%" in s.row_text(24))
        self.navette.send_keys("C-c")
        self.navette.wait_for(lambda s: any("Copie interrompue" in s.row_text(row) for row in range(1, 26)))
        # The end of program cannot go out either: the close waits on the
        # line for as long as it takes, and F1 gives up.
        time.sleep(0.5)
        self.assertIn("TRANSFERT EN COURS", self.navette.screen().row_text(23))
        self.navette.send_keys("F1")
        self.wait_for_menu()
        os.set_blocking(master, False)
        taken = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except (BlockingIOError, OSError):
                break
            if not chunk:
                break
            taken += chunk
        self.assertLess(len(taken), size)

    def test_f1_at_the_t_wait_sends_nothing(self):
        Path(self.directory, "PROG").write_bytes(b"%\r\n")
        self.start()
        self.name_and_wait_for_t("PROG")
        self.navette.send_keys("F1")
        self.wait_for_menu()
        self.assertEqual(self.peer.read_available(), b"")
        self.assertEqual(self.peer.discards(), 0)

    def test_no_config_dat_is_reported_as_52(self):
        Path(self.directory, "PROG").write_bytes(b"%\r\n")
        self.start(config=None)
        self.name_and_t("PROG")
        screen = self.navette.wait_for("(erreur N° 52 )", 22, 10)
        self.assertEqual(screen.text(23, 1, 65),
                         " Port et/ou vitesse de communication probablement non défini(s) !")
        self.wait_for_menu()
        self.assertEqual(self.peer.read_available(), b"")


if __name__ == "__main__":
    unittest.main()
