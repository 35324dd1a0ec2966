"""The harness itself: captured SGR sequences become PC palette numbers the
way the terminal backend draws them, so screen assertions mean what they say."""

import unittest

import harness


def first_cell(sgr):
    return harness.parse_capture(f"\x1b[{sgr}mX").__getitem__(0)[0]


class CaptureColours(unittest.TestCase):
    def test_terminal_colours_map_back_to_the_pc_palette(self):
        cases = [
            ("30;40", 0, 0), ("34;41", 1, 4), ("32;42", 2, 2), ("36;43", 3, 6),
            ("31;44", 4, 1), ("35;45", 5, 5), ("33;46", 6, 3), ("37;47", 7, 7),
            ("90", 8, 0), ("94", 9, 0), ("96", 11, 0), ("91", 12, 0), ("93", 14, 0), ("97", 15, 0),
            ("1;37", 15, 0), ("1;36", 11, 0), ("1;91", 12, 0),
            ("38;5;14;48;5;6", 11, 3), ("38;5;4", 1, 0), ("38;5;200", 200, 0),
            ("0", 7, 0), ("1;37;0", 7, 0), ("7;34;47", 7, 1),
        ]
        for sgr, fg, bg in cases:
            with self.subTest(sgr=sgr):
                self.assertEqual(first_cell(sgr).colours(), (fg, bg))

    def test_colours_carry_across_cells_and_rows_until_changed(self):
        grid = harness.parse_capture("\x1b[30;46mab\x1b[39mc\n\x1b[49md")
        self.assertEqual([grid[0][i].colours() for i in range(3)], [(0, 3), (0, 3), (7, 3)])
        self.assertEqual(grid[1][0].colours(), (7, 0))

    def test_glyphs_land_in_their_columns(self):
        grid = harness.parse_capture("\x1b[37m╔═é\x1b[1m\x1b[0mZ")
        screen = harness.Screen(grid)
        self.assertEqual(screen.text(1, 1, 4), "╔═éZ")
        self.assertEqual(screen.text(1, 5, 3), "   ")
        self.assertEqual(screen.row_text(25), " " * 80)


if __name__ == "__main__":
    unittest.main()
