"""`cmake --install` into a fresh prefix puts the app where Linux desktop apps go, and the installed
program finds its private stand-in tools without anything on PATH.

Usage: install_check.py BUILD_DIR"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="orvane-install-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_only_the_program_goes_on_path(self):
        self.assertEqual(os.listdir(self.path("bin")), ["orvane"])
        tools = set(os.listdir(self.path("libexec", "orvane", "compat", "bin")))
        self.assertTrue({"top", "sysctl", "vm_stat", "df", "iostat", "ps"} <= tools, tools)
        # The window program, which `orvane` finds relative to itself.
        self.assertTrue(os.access(self.path("libexec", "orvane", "orvane-window"), os.X_OK))

    def test_desktop_entry_and_icon(self):
        with open(self.path("share", "applications", "orvane.desktop")) as entry:
            lines = entry.read().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        self.assertIn(f"Exec={self.prefix}/bin/orvane --show today", lines)
        self.assertIn("Icon=orvane", lines)
        self.assertIn("Name=Orvane", lines)
        with open(self.path("share", "icons", "hicolor", "32x32", "apps", "orvane.png"), "rb") as f:
            header = f.read(26)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        width, height, depth, colour = struct.unpack(">IIBB", header[16:26])
        self.assertEqual((width, height, depth, colour), (32, 32, 8, 6))  # 8-bit RGBA

    def test_installed_program_measures_with_its_own_tools(self):
        env = {"PATH": "/nonexistent", "HOME": self.prefix, "USER": "alex",
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")}
        done = subprocess.run([self.path("bin", "orvane"), "snapshot"], env=env,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(json.loads(done.stdout)["platform"], "macOS")


if __name__ == "__main__":
    unittest.main(verbosity=2)
