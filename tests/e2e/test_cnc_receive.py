"""RECEPTION DEPUIS LE DCN: the controller unloads a part program into a file,
as it comes, without its NULs and its DC3."""

import unittest
from pathlib import Path

import harness
import num_peer
from num_peer import CTRL_Z, DC3, NUL

ENTRY = harness.RECEIVE_FROM_CNC


class ReceiveFromCnc(num_peer.CncSession):
    ENTRY = ENTRY

    def name_and_t(self, name="PROG"):
        self.name_and_wait_for_t(name)
        opened = self.peer.discards()
        self.navette.send_text("T")
        self.peer.wait_until_listening(after=opened)

    def stored(self, name="PROG"):
        return Path(self.directory, name).read_bytes()

    def test_the_program_is_stored_without_nuls_and_dc3_and_each_line_echoed(self):
        self.start()
        self.name_and_t()
        self.peer.send(NUL + NUL + b"%\r\n")
        screen = self.navette.wait_for("%", 22, 1)
        self.assertEqual(screen.text(22, 2, 79), " " * 79)
        self.assertEqual(screen.colours(22, 1, 80), {(15, 0)})
        self.peer.send(b"N10 G00 X1.5 Y-2\r\n")
        screen = self.navette.wait_for("N10 G00 X1.5 Y-2 ", 22, 1)
        self.peer.send(DC3)
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"%\r\nN10 G00 X1.5 Y-2\r\n")

    def test_lines_are_stored_exactly_as_they_came(self):
        cases = [
            ("LF-only lines", [b"%", b"N1", b"N2"], b"\n", b""),
            ("CR LF lines, an empty one among them", [b"%", b"", b"N1 X0"], b"\r\n", b""),
            ("bytes after DC3 are thrown away", [b"%", b"N1 X0"], b"\r\n", b"N99 M30\r\n"),
        ]
        self.start()
        for number, (what, lines, line_end, after) in enumerate(cases):
            with self.subTest(what):
                if number:
                    # The highlight stayed on the entry: Enter runs it again.
                    self.navette.send_keys("Enter")
                    self.navette.wait_for(ENTRY.prompt, ENTRY.row, ENTRY.prompt_column)
                name = f"PROG{number}"
                self.name_and_t(name)
                self.peer.send(num_peer.program_bytes(lines, line_end=line_end, after=after))
                self.wait_for_menu()
                self.assertEqual(self.stored(name), num_peer.stored_program(lines, line_end))

    def test_a_line_unfinished_at_dc3_is_not_stored(self):
        self.start()
        self.name_and_t()
        self.peer.send(b"%\r\nN1\r\nN2 X" + DC3)
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"%\r\nN1\r\n")

    def test_a_ctrl_z_after_dc3_is_reported_once_the_file_is_complete(self):
        self.start()
        self.name_and_t()
        self.peer.send(b"%\r\nN1\r\n" + DC3 + b"N9" + CTRL_Z)
        screen = self.navette.wait_for("(erreur N° 62 ) Traiter l'erreur !", 22, 10)
        self.assertEqual(screen.colours(22, 10, 34), {(4, 7)})
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"%\r\nN1\r\n")

    def test_o_overwrites_an_existing_file_and_n_asks_for_the_name_again(self):
        Path(self.directory, "PROG").write_bytes(b"OLD\r\n")
        Path(self.directory, "AUTRE").write_bytes(b"OLD TOO\r\n")
        self.start()
        harness.answer(self.navette, "PROG")
        self.navette.wait_for(harness.OVERWRITE_QUESTION, 16, 45)
        self.navette.send_text("xn")
        self.navette.wait_for(lambda s: s.text(16, 45, 30) == " " * 30 and s.text(ENTRY.row, 41, 20) == ENTRY.prompt)
        harness.answer(self.navette, "AUTRE")
        self.navette.wait_for(harness.OVERWRITE_QUESTION, 16, 45)
        self.navette.send_text("o")
        screen = self.navette.wait_for(ENTRY.t_message, ENTRY.t_row, ENTRY.t_column)
        self.assertEqual(screen.text(16, 45, 30), " " * 30)
        self.navette.send_text("t")
        self.peer.wait_until_listening()
        self.peer.send(num_peer.program_bytes([b"%", b"N1"]))
        self.wait_for_menu()
        self.assertEqual(self.stored("AUTRE"), b"%\r\nN1\r\n")
        self.assertEqual(self.stored("PROG"), b"OLD\r\n")

    def test_f1_at_the_t_wait_leaves_an_empty_file(self):
        Path(self.directory, "PROG").write_bytes(b"OLD\r\n")
        self.start()
        harness.answer(self.navette, "PROG")
        self.navette.wait_for(harness.OVERWRITE_QUESTION, 16, 45)
        self.navette.send_text("O")
        self.navette.wait_for(ENTRY.t_message, ENTRY.t_row, ENTRY.t_column)
        self.navette.send_keys("F1")
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"")
        self.assertEqual(self.peer.discards(), 0)

    def test_f1_gives_up_a_reception_where_nothing_more_comes(self):
        self.start()
        self.name_and_t()
        self.peer.send(b"%\r\nN1 X")
        self.navette.wait_for("%", 22, 1)
        self.navette.send_keys("F1")
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"%\r\n")

    def test_no_config_dat_is_reported_as_52_with_the_port_advice(self):
        self.start(config=None)
        self.name_and_t_without_peer()
        screen = self.navette.wait_for("(erreur N° 52 )", 22, 10)
        self.assertEqual(screen.text(23, 1, 65),
                         " Port et/ou vitesse de communication probablement non défini(s) !")
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"")

    def test_a_config_dat_without_a_port_is_reported_as_64(self):
        self.start(config=("9600", ""))
        self.name_and_t_without_peer()
        screen = self.navette.wait_for("(erreur N° 64 )", 22, 10)
        self.assertEqual(screen.text(23, 1, 65),
                         " Port et/ou vitesse de communication probablement non défini(s) !")
        self.wait_for_menu()
        self.assertEqual(self.stored(), b"")

    def name_and_t_without_peer(self):
        self.name_and_wait_for_t("PROG")
        self.navette.send_text("T")


if __name__ == "__main__":
    unittest.main()
