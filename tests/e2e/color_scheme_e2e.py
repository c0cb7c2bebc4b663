"""The window follows the desktop's colour scheme: a settings portal on the private session bus
says dark, then light, then no preference, and the page's prefers-color-scheme (and so its
palette) follows each change; without a portal the GTK theme decides (Adwaita: light).

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; ORVANE_E2E_OUTPUT, when
set, is a folder that receives screenshots."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Display, Machine, stop_helpers, wait_for  # noqa: E402
from webdriver import Driver  # noqa: E402

BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_E2E_OUTPUT")

SCHEME = """
return [matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light',
        getComputedStyle(document.body).backgroundColor];
"""


class FollowsTheDesktop(unittest.TestCase):
    def setUp(self):
        self.display = Display("1280x900x24")
        self.machine = Machine(FIXTURES)
        self.env = self.machine.environment(self.display)
        self.env.pop("GTK_THEME", None)
        self.helpers = []

    def tearDown(self):
        stop_helpers(self.helpers)
        self.display.close()
        self.machine.close()

    def start_app(self):
        driver = Driver(env=self.env)  # the app gets the test's environment
        session = driver.start(BINARY, ["--automation", "--show", "today"])
        self.assertTrue(wait_for(
            lambda: session.execute("return document.readyState") == "complete"))
        return driver, session

    def wait_scheme(self, session, scheme, name):
        seen = wait_for(lambda: (lambda now: now if now[0] == scheme else None)(
            session.execute(SCHEME)), timeout=30)
        self.assertTrue(seen, f"the page stayed {session.execute(SCHEME)}, not {scheme}")
        if OUTPUT:
            os.makedirs(OUTPUT, exist_ok=True)
            with open(os.path.join(OUTPUT, f"{name}.png"), "wb") as shot:
                shot.write(session.screenshot_png())
        return seen[1]

    def test_portal_dark_light_and_no_preference(self):
        portal = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "portal_service.py"), "1"],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.helpers.append(portal)
        self.assertEqual(portal.stdout.readline().strip(), "READY")
        driver, session = self.start_app()
        try:
            dark = self.wait_scheme(session, "dark", "portal-dark")
            for value, scheme in (("2", "light"), ("1", "dark"), ("0", "light")):
                portal.stdin.write(f"SET {value}\n")
                portal.stdin.flush()
                self.assertEqual(portal.stdout.readline().strip(), "SENT")
                background = self.wait_scheme(session, scheme, f"portal-{value}")
                self.assertEqual(background == dark, scheme == "dark", background)
        finally:
            session.delete()
            driver.close()

    def test_without_a_portal_the_theme_decides(self):
        driver, session = self.start_app()
        try:
            self.wait_scheme(session, "light", "no-portal")
        finally:
            session.delete()
            driver.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
