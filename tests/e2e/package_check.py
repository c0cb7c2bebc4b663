"""`cpack -G DEB` makes a Debian package that holds the whole app, lints clean, and whose program
runs from a throwaway root unpacked with `dpkg -x` (no installation, no container).

Usage: package_check.py BUILD_DIR"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=600, **kwargs)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="orvane-package-")
        made = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                   "-B", cls.scratch)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout[-3000:] + made.stderr[-3000:])
        packages = [name for name in os.listdir(cls.scratch)
                    if name.startswith("orvane_") and name.endswith(".deb")]
        if len(packages) != 1:
            raise AssertionError(f"expected one orvane_*.deb, found {packages}")
        cls.deb = os.path.join(cls.scratch, packages[0])
        cls.root = os.path.join(cls.scratch, "root")
        unpacked = run("dpkg", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            raise AssertionError("dpkg -x failed: " + unpacked.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def field(self, name):
        done = run("dpkg-deb", "--field", self.deb, name)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "orvane")
        self.assertEqual(self.field("Version"), "0.2.0")
        depends = self.field("Depends")
        # Computed from the binary by dpkg-shlibdeps, plus the tools it runs by path.
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libayatana-appindicator3-1",
                        "libc6", "lsof"):
            self.assertIn(library, depends)

    def test_files_in_their_places(self):
        expected = [
            ("bin", "orvane"),
            ("libexec", "orvane", "compat", "bin", "ps"),
            ("libexec", "orvane", "orvane-window"),
            ("share", "applications", "orvane.desktop"),
            ("share", "metainfo", "org.orvane.Orvane.metainfo.xml"),
            ("share", "icons", "hicolor", "scalable", "apps", "orvane.svg"),
            ("share", "orvane", "autostart", "orvane.desktop"),
            ("share", "doc", "orvane", "copyright"),
            ("share", "doc", "orvane", "changelog.gz"),
        ] + [("share", "icons", "hicolor", f"{size}x{size}", "apps", "orvane.png")
             for size in (16, 22, 24, 32, 48, 64, 128, 256)]
        for parts in expected:
            with self.subTest(path=os.path.join(*parts)):
                self.assertTrue(os.path.isfile(self.path(*parts)))
        with open(self.path("share", "applications", "orvane.desktop")) as entry:
            self.assertIn("Exec=/usr/bin/orvane --show today", entry.read().splitlines())
        with open(self.path("share", "orvane", "autostart", "orvane.desktop")) as entry:
            self.assertIn("Exec=/usr/bin/orvane", entry.read().splitlines())

    def test_metadata_and_entries_validate(self):
        metainfo = self.path("share", "metainfo", "org.orvane.Orvane.metainfo.xml")
        done = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for entry in (self.path("share", "applications", "orvane.desktop"),
                      self.path("share", "orvane", "autostart", "orvane.desktop")):
            done = run("desktop-file-validate", entry)
            self.assertEqual((done.returncode, done.stdout), (0, ""), entry)

    def test_lintian_reports_no_error(self):
        done = run("lintian", "--tag-display-limit", "0", self.deb)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout)

    def test_unpacked_program_reports_with_its_own_tools(self):
        home = os.path.join(self.scratch, "home")
        os.makedirs(home, exist_ok=True)
        env = {"PATH": "/nonexistent", "HOME": home, "USER": "alex", "ORVANE_PLATFORM": "linux",
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")}
        done = run(self.path("bin", "orvane"), "report", "--json", env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = json.loads(done.stdout)
        self.assertIn(report["healthState"], ("healthy", "attention", "critical"))
        text = run(self.path("bin", "orvane"), "report", env=env)
        self.assertEqual(text.returncode, 0, text.stderr)
        self.assertTrue(text.stdout.startswith("Orvane Today ("), text.stdout[:200])


if __name__ == "__main__":
    unittest.main(verbosity=2)
