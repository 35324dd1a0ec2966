"""Handing the terminal to the operator's shell ("ACCES AU DOS") and taking it
back: the shell gets a cooked terminal on the program's screen, from the
cursor, in the colours in force; afterwards the whole menu comes back."""

import os
import stat
import textwrap
import unittest

import harness
from test_shell_menu import HIGHLIGHT, LABEL, MenuTest

# A stand-in shell: shows its terminal's modes, reads one line and says what
# it read, so the test sees both the hand-over and the keys reaching it.
FAKE_SHELL = textwrap.dedent("""\
    #!/bin/sh
    printf 'SHELL PRET'
    stty -a | grep -o -- '-*icanon' | head -n 1
    read line
    printf 'LU:%s\\n' "$line"
    sleep 0.2
    """)


class ShellHandOver(MenuTest):
    def start_with_shell(self):
        tools = harness.temp_dir(self)
        shell = os.path.join(tools, "fake-shell")
        with open(shell, "w") as f:
            f.write(FAKE_SHELL)
        os.chmod(shell, stat.S_IRWXU)
        program = self.start_at_menu(env={"COMSPEC": shell})
        harness.choose_entry(program, harness.DOS_ACCESS)
        return program

    def test_the_shell_writes_from_the_top_of_a_cleared_screen_in_a_cooked_terminal(self):
        program = self.start_with_shell()
        screen = program.wait_for(lambda s: s.row_text(1).startswith("SHELL PRET") and "icanon" in s.row_text(1))
        # The terminal is the shell's: line mode and echo are back.
        self.assertEqual(screen.text(1, 1, 16), "SHELL PRETicanon")
        # Light grey on black, the colours set before the shell started.
        self.assertEqual(screen.colours(1, 1, 10), {(7, 0)})
        self.assertEqual(screen.row_text(3), " " * 80)
        program.send_text("dir a:")
        program.send_keys("Enter")
        program.wait_for("LU:dir a:")
        # The echo came from the terminal itself, which only a cooked one does.
        self.assertIn("dir a:", program.screen().row_text(2))

    def test_the_menu_comes_back_whole_after_the_shell(self):
        program = self.start_with_shell()
        program.wait_for("SHELL PRET", 1, 1)
        program.send_keys("Enter")
        screen = program.wait_for(harness.highlight_on(harness.DOS_ACCESS))
        screen = program.wait_until_stable()
        self.assertEqual(screen.colours(19, 13, 27), {LABEL})
        self.assertEqual(screen.text(2, 22, 36), "║" + "NAVETTE".center(34) + "║")
        self.assertEqual(screen.colours(25, 2, 78), {HIGHLIGHT})
        # Nothing of the shell is left over.
        self.assertFalse(any("SHELL PRET" in screen.row_text(r) or "LU:" in screen.row_text(r)
                             for r in range(1, 26)), screen.dump())
        flags = program.pane_flags()
        self.assertEqual(flags["alternate_on"], 1)
        self.assertEqual(flags["keypad_cursor_flag"], 1)
        # The program has its keys again.
        program.send_keys("Down")
        program.wait_for(harness.highlight_on(harness.EDIT_PROGRAM))


if __name__ == "__main__":
    unittest.main()
