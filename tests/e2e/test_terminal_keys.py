"""Keys as real terminals send them, whatever TERM says: the exact bytes of
xterm, PuTTY, the Linux console and rxvt (tmux send-keys -H), a sequence
split across two reads, the keypad in application mode and a lone Escape."""

import time
import unittest

import harness


HELP_19 = "Selection de la sortie série(RS232) sur"
PROMPT_ROW, TYPED_COLUMN = 15, 61


def no_ports(directory):
    """COM1 and COM2 as paths that do not exist: no test opens a real port."""
    return {"NAVETTE_COM1": str(directory / "no-com1"), "NAVETTE_COM2": str(directory / "no-com2")}


class TerminalKeys(unittest.TestCase):
    def start(self):
        cwd = harness.temp_dir(self)
        harness.write_config(cwd, "9600", "COM1")
        program = harness.start(self, cwd=cwd, env=no_ports(cwd))
        program.wait_for(harness.highlight_on(harness.PORT))
        return program

    def test_arrows_in_normal_and_application_mode_move_the_highlight(self):
        program = self.start()
        for mode, down, up in (("normal", b"\x1b[B", b"\x1b[A"), ("application", b"\x1bOB", b"\x1bOA")):
            with self.subTest(mode=mode):
                program.send_bytes(down)
                program.wait_for(harness.highlight_on(harness.QUIT))
                program.send_bytes(up)
                program.wait_for(harness.highlight_on(harness.PORT))

    def test_f2_of_every_terminal_shows_the_help_panel(self):
        program = self.start()
        cases = (("xterm", [b"\x1bOQ"]), ("PuTTY", [b"\x1b[12~"]), ("Linux console", [b"\x1b[[B"]),
                 ("split across two reads", [b"\x1b[1", b"2~"]))
        for terminal, parts in cases:
            with self.subTest(terminal=terminal):
                for part in parts:
                    program.send_bytes(part)
                    time.sleep(0.03)
                program.wait_for(HELP_19)
                # Any key closes the panel; the menu then ignores it.
                program.send_bytes(b"x")
                program.wait_for(lambda s: not any(HELP_19 in s.row_text(r) for r in range(1, 26))
                                 and harness.highlight_on(harness.PORT)(s))

    def test_home_and_end_of_every_terminal_in_the_line_editor(self):
        program = self.start()
        program.send_bytes(b"\x1b[A" * 4 + b"\r")
        program.wait_for("Fichier de stockage ", PROMPT_ROW, 41)
        program.send_bytes(b"AB")
        typed = "AB"
        cases = (("xterm", b"\x1b[H", b"\x1b[F"), ("xterm, application mode", b"\x1bOH", b"\x1bOF"),
                 ("PuTTY, tmux, Linux console", b"\x1b[1~", b"\x1b[4~"), ("rxvt", b"\x1b[7~", b"\x1b[8~"))
        # The line is in overwrite mode: at Home a letter takes the first
        # place, at End it is added.
        for (terminal, home, end), letter in zip(cases, "WXYZ"):
            with self.subTest(terminal=terminal):
                program.send_bytes(home + letter.encode() + end + b"-")
                typed = letter + typed[1:] + "-"
                program.wait_for(typed, PROMPT_ROW, TYPED_COLUMN)
        # The keypad in application mode types its digits.
        program.send_bytes(b"\x1bOq\x1bOr")
        typed += "12"
        program.wait_for(typed, PROMPT_ROW, TYPED_COLUMN)
        # A lone Escape erases the line once no sequence follows it.
        program.send_bytes(b"\x1b")
        program.wait_for(" " * len(typed), PROMPT_ROW, TYPED_COLUMN)
        program.send_bytes(b"Z")
        program.wait_for("Z ", PROMPT_ROW, TYPED_COLUMN)


if __name__ == "__main__":
    unittest.main()
