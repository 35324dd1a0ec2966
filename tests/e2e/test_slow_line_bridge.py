"""Two NAVETTEs over a cable that carries 960 bytes a second, as a real 9600
baud line does: a 50 KB file goes from one to the other intact."""

import unittest

import harness
from paced_line import LINE_RATE, PacedBridge
from test_pc_exchanges import Side, stored_form, write_file


class SlowBridge(unittest.TestCase):
    def test_a_50_kb_file_between_two_navettes_at_the_line_rate(self):
        directory = harness.temp_dir(self)
        bridge = PacedBridge(self, LINE_RATE)
        receiver = Side(self, directory / "recepteur", bridge.path_a)
        sender = Side(self, directory / "emetteur", bridge.path_b)
        lines = [f"N{n:05d}\tG01 X{n % 997}.{n % 10} Y-{n % 89}" + "F" * (n % 37) for n in range(1, 1500)]
        data = "".join(line + "\r\n" for line in lines).encode("ascii")
        self.assertGreater(len(data), 50_000)
        write_file(sender.directory, "GROS", data)

        receiver.start(harness.RECEIVE_FROM_PC, "RECU")
        sender.start(harness.SEND_TO_PC, "GROS")
        timeout = len(data) / LINE_RATE * 1.3 + 20
        sender.wait_back_at_menu(harness.SEND_TO_PC, timeout=timeout)
        receiver.wait_back_at_menu(harness.RECEIVE_FROM_PC, timeout=timeout)

        stored = (receiver.directory / "RECU").read_bytes()
        expected = stored_form(lines)
        self.assertEqual(len(stored), len(expected))
        self.assertTrue(stored == expected, "the stored file differs from what was sent")


if __name__ == "__main__":
    unittest.main()
