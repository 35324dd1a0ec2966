"""A real xterm under Xvfb. At 80x24, as xterm starts, navette asks once for
80x25: an xterm that allows it (allowWindowOps) grows to 80x25 and gets its
80x24 back when navette ends; xterm as it comes ignores the request, and
nothing else happens (xterm's answer is the size it puts on its pty). In a
Latin-9 locale, xterm's own print of its screen shows the accents and the
box in its line-drawing set."""

import os
import shlex
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

import harness
import test_terminal_bytes


def free_display(testcase):
    """An Xvfb of the test's own, on a local socket only; its display name."""
    if shutil.which("Xvfb") is None or shutil.which("xterm") is None:
        raise unittest.SkipTest("LOUD SKIP: Xvfb or xterm is not installed (tools/dev installs xvfb and xterm)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)

    def stop():
        server.terminate()
        server.wait(timeout=10)

    testcase.addCleanup(stop)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise unittest.SkipTest("LOUD SKIP: Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def children_of(pid):
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
                found.append(int(entry.name))
    return found


def wait_file(path, timeout=harness.DEFAULT_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not (path.exists() and path.read_bytes().endswith(b"\n")):
        if time.monotonic() >= deadline:
            raise AssertionError(f"{path.name} never written")
        time.sleep(harness.POLL_SECONDS)
    return path.read_bytes().decode("utf-8", "replace").strip()


class InXterm(unittest.TestCase):
    def run_in_xterm(self, script, xterm_options, locale, until):
        """navette in an xterm (80x24 unless the options give another
        geometry) whose shell runs `script` beside it
        (in the test's directory); navette is ended by SIGTERM once the file
        `until` is written, and the directory is given back once xterm is
        gone."""
        display = free_display(self)
        directory = harness.temp_dir(self)
        harness.write_config(directory, "9600", "COM1")
        shell_script = f"echo $$ > shell.pid; ({script}) & {shlex.quote(harness.navette_bin())}; sleep 0.5; stty size > after"
        env = {**{k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "STY", "LC_", "LANG"))},
               "DISPLAY": display, **locale,
               "NAVETTE_COM1": str(directory / "no-com1"), "NAVETTE_COM2": str(directory / "no-com2")}
        xterm = subprocess.Popen(["xterm", "-geometry", "80x24", *xterm_options, "-e", "sh", "-c", shell_script],
                                 cwd=directory, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: xterm.poll() is None and xterm.kill())
        shell = int(wait_file(directory / "shell.pid"))
        wait_file(directory / until)
        for pid in children_of(shell):
            if os.readlink(f"/proc/{pid}/exe") == os.path.realpath(harness.navette_bin()):
                os.kill(pid, signal.SIGTERM)
        wait_file(directory / "after")
        xterm.wait(timeout=harness.DEFAULT_TIMEOUT)
        return directory

    UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    # The size while navette runs, as xterm has set it on its pty.
    SIZE_DURING = "sleep 2; stty size < /dev/tty > during"

    def sizes(self, allow_window_ops):
        options = ["-xrm", f"XTerm*allowWindowOps: {'true' if allow_window_ops else 'false'}"]
        directory = self.run_in_xterm(self.SIZE_DURING, options, self.UTF8, "during")
        return wait_file(directory / "during"), wait_file(directory / "after")

    def test_an_xterm_that_allows_it_grows_to_80x25_and_gets_its_size_back(self):
        self.assertEqual(self.sizes(allow_window_ops=True), ("25 80", "24 80"))

    def test_xterm_as_it_comes_ignores_the_request_and_nothing_else_happens(self):
        self.assertEqual(self.sizes(allow_window_ops=False), ("24 80", "24 80"))

    def test_a_latin9_xterm_shows_latin_letters_and_its_line_drawing(self):
        # xterm's own copy of its screen: CSI i prints it through
        # printerCommand, a line-drawing cell as its letter (l q k x m j).
        options = ["-geometry", "80x25", "-xrm", "XTerm*printAttributes: 0",
                   "-xrm", "XTerm*printerCommand: cat > printing; mv printing printed"]
        directory = self.run_in_xterm("sleep 2; printf '\\033[i' > /dev/tty", options,
                                      test_terminal_bytes.latin9_locale(self), "printed")
        printed = (directory / "printed").read_text(encoding="utf-8").split("\n")
        letters = {"╔": "l", "╗": "k", "╚": "m", "╝": "j", "═": "q", "║": "x", "┘": "j", "─": "q"}
        expected = test_terminal_bytes.expected_rows(lambda char: letters.get(char, char))
        for row in range(1, 26):
            self.assertEqual(printed[row - 1].rstrip(), expected[row - 1].rstrip(), f"row {row}")


if __name__ == "__main__":
    unittest.main()
