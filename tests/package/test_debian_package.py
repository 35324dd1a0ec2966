"""The Debian package as a user gets it: lintian's verdict, the files it holds,
its control fields, the unpacked program and manual pages, and an install and
removal in a scratch dpkg root (never the machine's own).

Run by `tools/dev test` after `tools/dev package`:
    NAVETTE_DEB=navette_0.1.0-1_amd64.deb python3 tests/package/test_debian_package.py
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
DEB = Path(os.environ.get("NAVETTE_DEB", "")).resolve()

# Every file the package must hold, with its mode; directories come on top.
FILES = {
    "usr/bin/navette": 0o755,
    "usr/share/man/man1/navette.1.gz": 0o644,
    "usr/share/man/fr/man1/navette.1.gz": 0o644,
    "usr/share/doc/navette/README.md.gz": 0o644,
    "usr/share/doc/navette/changelog.Debian.gz": 0o644,
    "usr/share/doc/navette/copyright": 0o644,
}


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def field(name):
    return run("dpkg-deb", "-f", str(DEB), name).stdout.strip()


class Contents(unittest.TestCase):
    def test_lintian_reports_no_error(self):
        result = run("lintian", "--fail-on", "error", "--display-info", "--pedantic", str(DEB))
        # What lintian says below an error goes to the log for the closing note.
        sys.stderr.write(result.stdout)
        self.assertEqual([line for line in result.stdout.splitlines() if line.startswith("E:")], [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_it_holds_exactly_the_program_its_pages_and_its_documents(self):
        listing = run("dpkg-deb", "-c", str(DEB)).stdout.splitlines()
        files, directories = {}, set()
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            path = path.removeprefix("./").rstrip("/")
            self.assertEqual(owner, "root/root", line)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", line)
                directories.add(path)
            else:
                files[path] = mode
        expected_modes = {path: ("-rwxr-xr-x" if mode == 0o755 else "-rw-r--r--")
                          for path, mode in FILES.items()}
        self.assertEqual(files, expected_modes)
        parents = {str(parent) for path in FILES for parent in Path(path).parents if str(parent) != "."}
        self.assertEqual(directories, parents)

    def test_control_fields(self):
        version = field("Version")
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(DEB.name, f"navette_{version}_{arch}.deb")
        self.assertEqual(field("Package"), "navette")
        self.assertEqual(field("Architecture"), arch)
        self.assertEqual(field("Section"), "utils")
        # The package is the version the changelog's first entry announces.
        changelog = run("dpkg-parsechangelog", "-l", str(TOP / "packaging" / "changelog"), "-S", "Version")
        self.assertEqual(version, changelog.stdout.strip())
        synopsis, *extended = field("Description").splitlines()
        self.assertIn("série", synopsis)
        self.assertTrue(extended, "no extended description")
        self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")


class Unpacked(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.mkdtemp(prefix="navette-deb-")
        self.addCleanup(shutil.rmtree, scratch)
        self.root = Path(scratch)
        subprocess.run(["dpkg-deb", "-x", str(DEB), scratch], check=True)

    def test_the_program_is_the_packaged_version(self):
        upstream = field("Version").rsplit("-", 1)[0]
        result = run(str(self.root / "usr/bin/navette"), "--version", stdin=subprocess.DEVNULL)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f"navette {upstream}\n", ""))

    def test_depends_are_those_of_the_libraries_the_program_links(self):
        # dpkg-shlibdeps run again on the unpacked binary must find the same
        # Depends: proof that nobody wrote them by hand and let them drift.
        (self.root / "debian").mkdir()
        (self.root / "debian" / "control").write_text(
            "Source: navette\n\nPackage: navette\nArchitecture: any\n")
        result = run("dpkg-shlibdeps", "-O", "-eusr/bin/navette", cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        computed = result.stdout.strip().removeprefix("shlibs:Depends=")
        self.assertEqual(field("Depends"), computed)
        for library in ("libc6", "libncursesw6", "libtinfo6", "libstdc++6"):
            self.assertIn(library, computed)

    def test_manual_pages_render_without_a_warning_and_say_what_they_must(self):
        # What both pages must say, in words that do not change with the language.
        common = ["navette --ports", "--help", "--version", "NAVETTE_COM1", "NAVETTE_COM2",
                  "rfc2217://", "tcp://", "NAVETTE_DRIVE_A",
                  "NAVETTE_PRN", "NAVETTE_JOURNAL", "COMSPEC", "SHELL", "VISUAL", "EDITOR",
                  "config.dat", "navette.log", "dialout", "9600", "8N1", "CTRL+Z CR CTRL+Z",
                  "ascii-xfr -s -n -e", "ascii-xfr -r -n", "import serial", "socat pty", "130", "143",
                  "F1", "F2", "ttyUSB0", "/dev/serial/by-id"]
        pages = {
            "usr/share/man/man1/navette.1.gz":
                ["NAME", "SYNOPSIS", "OPTIONS", "KEYS", "ENVIRONMENT", "FILES", "EXIT STATUS",
                 "SERIAL PORTS AND PERMISSIONS", "PC LINE PROTOCOL", "EXAMPLES", "SEE ALSO",
                 "a file whose lines end with LF alone goes as one single line",
                 "is kept at the start of the next line"],
            "usr/share/man/fr/man1/navette.1.gz":
                ["NOM", "SYNOPSIS", "OPTIONS", "TOUCHES", "ENVIRONNEMENT", "FICHIERS",
                 "CODE DE RETOUR", "PORTS SÉRIE ET DROITS", "PROTOCOLE PC", "EXEMPLES", "VOIR AUSSI",
                 "un fichier dont les lignes finissent par LF seul part en une seule ligne",
                 "reste au début de la ligne suivante"],
        }
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="2000", MANPAGER="cat", PAGER="cat")
        for page, own in pages.items():
            with self.subTest(page=page):
                path = self.root / page
                gzip.decompress(path.read_bytes())  # a real gzip file, whole
                result = run("man", "--warnings", "-l", str(path), env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                text = re.sub(r"\s+", " ", result.stdout)
                for wanted in common + own:
                    self.assertIn(wanted, text)


class Installation(unittest.TestCase):
    def test_apt_can_install_it_here(self):
        # A simulation: it only proves that the Depends can be met on this machine.
        result = run("apt-get", "--simulate", "install", f"./{DEB.name}", cwd=DEB.parent)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"Inst navette ")

    def test_it_installs_and_removes_cleanly(self):
        root = Path(tempfile.mkdtemp(prefix="navette-dpkg-root-"))
        self.addCleanup(shutil.rmtree, root)
        database = root / "var/lib/dpkg"
        for folder in ("info", "updates", "triggers"):
            (database / folder).mkdir(parents=True)
        (database / "status").touch()
        # The scratch root has no libc6 nor ncurses registered: their absence
        # is not what is tested here.
        dpkg = ["dpkg", f"--root={root}", "--force-script-chrootless", "--force-not-root"]
        installed = run(*dpkg, "--force-depends", "-i", str(DEB))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        for path in FILES:
            self.assertTrue((root / path).is_file(), path)
        status = run(*dpkg, "-s", "navette")
        self.assertIn("Status: install ok installed", status.stdout)

        removed = run(*dpkg, "--purge", "navette")
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        left = [str(p.relative_to(root)) for p in root.rglob("*")
                if not str(p.relative_to(root)).startswith("var")]
        self.assertEqual(left, [])


if __name__ == "__main__":
    if not DEB.is_file():
        sys.exit("NAVETTE_DEB must name the package to check")
    unittest.main()
