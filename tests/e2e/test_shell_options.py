"""The command line: --help, --version and --ports print and exit 0; anything else is
refused with a usage on stderr and status 2."""

import os
import subprocess
import termios
import unittest

import harness


class CommandLine(unittest.TestCase):
    def test_help_prints_usage_on_stdout(self):
        result = harness.run_direct(["--help"])
        self.assertEqual(result.returncode, 0)
        self.assertIn("usage: navette", result.stdout)
        self.assertIn("--version", result.stdout)
        self.assertIn("man navette", result.stdout)
        self.assertEqual(result.stderr, "")

    def test_version_prints_the_version(self):
        result = harness.run_direct(["--version"])
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^navette \d+\.\d+\.\d+\n$")
        self.assertEqual(result.stderr, "")

    def test_bad_arguments_exit_2_with_usage_on_stderr(self):
        for args in (["-x"], ["--helpme"], ["config.dat"], ["--help", "--version"], ["--ports", "x"], [""]):
            with self.subTest(args=args):
                result = harness.run_direct(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertIn("usage: navette", result.stderr)

    def test_ports_says_what_com1_and_com2_stand_for(self):
        # The listing itself is tested on a built /sys and /dev in the unit
        # tests; nothing here looks at what this machine has.
        peer = harness.peer(self)
        env = dict(os.environ, NAVETTE_COM1=peer.path, NAVETTE_COM2="tcp://127.0.0.1:9")
        result = subprocess.run([harness.navette_bin(), "--ports"], capture_output=True, text=True,
                                timeout=harness.DEFAULT_TIMEOUT, env=env, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertIn(f"COM1 : {peer.path} (absent de la liste)\n", result.stdout)
        self.assertIn("COM2 : tcp://127.0.0.1:9 (port réseau)\n", result.stdout)
        self.assertIn("NAVETTE_COM1=", result.stdout)

    def test_without_a_terminal_it_refuses_to_start(self):
        result = harness.run_direct([])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("terminal", result.stderr)

    def test_an_unknown_terminal_type_is_reported_not_crashed_on(self):
        program = harness.start(self, env={"TERM": "no-such-terminal"})
        self.assertEqual(program.wait_exit(), 1)
        screen = program.wait_for("type de terminal inconnu")
        self.assertEqual(program.pane_tty_modes() & termios.ICANON, termios.ICANON, screen.dump())

    def test_help_in_a_terminal_leaves_it_alone(self):
        program = harness.start(self, args=["--help"])
        self.assertEqual(program.wait_exit(), 0)
        screen = program.wait_for("usage: navette")
        self.assertEqual(screen.row_text(1).rstrip(), "usage: navette [--help | --version | --ports]")


if __name__ == "__main__":
    unittest.main()
