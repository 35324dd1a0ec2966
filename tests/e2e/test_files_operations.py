"""The file entries of the menu in a real terminal: the listing of part
programs, loading from and storing to a floppy drive's directory, printing
into the printer file, the editor and the shell as stand-in programs that
record how they were started, and a name full of shell metacharacters that
runs nothing."""

import os
import stat
import time
import unittest
from pathlib import Path

import harness

# A stand-in program: records each of its arguments on its own line, then
# leaves at once.
RECORDER = """#!/bin/sh
for a in "$@"; do printf '%s\\n' "$a"; done > "$0.args"
"""


def wait_for_file(path, timeout=harness.DEFAULT_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not Path(path).exists():
        if time.monotonic() >= deadline:
            raise AssertionError(f"{path} never appeared")
        time.sleep(harness.POLL_SECONDS)
    return Path(path)


class FilesMenu(unittest.TestCase):
    def setUp(self):
        self.cwd = harness.temp_dir(self)
        self.tools = harness.temp_dir(self)
        self.floppy_a = harness.temp_dir(self)
        self.floppy_b = harness.temp_dir(self)
        self.printer = self.tools / "printer.out"
        harness.write_config(self.cwd, "9600", "COM1")

    def stand_in(self, name):
        path = self.tools / name
        path.write_text(RECORDER)
        path.chmod(stat.S_IRWXU)
        return path

    def start(self, **env):
        base = {
            "PATH": f"{self.tools}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "NAVETTE_DRIVE_A": str(self.floppy_a),
            "NAVETTE_DRIVE_B": str(self.floppy_b),
            "NAVETTE_PRN": str(self.printer),
        }
        program = harness.start(self, cwd=self.cwd, env={**base, **env})
        program.wait_for(harness.highlight_on(harness.START_ENTRY))
        return program

    def test_the_listing_shows_only_the_names_without_extension(self):
        (self.cwd / "PROG1").write_bytes(b"%\r\nN10\r\n")
        (self.cwd / "PROG2.TXT").write_bytes(b"text")
        program = self.start()
        harness.choose_entry(program, harness.LIST_PROGRAMS)
        harness.answer(program, "")
        screen = program.wait_for("fichier(s)")
        self.assertEqual(screen.row_text(1).rstrip(), " Répertoire de " + str(self.cwd))
        self.assertTrue(screen.row_text(3).startswith("PROG1 "), screen.dump())
        self.assertNotIn("PROG2", "".join(screen.row_text(r) for r in range(1, 26)))
        self.assertEqual(screen.colours(3, 1, 5), {(7, 0)})
        # The program waits for a key, which the menu then reads: Down.
        program.send_keys("Down")
        program.wait_for(harness.highlight_on(harness.LOAD_FROM_FLOPPY))

    def test_loading_copies_from_drive_a_into_the_current_directory(self):
        (self.floppy_a / "PROG9").write_bytes(b"%\r\nN10 G00\r\n")
        program = self.start()
        harness.choose_entry(program, harness.LOAD_FROM_FLOPPY)
        harness.answer(program, "c")
        program.wait_for(lambda s: s.text(7, 41, 15) == "Lecteur A/B    ")
        harness.answer(program, "a")
        program.wait_for("Fichier à charger ", 7, 41)
        harness.answer(program, "PROG9")
        program.wait_for("1 fichier(s) copié(s)", 22)
        self.assertEqual(wait_for_file(self.cwd / "PROG9").read_bytes(), b"%\r\nN10 G00\r\n")
        program.wait_for(harness.highlight_on(harness.LOAD_FROM_FLOPPY))

    def test_storing_copies_onto_drive_b(self):
        (self.cwd / "PROG1").write_bytes(b"%\r\nN20 M02\r\n")
        program = self.start()
        harness.choose_entry(program, harness.STORE_ON_FLOPPY)
        harness.answer(program, "B")
        program.wait_for("Fichier à transférer ", 8, 41)
        harness.answer(program, "PROG1")
        program.wait_for("1 fichier(s) copié(s)", 22)
        self.assertEqual(wait_for_file(self.floppy_b / "PROG1").read_bytes(), b"%\r\nN20 M02\r\n")

    def test_printing_adds_the_file_to_the_printer_file(self):
        (self.cwd / "PROG1").write_bytes(b"N10 X1\r\n\x1aafter")
        program = self.start()
        harness.choose_entry(program, harness.PRINT_FILE)
        harness.answer(program, "PROG1")
        screen = program.wait_for("1 fichier(s) copié(s)", 22)
        self.assertEqual(screen.text(22, 30, 29), "        1 fichier(s) copié(s)")
        self.assertEqual(wait_for_file(self.printer).read_bytes(), b"N10 X1\r\n\x1aafter")
        program.wait_for(harness.highlight_on(harness.PRINT_FILE))

    def test_editing_starts_editeur_on_the_host_path(self):
        editor = self.stand_in("editeur")
        program = self.start()
        harness.choose_entry(program, harness.EDIT_PROGRAM)
        harness.answer(program, "CN\\PROG.")
        args = wait_for_file(str(editor) + ".args")
        program.wait_for(harness.highlight_on(harness.EDIT_PROGRAM))
        self.assertEqual(args.read_text(), "CN/PROG\n")

    def test_dos_access_runs_the_shell_and_comes_back(self):
        shell = self.stand_in("stand-in-shell")
        program = self.start(SHELL=str(shell))
        harness.choose_entry(program, harness.DOS_ACCESS)
        args = wait_for_file(str(shell) + ".args")
        self.assertEqual(args.read_text(), "")
        program.wait_for(harness.highlight_on(harness.DOS_ACCESS))
        program.send_keys("Down")
        program.wait_for(harness.highlight_on(harness.EDIT_PROGRAM))

    def test_a_name_full_of_shell_metacharacters_runs_nothing(self):
        editor = self.stand_in("editeur")
        name = "x; touch PWNED $(touch PWNED) `touch PWNED` & touch PWNED"
        program = self.start()
        harness.choose_entry(program, harness.PRINT_FILE)
        harness.answer(program, name)
        program.wait_for("0 fichier(s) copié(s)")
        program.wait_for(harness.highlight_on(harness.PRINT_FILE))
        harness.choose_entry(program, harness.EDIT_PROGRAM)
        harness.answer(program, name)
        args = wait_for_file(str(editor) + ".args")
        program.wait_for(harness.highlight_on(harness.EDIT_PROGRAM))
        self.assertEqual(args.read_text(), name + "\n")
        self.assertFalse((self.cwd / "PWNED").exists())
        self.assertFalse(self.printer.exists())


if __name__ == "__main__":
    unittest.main()
