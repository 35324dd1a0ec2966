"""Network ports that cannot be reached: a host that refuses the connection,
and one that never answers, whose wait F1 ends at once and which is reported
after a few seconds otherwise. Everything listens on 127.0.0.1."""

import socket
import time
import unittest

import harness

RECEIVE = harness.RECEIVE_FROM_PC


def closed_port():
    """A loopback port where nothing listens any more."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def deaf_listener(testcase):
    """A listener whose queue is full: a new connection to it is never answered."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    testcase.addCleanup(listener.close)
    port = listener.getsockname()[1]
    for _ in range(3):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        filler.connect_ex(("127.0.0.1", port))
        testcase.addCleanup(filler.close)
    time.sleep(0.1)
    return port


class Unreachable(unittest.TestCase):
    def start(self, name):
        directory = harness.temp_dir(self)
        harness.write_config(directory, "9600", "COM1")
        self.navette = harness.start(self, cwd=directory, env={"NAVETTE_COM1": name})
        self.navette.wait_for(harness.highlight_on(harness.START_ENTRY))
        harness.up_to_t(self.navette, RECEIVE, "RECU")

    def test_a_refused_connection_gives_68(self):
        self.start(f"tcp://127.0.0.1:{closed_port()}")
        self.navette.send_text("t")
        self.navette.wait_for("(erreur N° 68 )", 22, 10)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)

    def test_f1_ends_the_wait_for_a_host_that_does_not_answer(self):
        self.start(f"rfc2217://127.0.0.1:{deaf_listener(self)}")
        self.navette.send_text("t")
        time.sleep(1)
        pressed = time.monotonic()
        self.navette.send_keys("F1")
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=3)
        self.assertLess(time.monotonic() - pressed, 3)
        self.assertNotIn("erreur", self.navette.screen().row_text(22))

    def test_a_host_that_does_not_answer_gives_68_after_a_few_seconds(self):
        self.start(f"tcp://127.0.0.1:{deaf_listener(self)}")
        pressed = time.monotonic()
        self.navette.send_text("t")
        self.navette.wait_for("(erreur N° 68 )", 22, 10, timeout=15)
        self.assertGreaterEqual(time.monotonic() - pressed, 4)
        self.navette.wait_for(harness.at_menu(RECEIVE), timeout=15)


if __name__ == "__main__":
    unittest.main()
