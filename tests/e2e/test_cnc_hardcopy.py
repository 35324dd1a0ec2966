"""HARD-COPY DIDACNUM: the 24,920 bytes of a screen copy stored unchanged,
then ESC "@" CR and the line end, and printed on request."""

import unittest
from pathlib import Path

import harness
import num_peer

ENTRY = harness.HARDCOPY
STATUS = "           STOCKAGE HARD-COPY SUR DISQUE EN COURS : PATIENTEZ S.V.P !           "
PRINT_QUESTION = "                             IMPRIMER O/N ?                                  "
PRINTER_MESSAGE = "               METTEZ L'IMPRIMANTE EN SERVICE ET TAPEZ SUR T                 "


class CaptureHardcopy(num_peer.CncSession):
    ENTRY = ENTRY

    def setUp(self):
        super().setUp()
        self.printer = Path(self.directory, "printer")

    def start(self, config=("2400", "COM1")):
        super().start(config, env={"NAVETTE_PRN": str(self.printer)})

    def name_and_t(self, name="COPIE"):
        self.name_and_wait_for_t(name)
        self.navette.send_text("T")
        self.peer.wait_until_listening()

    def stored(self, name="COPIE"):
        return Path(self.directory, name).read_bytes()

    def test_the_copy_is_stored_unchanged_and_n_returns_at_once(self):
        data = num_peer.hardcopy_bytes(num_peer.HARDCOPY_SIZE + 300)
        self.start()
        self.name_and_t()
        self.peer.send(data, chunk=1024)
        screen = self.navette.wait_for(PRINT_QUESTION, 23, 1)
        self.assertEqual(screen.colours(23, 1, 77), {(15, 0)})
        stored = self.stored()
        self.assertEqual(len(stored), 24_925)
        self.assertEqual(stored, num_peer.stored_hardcopy(data))
        # 9600 bit/s whatever the CNC speed of config.dat.
        self.assertEqual(self.peer.speeds_at_open(), [9600])
        self.navette.send_text("N")
        self.wait_for_menu()
        self.assertFalse(self.printer.exists())

    def test_the_status_line_shows_once_a_block_is_in(self):
        data = num_peer.hardcopy_bytes()
        self.start()
        self.name_and_t()
        self.peer.send(data[:300])
        self.navette.wait_for(STATUS, 23, 1)
        self.peer.send(data[300:])
        self.navette.wait_for(PRINT_QUESTION, 23, 1)
        self.assertEqual(self.stored(), num_peer.stored_hardcopy(data))

    def test_o_prints_the_stored_file_after_t(self):
        data = num_peer.hardcopy_bytes()
        self.start()
        self.name_and_t()
        self.peer.send(data, chunk=4096)
        self.navette.wait_for(PRINT_QUESTION, 23, 1)
        self.navette.send_text("xO")
        self.navette.wait_for(PRINTER_MESSAGE, 23, 1)
        self.navette.send_text("t")
        self.wait_for_menu()
        self.assertEqual(self.printer.read_bytes(), num_peer.stored_hardcopy(data))

    def test_f1_gives_up_a_copy_that_stops_short(self):
        data = num_peer.hardcopy_bytes()
        self.start()
        self.name_and_t()
        self.peer.send(data[:1000])
        self.navette.wait_for(STATUS, 23, 1)
        self.navette.send_keys("F1")
        self.wait_for_menu()
        # Whole blocks only, as they came.
        stored = self.stored()
        self.assertIn(len(stored), (256, 512, 768))
        self.assertEqual(stored, data[:len(stored)])

    def test_f1_at_the_t_wait_leaves_an_existing_file_empty(self):
        Path(self.directory, "COPIE").write_bytes(b"OLD")
        self.start()
        screen = harness.name_up_to_t(self.navette, ENTRY, "COPIE", overwrite=True)
        self.assertEqual(screen.text(14, 45, 30), " " * 30)
        self.navette.send_keys("F1")
        self.wait_for_menu()
        self.assertEqual(self.stored("COPIE"), b"")

    def test_a_config_dat_without_a_port_is_reported_as_64(self):
        self.start(config=("9600", ""))
        self.name_and_wait_for_t("COPIE")
        self.navette.send_text("T")
        screen = self.navette.wait_for("(erreur N° 64 )", 22, 10)
        self.assertEqual(screen.text(23, 1, 65),
                         " Port et/ou vitesse de communication probablement non défini(s) !")
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"")


if __name__ == "__main__":
    unittest.main()
