"""navette in tmux as terminals people have: a window of 80x24 (the notice
says what is needed and what there is, keys do nothing behind it, Ctrl+C
leaves), a monochrome VT220, and the terminal given back as it was after
QUITTER, Ctrl+C, a signal and a crash, the Linux console cleared."""

import re
import signal
import termios
import unittest
from pathlib import Path

import harness


BEFORE = "AVANT NAVETTE"


def no_ports(directory):
    """COM1 and COM2 as paths that do not exist: no test opens a real port."""
    return {"NAVETTE_COM1": str(directory / "no-com1"), "NAVETTE_COM2": str(directory / "no-com2")}


def start(testcase, rows=25, env=None, prelude=""):
    cwd = harness.temp_dir(testcase)
    harness.write_config(cwd, "9600", "COM1")
    program = harness.start(testcase, cwd=cwd, env={**no_ports(cwd), **(env or {})}, rows=rows, prelude=prelude)
    return program, cwd


def config_of(directory):
    return Path(directory, "config.dat").read_bytes()


class TooSmall(unittest.TestCase):
    def test_at_80x24_the_notice_explains_and_keys_do_nothing_until_the_window_is_whole(self):
        program, cwd = start(self, rows=24)
        screen = program.wait_for("Ctrl+C quitte le programme.")
        text = "\n".join(screen.row_text(r) for r in range(1, 25))
        self.assertIn("80 colonnes sur 25 lignes au minimum ; elle en a 80 sur", text)
        self.assertIn("24.", text)
        # tmux's status line takes the 25th row: said in words.
        self.assertIn("Sous tmux, la barre d'état prend une ligne", text)
        config = config_of(cwd)
        # What once rewrote config.dat and quit, unseen.
        for keys in (["Enter"], ["2"], ["Down", "Enter"], ["O"], ["F2"], ["Escape"]):
            program.send_keys(*keys)
        program.wait_until_stable()
        self.assertIsNone(program.exit_status())
        program.resize(80, 25)
        program.wait_for(harness.highlight_on(harness.PORT))
        screen = program.wait_until_stable()
        self.assertEqual(config_of(cwd), config)
        self.assertFalse(any("QUITTER (O/N)" in screen.row_text(r) for r in range(1, 26)))

    def test_ctrl_c_at_the_notice_ends_with_the_terminal_restored(self):
        program, _ = start(self)
        program.wait_for(harness.highlight_on(harness.PORT))
        program.resize(80, 24)
        program.wait_for("Ctrl+C quitte le programme.")
        program.send_keys("C-c")
        self.assertEqual(program.wait_exit(), 130)
        self.assertEqual(program.pane_flags()["alternate_on"], 0)
        self.assertTrue(program.pane_tty_modes() & termios.ICANON)


class Monochrome(unittest.TestCase):
    def test_a_vt220_keeps_every_distinction_of_the_colours(self):
        program, _ = start(self, env={"TERM": "vt220"})
        program.wait_for("  PORT DE COMMUNICATION    ", 19, 13)
        program.wait_until_stable()
        raw = program.capture_raw().split("\n")

        def attributes(row, column):
            """The SGR attributes in force at a cell of the raw capture."""
            line = raw[row - 1]
            state, shown = set(), 0
            for part in re.split(r"(\x1b\[[0-9;]*m)", line):
                if part.startswith("\x1b["):
                    for code in (part[2:-1] or "0").split(";"):
                        state = set() if code in ("", "0") else state | {code}
                    continue
                if shown + len(part) >= column:
                    return frozenset(state)
                shown += len(part)
            return frozenset(state)

        label, highlight, screen = attributes(6, 14), attributes(19, 14), attributes(10, 5)
        self.assertIn("7", label)
        self.assertIn("7", highlight)
        self.assertIn("1", highlight)
        self.assertNotEqual(label, highlight)
        self.assertNotIn("7", screen)
        self.assertNotEqual(screen, label)
        # No colour is asked of a terminal that has none.
        self.assertIsNone(re.search(r"\x1b\[(?:[0-9;]*;)?[34][0-7](?:;[0-9;]*)?m", "\n".join(raw)))


class GivenBack(unittest.TestCase):
    PRELUDE = f"printf '{BEFORE}\\n'; "

    def leave(self, program, way):
        if way == "QUITTER":
            harness.choose_entry(program, harness.QUIT)
            program.send_keys("O")
            return 0
        if way == "Ctrl+C at a prompt":
            harness.choose_entry(program, harness.RECEIVE_FROM_CNC)
            program.send_keys("C-c")
            return 130
        program.kill(signal.SIGTERM if way == "SIGTERM" else signal.SIGSEGV)
        return 128 + (signal.SIGTERM if way == "SIGTERM" else signal.SIGSEGV)

    def test_the_users_screen_and_colours_are_intact_on_every_way_out(self):
        for way in ("QUITTER", "Ctrl+C at a prompt", "SIGTERM", "a crash"):
            with self.subTest(way=way):
                program, _ = start(self, prelude=self.PRELUDE)
                program.wait_for(harness.highlight_on(harness.PORT))
                status = self.leave(program, way)
                self.assertEqual(program.wait_exit(), status)
                flags = program.pane_flags()
                self.assertEqual(flags["alternate_on"], 0)
                self.assertEqual(flags["cursor_flag"], 1)
                self.assertTrue(program.pane_tty_modes() & termios.ECHO)
                raw = program.capture_raw()
                # What the shell showed before is there, in the terminal's
                # own colours: no colour or attribute is left anywhere.
                self.assertEqual(raw.split("\n")[0].rstrip(), BEFORE, raw[:300])
                self.assertNotIn("\x1b[", raw, raw[:300])
                program.stop()

    def test_the_linux_console_is_cleared_in_its_own_colours(self):
        program, _ = start(self, env={"TERM": "linux"}, prelude=self.PRELUDE)
        program.wait_for(harness.highlight_on(harness.PORT))
        self.assertEqual(self.leave(program, "QUITTER"), 0)
        self.assertEqual(program.wait_exit(), 0)
        raw = program.capture_raw()
        self.assertEqual(raw.strip(), "", raw[:300])
        self.assertNotIn("NAVETTE", raw)


if __name__ == "__main__":
    unittest.main()
