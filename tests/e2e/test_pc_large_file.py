"""A 5 MB file between two running NAVETTEs: every byte arrives, in order."""

import unittest

from test_pc_exchanges import Cable, stored_form, write_file

SIZE = 5 * 1024 * 1024


def program_lines(size):
    """Part-program lines with TABs and lengths of 1 to about 120 characters,
    up to `size` bytes once ended by CR LF."""
    lines = []
    total = 0
    number = 0
    while total < size:
        number += 1
        line = f"N{number:07d}\tG01 X{number % 997}.{number % 10}\tY-{number % 89}" + "F" * (number % 73)
        lines.append(line)
        total += len(line) + 2
    return lines


class LargeFile(unittest.TestCase):
    def test_a_5_mb_file_is_stored_byte_for_byte(self):
        cable = Cable(self)
        lines = program_lines(SIZE)
        write_file(cable.sender.directory, "GROS", "".join(l + "\r\n" for l in lines).encode("ascii"))

        stored = cable.transfer("GROS", "RECU", timeout=240)

        expected = stored_form(lines)
        self.assertEqual(len(stored), len(expected))
        self.assertTrue(stored == expected, "the stored file differs from what was sent")


if __name__ == "__main__":
    unittest.main()
