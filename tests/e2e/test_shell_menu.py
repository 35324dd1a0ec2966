"""The main screen as the operator sees it in a real terminal: every cell and
colour of the start screen, moving the highlight, a help panel, quitting,
ending by a signal, and a window too small for the screen."""

import signal
import termios
import unittest

import harness

# Colours as the terminal shows them: a background keeps its low three bits,
# so the normal 0/11 background is seen as 0/3.
NORMAL = (0, 3)
LABEL = (0, 7)
HIGHLIGHT = harness.HIGHLIGHT
MENU_ROWS = harness.MENU_ROWS

TITLE_TOP = "╔" + "═" * 34 + "╗"
TITLE_MIDDLE = "║" + "NAVETTE".center(34) + "║"
TITLE_BOTTOM = "╚" + "═" * 34 + "╝"
SUBTITLE = "(édition / transfert programme C.N.)"
KEY_HELP = " F1:retour menu | F2:info. | Déplacements:flèches haut et bas | Validation:<─┘"

SPEED_PANEL = {
    18: "  Choix de la vitesse de transmission  ",
    19: "sur le port série selectionné pour les ",
    20: "    communications entre PC et NUM     ",
    21: "La barre espace fait défiler la vitesse",
    22: "  (300,600,1200,2400,4800,9600 bauds)  ",
}


def expected_start_screen(speed, port):
    """Every cell of the main screen after start-up: {(row, column): (char, fg, bg)}."""
    cells = {(r, c): (" ",) + NORMAL for r in range(1, 26) for c in range(1, 81)}

    def put(row, column, text, colours):
        for i, ch in enumerate(text):
            cells[(row, column + i)] = (ch,) + colours

    put(1, 22, TITLE_TOP, HIGHLIGHT)
    put(2, 22, TITLE_MIDDLE, HIGHLIGHT)
    put(3, 22, TITLE_BOTTOM, HIGHLIGHT)
    put(4, 22, SUBTITLE, NORMAL)
    for entry in harness.MENU_ENTRIES:
        put(entry.row, 13, entry.label, HIGHLIGHT if entry is harness.START_ENTRY else LABEL)
    put(18, 45, speed, NORMAL)
    put(18, 50, "bauds", NORMAL)
    put(19, 45, port, NORMAL)
    put(25, 2, KEY_HELP, HIGHLIGHT)
    return cells


def next_row(row, step):
    """The menu's movement: rows 10 and 20 are skipped, the ends wrap."""
    row += step
    if row < 6:
        row = 21
    if row > 21:
        row = 6
    if row in (10, 20):
        row += step
    return row


class MenuTest(unittest.TestCase):
    def start_at_menu(self, speed="9600", port="COM1", **kwargs):
        cwd = harness.temp_dir(self)
        if speed is not None:
            harness.write_config(cwd, speed, port)
        program = harness.start(self, cwd=cwd, **kwargs)
        program.wait_for(harness.highlight_on(harness.START_ENTRY))
        return program

    def assert_terminal_restored(self, program):
        flags = program.pane_flags()
        self.assertEqual(flags["alternate_on"], 0)
        self.assertEqual(flags["cursor_flag"], 1)
        self.assertEqual(flags["keypad_cursor_flag"], 0)
        modes = program.pane_tty_modes()
        self.assertTrue(modes & termios.ICANON)
        self.assertTrue(modes & termios.ECHO)
        self.assertTrue(modes & termios.ISIG)


class StartScreen(MenuTest):
    def assert_screen(self, screen, expected):
        wrong = []
        for (row, column), (char, fg, bg) in sorted(expected.items()):
            cell = screen.cell(row, column)
            if (cell.char, cell.fg, cell.bg) != (char, fg, bg):
                wrong.append(f"({row},{column}) {cell!r} expected {(char, fg, bg)!r}")
        if wrong:
            self.fail(f"{len(wrong)} cells differ, first: " + "; ".join(wrong[:12])
                      + "\n" + screen.dump_colours())

    def test_start_screen_cell_for_cell(self):
        program = self.start_at_menu("9600", "COM1")
        self.assert_screen(program.wait_until_stable(), expected_start_screen("9600", "COM1"))

    def test_values_of_config_dat_are_shown_as_read(self):
        for speed, port in (("300", "COM2"), ("19200", "COM3")):
            with self.subTest(speed=speed, port=port):
                program = self.start_at_menu(speed, port)
                self.assert_screen(program.wait_until_stable(), expected_start_screen(speed, port))
                program.stop()

    def test_without_config_dat_bauds_stands_alone(self):
        program = self.start_at_menu(speed=None)
        screen = program.wait_until_stable()
        self.assert_screen(screen, expected_start_screen("", ""))
        self.assertEqual(screen.text(18, 40, 41), " " * 10 + "bauds" + " " * 26)
        self.assertEqual(screen.text(19, 40, 41), " " * 41)

    def test_the_terminal_is_in_the_programs_modes_while_it_runs(self):
        program = self.start_at_menu()
        self.assertEqual(program.pane_flags()["alternate_on"], 1)
        modes = program.pane_tty_modes()
        self.assertFalse(modes & termios.ICANON)
        self.assertFalse(modes & termios.ECHO)
        # Raw: Ctrl+C is a key of the program, not a signal.
        self.assertFalse(modes & termios.ISIG)


class Movement(MenuTest):
    def test_down_goes_round_every_entry_and_skips_rows_10_and_20(self):
        program = self.start_at_menu()
        row = 19
        for _ in range(len(MENU_ROWS)):
            row = next_row(row, +1)
            program.send_keys("Down")
            program.wait_for(harness.highlight_on(harness.entry_on(row)))
        self.assertEqual(row, 19)

    def test_up_goes_round_every_entry_the_other_way(self):
        program = self.start_at_menu()
        row = 19
        for _ in range(len(MENU_ROWS)):
            row = next_row(row, -1)
            program.send_keys("Up")
            program.wait_for(harness.highlight_on(harness.entry_on(row)))
        self.assertEqual(row, 19)

    def test_the_ends_wrap_and_the_gaps_are_skipped(self):
        cases = [  # (keys from row 19, row reached)
            (["Down"], 21),
            (["Down", "Down"], 6),
            (["Down", "Down", "Up"], 21),
            (["Down"] * 5, 9),
            (["Down"] * 6, 11),
            (["Down"] * 6 + ["Up"], 9),
            (["Up"] * 13, 21),
            (["Up"] * 14, 19),
        ]
        for keys, row in cases:
            with self.subTest(keys=keys):
                program = self.start_at_menu()
                program.send_keys(*keys)
                screen = program.wait_for(harness.highlight_on(harness.entry_on(row)))
                # The entry left behind has its normal look again.
                for other in MENU_ROWS:
                    if other != row:
                        self.assertEqual(screen.colours(other, 13, 27), {LABEL}, f"row {other}")
                program.stop()

    def test_other_keys_do_nothing_at_the_menu(self):
        program = self.start_at_menu()
        before = program.wait_until_stable()
        program.send_keys("Left", "Right", "PPage", "NPage", "Home", "End", "Escape", "Tab", "BSpace", "F3")
        program.send_text("a5 z")
        after = program.wait_until_stable()
        self.assertEqual(after.grid, before.grid, after.dump())
        # The keys were read, not queued up: the next Down moves once.
        program.send_keys("Down")
        program.wait_for(harness.highlight_on(harness.QUIT))


class HelpPanel(MenuTest):
    def test_f2_on_row_18_covers_the_values_then_gives_them_back(self):
        program = self.start_at_menu()
        program.send_keys("Up")
        program.wait_for(harness.highlight_on(harness.SPEED))
        before = program.wait_until_stable()
        program.send_keys("F2")
        screen = program.wait_for(SPEED_PANEL[22], 22, 41)
        for row, line in SPEED_PANEL.items():
            self.assertEqual(screen.text(row, 41, 39), line)
            self.assertEqual(screen.colours(row, 41, 39), {HIGHLIGHT}, f"row {row}")
        program.send_text("x")
        program.wait_for(lambda s: s.text(22, 41, 39) == " " * 39 and s.text(18, 45, 10) == "9600 bauds")
        after = program.wait_until_stable()
        self.assertEqual(after.grid, before.grid, after.dump_colours())


class Quitting(MenuTest):
    def ask_to_quit(self, program):
        screen = harness.choose_entry(program, harness.QUIT)
        self.assertEqual(screen.colours(21, 45, 15), {HIGHLIGHT})

    def test_n_redraws_the_menu_with_the_cursor_on_quit(self):
        program = self.start_at_menu()
        self.ask_to_quit(program)
        program.send_text("x")
        program.send_keys("Enter")
        program.send_text("n")
        screen = program.wait_for(harness.at_menu(harness.QUIT))
        self.assertEqual(screen.text(21, 41, 40), " " * 40)
        self.assertEqual(screen.colours(21, 41, 40), {NORMAL})
        self.assertEqual(screen.text(2, 22, 36), TITLE_MIDDLE)
        self.assertIsNone(program.exit_status())

    def test_o_ends_with_status_0_on_a_screen_cleared_white_on_black(self):
        for answer in ("O", "o"):
            with self.subTest(answer=answer):
                program = self.start_at_menu()
                self.ask_to_quit(program)
                program.send_text(answer)
                self.assertEqual(program.wait_exit(), 0)
                screen = program.screen()
                for row in range(1, 26):
                    self.assertEqual(screen.row_text(row), " " * 80, screen.dump())
                    self.assertEqual({bg for _, bg in screen.colours(row, 1, 80)}, {0}, f"row {row}")
                self.assert_terminal_restored(program)
                program.stop()

class Signals(MenuTest):
    def test_ending_signals_restore_the_terminal_and_exit_non_zero(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                program = self.start_at_menu()
                program.kill(sig)
                self.assertEqual(program.wait_exit(), 128 + sig)
                self.assert_terminal_restored(program)
                program.stop()

    def test_a_signal_during_an_operation_ends_it_as_well(self):
        program = self.start_at_menu()
        harness.choose_entry(program, harness.RECEIVE_FROM_CNC)
        program.kill(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 128 + signal.SIGTERM)
        self.assert_terminal_restored(program)


class WindowSize(MenuTest):
    NOTICE = "Fenêtre trop petite : 80 colonnes sur 25 lignes au minimum"

    def test_a_small_window_shows_a_notice_until_it_is_big_enough(self):
        program = self.start_at_menu()
        before = program.wait_until_stable()
        for columns, rows in ((79, 25), (80, 24), (60, 20)):
            with self.subTest(size=(columns, rows)):
                program.resize(columns, rows)
                screen = program.wait_for(self.NOTICE[:columns], 1, 1)
                self.assertNotIn("QUITTER", "".join(screen.row_text(r) for r in range(1, 26)))
                program.resize(80, 25)
                program.wait_for(harness.highlight_on(harness.PORT))
                self.assertEqual(program.wait_until_stable().grid, before.grid)

    def test_keys_do_nothing_while_the_window_is_small(self):
        program = self.start_at_menu()
        before = program.wait_until_stable()
        program.resize(70, 25)
        program.wait_for(self.NOTICE[:70], 1, 1)
        program.send_keys("Down")
        program.resize(80, 25)
        program.wait_for(harness.highlight_on(harness.PORT))
        self.assertEqual(program.wait_until_stable().grid, before.grid)

    def test_a_larger_window_keeps_the_screen_at_its_top_left(self):
        program = self.start_at_menu()
        before = program.wait_until_stable()
        program.resize(100, 30)
        self.assertEqual(program.window_size(), (100, 30))
        program.wait_for(harness.highlight_on(harness.PORT))
        after = program.wait_until_stable()
        self.assertEqual(after.grid, before.grid)


if __name__ == "__main__":
    unittest.main()
