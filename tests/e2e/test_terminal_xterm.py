"""A real xterm under Xvfb, 80x24 as xterm starts: navette asks once for
80x25. An xterm that allows it (allowWindowOps) grows to 80x25 and gets its
80x24 back when navette ends; xterm as it comes ignores the request, and
nothing else happens. xterm's own answer is the size it gives its pty."""

import os
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

import harness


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
    while not (path.exists() and path.read_text().endswith("\n")):
        if time.monotonic() >= deadline:
            raise AssertionError(f"{path.name} never written")
        time.sleep(harness.POLL_SECONDS)
    return path.read_text().strip()


class XtermSizeRequest(unittest.TestCase):
    def run_in_xterm(self, allow_window_ops):
        display = free_display(self)
        directory = harness.temp_dir(self)
        # The shell in xterm: navette, the size while it runs, the size after.
        script = ("echo $$ > shell.pid; (sleep 2; stty size < /dev/tty > during) & "
                  f"{harness.navette_bin()}; sleep 0.5; stty size > after")
        env = {**{k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "STY"))},
               "DISPLAY": display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "NAVETTE_COM1": str(directory / "no-com1"), "NAVETTE_COM2": str(directory / "no-com2")}
        options = ["-xrm", f"XTerm*allowWindowOps: {'true' if allow_window_ops else 'false'}"]
        xterm = subprocess.Popen(["xterm", "-geometry", "80x24", *options, "-e", "sh", "-c", script],
                                 cwd=directory, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: xterm.poll() is None and xterm.kill())
        shell = int(wait_file(directory / "shell.pid"))
        during = wait_file(directory / "during")
        for pid in children_of(shell):
            if os.readlink(f"/proc/{pid}/exe") == os.path.realpath(harness.navette_bin()):
                os.kill(pid, signal.SIGTERM)
        after = wait_file(directory / "after")
        xterm.wait(timeout=harness.DEFAULT_TIMEOUT)
        return during, after

    def test_an_xterm_that_allows_it_grows_to_80x25_and_gets_its_size_back(self):
        self.assertEqual(self.run_in_xterm(allow_window_ops=True), ("25 80", "24 80"))

    def test_xterm_as_it_comes_ignores_the_request_and_nothing_else_happens(self):
        self.assertEqual(self.run_in_xterm(allow_window_ops=False), ("24 80", "24 80"))


if __name__ == "__main__":
    unittest.main()
