"""COM1 as rfc2217://127.0.0.1:PORT: an RFC 2217 server written on pyserial's
PortManager serves the pseudo-terminal that the test plays, with the modem
lines the test sets. The CNC and PC suites run through it unchanged, with
every line on; then what only a network port shows: a line dropped by the
server mid-send, the server's flow-control suspend, a server busy with
another client, the server stopped mid-transfer."""

import os
import socket
import time
import tty
import unittest
from pathlib import Path
from unittest import mock

import harness
import num_peer
import rfc2217_peer
import test_cnc_hardcopy
import test_cnc_receive
import test_cnc_send
import test_pc_exchanges

SEND = harness.SEND_TO_PC
RECEIVE = harness.RECEIVE_FROM_PC


class CncThroughServer:
    """The controller's pseudo-terminal is served by an RFC 2217 server and
    navette's COM1 names the server."""

    def setUp(self):
        super().setUp()
        start_navette = num_peer.start_navette

        def through_server(testcase, peer, directory, env=None):
            self.server = rfc2217_peer.serve(testcase, peer.path)
            return start_navette(testcase, peer, directory, {**(env or {}), "NAVETTE_COM1": self.server.name})

        patcher = mock.patch.object(num_peer, "start_navette", through_server)
        patcher.start()
        self.addCleanup(patcher.stop)


class SendToCncThroughServer(CncThroughServer, test_cnc_send.SendToCnc):
    def test_ctrl_c_stops_a_copy_that_the_controller_has_stopped_taking(self):
        self.skipTest("plays its own pseudo-terminal as COM1")


class ReceiveFromCncThroughServer(CncThroughServer, test_cnc_receive.ReceiveFromCnc):
    pass


class CaptureHardcopyThroughServer(CncThroughServer, test_cnc_hardcopy.CaptureHardcopy):
    pass


class PcTransfersThroughServers(test_pc_exchanges.Transfers):
    """Each NAVETTE's end of the cable is served by a server of its own."""

    def setUp(self):
        super().setUp()
        side = test_pc_exchanges.Side

        def through_server(testcase, directory, device):
            server = rfc2217_peer.serve(testcase, str(device))
            return side(testcase, directory, server.name)

        patcher = mock.patch.object(test_pc_exchanges, "Side", through_server)
        patcher.start()
        self.addCleanup(patcher.stop)


def silent_line(testcase):
    """A pseudo-terminal whose far end nobody reads: what is sent stays in it."""
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    testcase.addCleanup(os.close, master)
    testcase.addCleanup(os.close, slave)
    return os.ttyname(slave)


class NetworkLine(unittest.TestCase):
    def setUp(self):
        self.directory = harness.temp_dir(self)
        harness.write_config(self.directory, "9600", "COM1")

    def start(self, server):
        self.navette = harness.start(self, cwd=self.directory, env={"NAVETTE_COM1": server.name})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))

    def error_shown(self, code):
        return self.navette.wait_for(f"(erreur N° {code} )", 22, 10, timeout=15)

    def test_cts_dropped_by_the_server_mid_send_gives_24(self):
        server = rfc2217_peer.serve(self, silent_line(self))
        Path(self.directory, "GROS").write_bytes(b"N1 G01 X10 Y20\r\n" * 200_000)
        self.start(server)
        harness.up_to_t(self.navette, SEND, "GROS")
        harness.press_t(self.navette, SEND)
        time.sleep(1)
        server.set_lines(cts=False)
        self.error_shown(24)
        self.navette.wait_for(harness.at_menu(SEND), timeout=15)

    def test_a_flow_control_suspend_holds_the_send_until_resume(self):
        peer = harness.peer(self)
        server = rfc2217_peer.serve(self, peer.path)
        server.suspend_at_connection = True
        # About 3 s at the line's 960 bytes a second.
        lines = [f"N{n} G01 X{n}" for n in range(250)]
        Path(self.directory, "PROG").write_bytes("".join(l + "\r\n" for l in lines).encode("ascii"))
        self.start(server)
        harness.up_to_t(self.navette, SEND, "PROG")
        harness.press_t(self.navette, SEND)
        time.sleep(1.5)
        self.assertEqual(peer.received(), b"")
        server.resume()
        sent = peer.read_until(b"\x1a", timeout=20)
        self.assertEqual(sent, "".join(l + "\r" for l in lines).encode("ascii") + b"\x1a")
        self.navette.wait_for(harness.at_menu(SEND))

    def test_a_server_busy_with_another_client_gives_55(self):
        peer = harness.peer(self)
        server = rfc2217_peer.serve(self, peer.path)
        other = socket.create_connection(("127.0.0.1", int(server.name.rsplit(":", 1)[1])))
        self.addCleanup(other.close)
        self.start(server)
        harness.up_to_t(self.navette, RECEIVE, "RECU")
        harness.press_t(self.navette, RECEIVE)
        self.error_shown(55)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)

    def test_the_server_stopped_mid_transfer_gives_57_and_keeps_the_lines(self):
        peer = num_peer.NumPeer()
        self.addCleanup(peer.close)
        server = rfc2217_peer.serve(self, peer.path)
        self.start(server)
        harness.up_to_t(self.navette, harness.RECEIVE_FROM_CNC, "RECU")
        harness.press_t(self.navette, harness.RECEIVE_FROM_CNC)
        peer.wait_until_listening()
        peer.send(b"\x00\x00%\r\nN10 G00 X0\r\nN20 G01 Y5\r\n")
        time.sleep(0.5)
        server.stop()
        self.error_shown(57)
        self.navette.wait_for(harness.at_menu(harness.RECEIVE_FROM_CNC), timeout=15)
        self.assertEqual(Path(self.directory, "RECU").read_bytes(), b"%\r\nN10 G00 X0\r\nN20 G01 Y5\r\n")


if __name__ == "__main__":
    unittest.main()
