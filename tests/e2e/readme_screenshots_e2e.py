"""Pictures of the real app for the README, in the dark and in the light scheme (a settings portal
on the private session bus says which): Today, the Quick check-in, a storage mission's preview,
the large-file review and the settings. Each view is waited for before its picture is taken.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set. ORVANE_DOCS_SCREENSHOTS
names the folder the pictures go to (docs/screenshots of the source tree to refresh the README's);
without it they go to ORVANE_E2E_OUTPUT, or nowhere, and the views are still checked."""

import os
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Display, Machine, stop_helpers, visible_window, wait_for  # noqa: E402
from webdriver import Driver  # noqa: E402

BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_DOCS_SCREENSHOTS") or os.environ.get("ORVANE_E2E_OUTPUT")
GIB = 1024 ** 3

INVOKE = """
const [command, args, done] = arguments;
window.orvaneBridge.invoke(command, args).then(
  (value) => done({ settled: "resolved", value }),
  (reason) => done({ settled: "rejected", reason: String(reason) }),
);
"""


def sparse_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.truncate(size)
    # Two months old: not "changed in the last seven days", so the review may offer it.
    old = os.stat(path).st_mtime - 60 * 24 * 3600
    os.utime(path, (old, old))


def seed_history(home):
    """A day of scores every ten minutes, with an afternoon that fell to critical, written in the
    history file's current schema so that the chart has a story to draw."""
    folder = os.path.join(home, ".local/share/orvane")
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "history.sqlite3"))
    db.executescript(
        "CREATE TABLE samples(at INTEGER NOT NULL, score INTEGER NOT NULL, health TEXT NOT NULL,"
        " applications TEXT NOT NULL, memory TEXT NOT NULL, processor TEXT NOT NULL,"
        " browser TEXT NOT NULL, memory_percent INTEGER, processor_percent INTEGER,"
        " flow_minutes INTEGER NOT NULL, storage_percent INTEGER,"
        " top_application TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX samples_at ON samples(at);"
        "CREATE TABLE schema_version(version INTEGER NOT NULL);"
        "INSERT INTO schema_version(version) VALUES (2);")
    now = int(time.time())
    for step in range(1, 144):
        at = now - 24 * 3600 + step * 600
        score = 82 if step < 70 else 36 if step < 84 else 51 if step < 100 else 74
        health = "healthy" if score >= 58 else "attention" if score >= 40 else "critical"
        db.execute("INSERT INTO samples VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                   (at, score, health, "ok", "ok", "ok", "ok", 60, 20, 120, 70, "Editor"))
    db.commit()
    db.close()


class ReadmeScreenshots(unittest.TestCase):
    def setUp(self):
        self.display = Display("1600x1000x24")
        self.machine = Machine(FIXTURES, "Ada Lovelace,,,")
        self.env = self.machine.environment(self.display)
        self.env.pop("GTK_THEME", None)
        self.env["ORVANE_PLATFORM"] = "linux"
        home = self.machine.home
        # Files for the review (sizes only: the files are sparse) and something in the Trash.
        sparse_file(os.path.join(home, "Downloads", "llama3-70b-q4.gguf"), 40 * GIB)
        sparse_file(os.path.join(home, "Downloads", "debian-13-amd64-DVD-1.iso"), 4 * GIB)
        sparse_file(os.path.join(home, "Videos", "conference-talk-2026.mkv"), 3 * GIB)
        trash = os.path.join(home, ".local/share/Trash")
        sparse_file(os.path.join(trash, "files", "old-backup.tar"), 2 * GIB)
        os.makedirs(os.path.join(trash, "info"), exist_ok=True)
        with open(os.path.join(trash, "info", "old-backup.tar.trashinfo"), "w") as info:
            info.write("[Trash Info]\nPath=/tmp/old-backup.tar\nDeletionDate=2026-12-01T10:00:00\n")
        seed_history(home)
        self.helpers = []

    def tearDown(self):
        stop_helpers(self.helpers)
        self.display.close()
        self.machine.close()

    def shoot(self, session, name):
        """A picture of the app's window as the X server shows it, once the page has drawn two
        frames since the last change."""
        session.execute_async("const done = arguments[0];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        if not OUTPUT:
            return
        window = wait_for(lambda: visible_window(self.env, "Orvane"), timeout=30)
        self.assertTrue(window, "the window is not shown")
        os.makedirs(OUTPUT, exist_ok=True)
        path = os.path.join(OUTPUT, f"{name}.png")
        done = subprocess.run(["import", "-window", window, path], env=self.env, timeout=60,
                              capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])

    def wait_for_page(self, session, selector, what, timeout=120):
        found = wait_for(lambda: session.execute(
            "return document.querySelector(arguments[0]) !== null", selector), timeout=timeout)
        self.assertTrue(found, f"{what} did not appear ({selector})")

    def show_at_top(self, session, selector):
        session.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'start'});"
                        "window.scrollBy(0, -64);", selector)

    def pictures(self, scheme, portal_value):
        portal = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "portal_service.py"),
             portal_value],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.helpers.append(portal)
        self.assertEqual(portal.stdout.readline().strip(), "READY")
        driver = Driver(env=self.env)  # the app gets the test's environment
        session = driver.start(BINARY, ["--automation", "--show", "today"])
        try:
            self.assertTrue(wait_for(lambda: session.execute(
                "return matchMedia('(prefers-color-scheme: dark)').matches") == (scheme == "dark"),
                timeout=60), f"the page is not {scheme}")
            self.wait_for_page(session, "#app .today-shell .history-plot", "Today with its chart")
            self.shoot(session, f"today-{scheme}")

            # A mission's preview: the first action's details.
            self.wait_for_page(session, "[data-mission-toggle-details]", "the storage mission")
            session.execute("document.querySelector('[data-mission-toggle-details]').click()")
            self.wait_for_page(session, ".storage-action-row .storage-action-detail",
                               "the mission preview")
            self.show_at_top(session, ".storage-action-row.is-expanded")
            self.shoot(session, f"storage-preview-{scheme}")

            # The large-file review after a scan.
            session.execute("document.querySelector('#scan-large-files').click()")
            self.wait_for_page(session, ".large-file-row", "the scanned files", timeout=180)
            session.execute("document.querySelector('.large-file-row input:not([disabled])').click()")
            self.wait_for_page(session, "#trash-large-files:not([disabled])", "a selected file")
            self.show_at_top(session, ".large-file-summary")
            self.shoot(session, f"file-review-{scheme}")

            answer = session.execute_async(INVOKE, "open_quick_checkin", {})
            self.assertEqual(answer["settled"], "resolved", answer)
            self.wait_for_page(session, "#app .quick-shell", "the Quick check-in")
            self.assertTrue(wait_for(lambda: session.execute("return window.innerWidth <= 600"),
                                     timeout=30), "the window kept the Today size")
            self.shoot(session, f"quick-checkin-{scheme}")

            session.execute("document.querySelector('.quick-gear').click()")
            self.wait_for_page(session, "#app .settings-shell", "the settings")
            self.shoot(session, f"settings-{scheme}")
        finally:
            session.delete()
            driver.close()

    def test_dark(self):
        self.pictures("dark", "1")

    def test_light(self):
        self.pictures("light", "2")


if __name__ == "__main__":
    unittest.main(verbosity=2)
