"""What navette writes, byte for byte, on a pseudo-terminal of the test's
own: the screen in a Latin-9 and in a 7-bit C locale (decoded in the
locale's charset and replayed on a terminal emulator, then compared with the
main screen character by character), terminals refused untouched, the
window-size request only where it belongs, and the cursor shape given back."""

import os
import shutil
import signal
import subprocess
import tempfile
import unicodedata
import unittest
from pathlib import Path

import harness
import terminal_pty
from test_shell_menu import expected_start_screen

LATIN9 = "fr_FR.ISO-8859-15"
ASK_FOR_80X25 = b"\x1b[8;25;80t"
GIVE_BACK_80X24 = b"\x1b[8;24;80t"

# How the test's emulator shows the terminal's line-drawing set.
LINE_DRAWING = {"╔": "┌", "╗": "┐", "╚": "└", "╝": "┘", "═": "─", "║": "│", "┘": "┘", "─": "─"}
BOX_IN_ASCII = {"╔": "+", "╗": "+", "╚": "+", "╝": "+", "═": "-", "║": "|", "┘": "+", "─": "-"}


def latin9_locale(testcase):
    """LOCPATH and LANG of a Latin-9 French locale, generated into a private
    directory when the machine has none."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "fr_FR.iso885915" in have:
        return {"LANG": LATIN9}
    if shutil.which("localedef") is None:
        raise unittest.SkipTest("LOUD SKIP: no Latin-9 locale and no localedef to make one")
    directory = Path(tempfile.mkdtemp(prefix="navette-locale-"))
    testcase.addCleanup(shutil.rmtree, directory, True)
    made = subprocess.run(["localedef", "-f", "ISO-8859-15", "-i", "fr_FR", str(directory / LATIN9)],
                          capture_output=True, text=True)
    if not (directory / LATIN9).is_dir():
        raise unittest.SkipTest(f"LOUD SKIP: localedef could not make {LATIN9}: {made.stderr.strip()}")
    return {"LANG": LATIN9, "LOCPATH": str(directory)}


def replayed(output, encoding, rows=25, columns=80):
    """The screen a terminal shows after the bytes, as lines of text."""
    pyte = terminal_pty.pyte_module()
    if pyte is None:
        raise unittest.SkipTest("LOUD SKIP: python3-pyte is not installed (tools/dev installs it)")
    screen = pyte.Screen(columns, rows)
    stream = pyte.Stream(screen)
    # Not UTF-8: the line-drawing set is designated and shifted in as on a VT
    # terminal.
    stream.use_utf8 = False
    stream.feed(output.decode(encoding))
    return screen.display


def in_ascii(char):
    """An accented letter as its base letter, a box as + - |."""
    if char in BOX_IN_ASCII:
        return BOX_IN_ASCII[char]
    return unicodedata.normalize("NFD", char)[0]


def expected_rows(translate):
    cells = expected_start_screen("9600", "COM1")
    return ["".join(translate(cells[(r, c)][0]) for c in range(1, 81)) for r in range(1, 26)]


class Charsets(unittest.TestCase):
    def start_screen(self, env):
        directory = harness.temp_dir(self)
        harness.write_config(directory, "9600", "COM1")
        program = terminal_pty.run(self, {"TERM": "xterm-color", **env}, cwd=directory)
        program.wait_output(lambda out: b"COM1" in out)
        program.settle()
        return program

    def assert_rows(self, shown, expected):
        for row, (got, want) in enumerate(zip(shown, expected), start=1):
            self.assertEqual(got, want, f"row {row}")

    def test_latin9_gets_latin_bytes_and_line_drawing(self):
        program = self.start_screen(latin9_locale(self))
        output = bytes(program.output)
        self.assertIn("é".encode("iso-8859-15"), output)
        self.assertNotIn("é".encode("utf-8"), output)
        self.assertNotIn(b"?", output.replace(b"\x1b[?", b""))
        self.assert_rows(replayed(output, "iso-8859-15"), expected_rows(lambda char: LINE_DRAWING.get(char, char)))

    def test_the_c_locale_gets_pure_ascii(self):
        program = self.start_screen({"LANG": "C", "LC_ALL": "C"})
        output = bytes(program.output)
        self.assertTrue(all(byte < 0x80 for byte in output), [b for b in output if b >= 0x80][:10])
        self.assert_rows(replayed(output, "ascii"), expected_rows(in_ascii))

    def test_the_size_notice_follows_the_charset(self):
        for name, env, encoding in (("C", {"LANG": "C", "LC_ALL": "C"}, "ascii"),
                                    ("Latin-9", latin9_locale(self), "iso-8859-15")):
            with self.subTest(locale=name):
                program = terminal_pty.run(self, {"TERM": "xterm-color", **env}, rows=24)
                program.wait_output(lambda out: b"Ctrl+C" in out)
                program.settle()
                shown = replayed(bytes(program.output), encoding, rows=24)
                first = "Fenêtre" if encoding != "ascii" else "Fenetre"
                self.assertEqual(shown[0].rstrip(),
                                 f"{first} trop petite : 80 colonnes sur 25 lignes au minimum ; elle en a 80 sur")
                program.send(b"\x03")
                self.assertEqual(program.wait_exit(), 130)


class Refusals(unittest.TestCase):
    def test_a_terminal_that_cannot_show_the_screen_is_refused_untouched(self):
        cases = (
            ("dumb", {"LANG": "C.UTF-8"}, "navette : le terminal TERM=dumb ne sait pas placer le curseur"),
            ("vt52", {"LANG": "C", "LC_ALL": "C"},
             "navette : le terminal TERM=vt52 n'a ni 8 couleurs ni video inverse"),
            ("no-such-terminal", {"LANG": "C.UTF-8"}, "navette : type de terminal inconnu (TERM=no-such-terminal)"),
        )
        for term, env, message in cases:
            with self.subTest(term=term):
                program = terminal_pty.run(self, {"TERM": term, **env})
                self.assertEqual(program.wait_exit(), 1)
                # One line on the error output and nothing else: no escape
                # sequence, the modes as they were.
                self.assertEqual(bytes(program.output).decode("utf-8"), message + "\r\n")
                self.assertEqual(program.modes(), program.modes_before)


class Messages(unittest.TestCase):
    def test_the_help_text_is_written_in_the_locales_charset(self):
        for name, env, expected in (("UTF-8", {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}, "série".encode()),
                                    ("Latin-9", latin9_locale(self), b"s\xe9rie"),
                                    ("C", {"LANG": "C", "LC_ALL": "C"}, b"serie")):
            with self.subTest(locale=name):
                base = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
                result = subprocess.run([harness.navette_bin(), "--help"], capture_output=True,
                                        env={**base, **env}, stdin=subprocess.DEVNULL, timeout=harness.DEFAULT_TIMEOUT)
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"par liaison " + expected, result.stdout)
                if name == "C":
                    self.assertTrue(all(byte < 0x80 for byte in result.stdout))


class WindowSizeRequest(unittest.TestCase):
    def test_the_request_goes_once_and_only_to_xterm_like_terminals(self):
        cases = (
            ("xterm at 80x24", {"TERM": "xterm"}, 24, 1),
            ("xterm-256color at 80x24", {"TERM": "xterm-256color"}, 24, 1),
            ("xterm at 80x25", {"TERM": "xterm"}, 25, 0),
            ("xterm inside tmux", {"TERM": "xterm", "TMUX": "/tmp/tmux-0/default,1,0"}, 24, 0),
            ("xterm inside screen", {"TERM": "xterm", "STY": "1.pts-0.host"}, 24, 0),
            ("tmux", {"TERM": "tmux-256color"}, 24, 0),
            ("screen", {"TERM": "screen"}, 24, 0),
            ("the Linux console", {"TERM": "linux"}, 24, 0),
        )
        for name, env, rows, requests in cases:
            with self.subTest(terminal=name):
                program = terminal_pty.run(self, {"LANG": "C.UTF-8", **env}, rows=rows)
                program.wait_output(lambda out: b"NAVETTE" in out or b"Ctrl+C" in out)
                program.settle()
                self.assertEqual(bytes(program.output).count(ASK_FOR_80X25), requests)
                # A terminal that ignored the request is not asked to go back.
                os.killpg(program.process.pid, signal.SIGTERM)
                self.assertEqual(program.wait_exit(), 128 + signal.SIGTERM)
                self.assertNotIn(GIVE_BACK_80X24, bytes(program.output))

    def test_a_terminal_that_took_the_request_gets_its_size_back_at_exit(self):
        program = terminal_pty.run(self, {"LANG": "C.UTF-8", "TERM": "xterm"}, rows=24)
        program.wait_output(lambda out: ASK_FOR_80X25 in out)
        # The terminal does as asked (the kernel tells navette by SIGWINCH).
        program.resize(25, 80)
        program.wait_output(lambda out: b"QUITTER" in out)
        program.send(b"\x1b[B\r")
        program.wait_output(lambda out: b"QUITTER (O/N) ?" in out)
        program.send(b"O")
        self.assertEqual(program.wait_exit(), 0)
        output = bytes(program.output)
        self.assertEqual(output.count(GIVE_BACK_80X24), 1)
        self.assertGreater(output.rindex(GIVE_BACK_80X24), output.rindex(ASK_FOR_80X25))


class CursorShape(unittest.TestCase):
    def terminfo_with_shapes(self):
        directory = Path(tempfile.mkdtemp(prefix="navette-terminfo-"))
        self.addCleanup(shutil.rmtree, directory, True)
        source = directory / "shapes.src"
        source.write_text("xterm-shapes|xterm that sets cursor shapes,\n"
                          "\tSs=\\E[%p1%d q, Se=\\E[2 q, use=xterm-256color,\n")
        made = subprocess.run(["tic", "-x", "-o", str(directory), str(source)], capture_output=True, text=True)
        if made.returncode != 0:
            raise unittest.SkipTest(f"LOUD SKIP: tic failed: {made.stderr.strip()}")
        return {"TERM": "xterm-shapes", "TERMINFO": str(directory), "LANG": "C.UTF-8"}

    def test_the_users_own_cursor_shape_comes_back_on_every_way_out(self):
        for way in ("QUITTER", "a crash"):
            with self.subTest(way=way):
                program = terminal_pty.run(self, self.terminfo_with_shapes())
                program.wait_output(lambda out: b"\x1b[4 q" in out and b"QUITTER" in out)
                program.settle()
                if way == "QUITTER":
                    program.send(b"\x1b[B\r")
                    program.wait_output(lambda out: b"QUITTER (O/N) ?" in out)
                    program.send(b"O")
                    self.assertEqual(program.wait_exit(), 0)
                else:
                    os.killpg(program.process.pid, signal.SIGSEGV)
                    self.assertEqual(program.wait_exit(), -signal.SIGSEGV)
                output = bytes(program.output)
                # DECSCUSR 0, the shape the user has set, after the program's
                # last shape; never Se's steady block.
                self.assertGreater(output.rfind(b"\x1b[0 q"), output.rfind(b"\x1b[4 q"))
                self.assertNotIn(b"\x1b[2 q", output)


if __name__ == "__main__":
    unittest.main()
