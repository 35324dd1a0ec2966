"""COM1 on ser2net, a device server nobody on this project wrote, serving the
pseudo-terminal that the test plays as the controller. ser2net reports a
pseudo-terminal's modem lines as off, so over rfc2217:// the CNC settings'
DSR wait ends the opening in 24; over tcp:// the connection is a null-modem
cable and the transfers go through."""

import socket
import time
import unittest
from pathlib import Path

import harness
import num_peer
import ser2net_peer

RECEIVE = harness.RECEIVE_FROM_CNC
SEND = harness.SEND_TO_CNC
HARDCOPY = harness.HARDCOPY
END_OF_PROGRAM = b"\x13\r\x1a"


class OnSer2net(unittest.TestCase):
    def setUp(self):
        self.directory = harness.temp_dir(self)
        harness.write_config(self.directory, "9600", "COM1")
        self.peer = num_peer.NumPeer()
        self.addCleanup(self.peer.close)

    def start(self, kind, env=None):
        self.server = ser2net_peer.serve(self, self.peer.path, kind)
        self.navette = harness.start(self, cwd=self.directory,
                                     env={"NAVETTE_COM1": self.server.name, **(env or {})})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))

    def run_up_to_transfer(self, entry, name):
        harness.up_to_t(self.navette, entry, name)
        harness.press_t(self.navette, entry)

    def error_shown(self, code):
        return self.navette.wait_for(f"(erreur N° {code} )", 22, 10, timeout=15)

    def test_rfc2217_lines_off_end_a_cnc_reception_in_24_after_the_dsr_wait(self):
        self.start("rfc2217")
        harness.up_to_t(self.navette, RECEIVE, "PROG")
        pressed = time.monotonic()
        self.navette.send_text("t")
        self.error_shown(24)
        self.assertGreaterEqual(time.monotonic() - pressed, 0.9)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)

    def test_raw_tcp_receives_a_program_from_the_controller(self):
        self.start("tcp")
        self.run_up_to_transfer(RECEIVE, "PROG")
        self.server.wait_for_client()
        lines = [b"%", b"N10 G00 X1.5 Y-2", b"N20 G01 Z-5 F100", b"M30"]
        self.peer.send(num_peer.program_bytes(lines))
        self.navette.wait_for(harness.at_menu(RECEIVE))
        self.assertEqual(Path(self.directory, "PROG").read_bytes(), num_peer.stored_program(lines))

    def test_raw_tcp_sends_a_program_to_the_controller_through_the_copy(self):
        program = b"%\r\n" + b"".join(f"N{n} G01 X{n}.5\r\n".encode() for n in range(500))
        Path(self.directory, "PROG").write_bytes(program)
        self.start("tcp")
        harness.up_to_t(self.navette, SEND, "PROG")
        self.navette.send_text("x")
        self.navette.send_text("T")
        self.assertEqual(self.peer.record(timeout=20), program + END_OF_PROGRAM)
        self.navette.wait_for(harness.at_menu(SEND))

    def test_raw_tcp_carries_every_byte_value_of_a_hard_copy(self):
        data = num_peer.hardcopy_bytes(num_peer.HARDCOPY_SIZE + 300)
        self.start("tcp", env={"NAVETTE_PRN": str(Path(self.directory, "printer"))})
        self.run_up_to_transfer(HARDCOPY, "COPIE")
        self.server.wait_for_client()
        self.peer.send(data, chunk=1024)
        self.navette.wait_for("IMPRIMER O/N ?", 23, 30, timeout=20)
        self.navette.send_text("n")
        self.navette.wait_for(harness.at_menu(HARDCOPY))
        self.assertEqual(Path(self.directory, "COPIE").read_bytes(), num_peer.stored_hardcopy(data))

    def in_use_by_another_client(self, kind):
        self.start(kind)
        other = socket.create_connection(("127.0.0.1", self.server.port))
        self.addCleanup(other.close)
        self.server.wait_for_client()
        self.run_up_to_transfer(RECEIVE, "PROG")
        self.error_shown(55)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)

    def test_a_raw_port_in_use_by_another_client_gives_55(self):
        self.in_use_by_another_client("tcp")

    def test_an_rfc2217_port_in_use_by_another_client_gives_55(self):
        self.in_use_by_another_client("rfc2217")

    def test_the_server_stopped_mid_transfer_gives_57_and_keeps_the_lines(self):
        self.start("tcp")
        self.run_up_to_transfer(RECEIVE, "PROG")
        self.server.wait_for_client()
        self.peer.send(b"\x00\x00%\r\nN10 G00 X0\r\nN20 G01 Y5\r\n")
        self.navette.wait_for("N20 G01 Y5", 22, 1)
        self.server.stop()
        self.error_shown(57)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)
        self.assertEqual(Path(self.directory, "PROG").read_bytes(), b"%\r\nN10 G00 X0\r\nN20 G01 Y5\r\n")


if __name__ == "__main__":
    unittest.main()
