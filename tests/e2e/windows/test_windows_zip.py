"""What a workshop copies to its PC: the zip holds navette.exe and
LISEZMOI.txt and nothing else, the text has CR LF lines and says how to
start the program and name another COM port, and navette.exe needs no DLL
beside it."""

import os
import subprocess
import unittest
import zipfile

ZIP = os.environ.get("NAVETTE_ZIP", "")
OBJDUMP = os.environ.get("NAVETTE_OBJDUMP", "")
# DLLs that every Windows has.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "winspool.drv", "ws2_32.dll"}


@unittest.skipUnless(ZIP, "NAVETTE_ZIP names the zip of a Windows build")
class WindowsZip(unittest.TestCase):
    def test_the_zip_holds_the_program_and_its_text_only(self):
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual(sorted(archive.namelist()), ["LISEZMOI.txt", "navette.exe"])
            self.assertEqual(archive.read("navette.exe")[:2], b"MZ")

    def test_lisezmoi_has_cr_lf_lines_and_says_how_to_start_and_choose_a_port(self):
        with zipfile.ZipFile(ZIP) as archive:
            data = archive.read("LISEZMOI.txt")
        lines = data.split(b"\n")
        self.assertEqual(lines[-1], b"")  # ends with a line end
        for number, line in enumerate(lines[:-1], 1):
            self.assertTrue(line.endswith(b"\r"), f"line {number} ends without CR")
        text = data.decode("utf-8")
        self.assertIn("    navette\r\n", text)
        self.assertIn("set NAVETTE_COM1=COM7", text)

    @unittest.skipUnless(OBJDUMP, "NAVETTE_OBJDUMP names the toolchain's objdump")
    def test_the_program_imports_only_system_dlls(self):
        with zipfile.ZipFile(ZIP) as archive:
            program = archive.read("navette.exe")
        path = os.path.join(os.path.dirname(ZIP), "navette-imports-check.exe")
        with open(path, "wb") as out:
            out.write(program)
        try:
            dump = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True, check=True).stdout
        finally:
            os.remove(path)
        imported = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
        self.assertTrue(imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)


if __name__ == "__main__":
    unittest.main()
