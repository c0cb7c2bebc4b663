"""How the last desktop app ended, told by the next: the real binary under Xvfb on a private
session bus, killed with SIGKILL or ended with SIGTERM, then started again.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import wait_for  # noqa: E402
from shell_e2e import DesktopTest, start_driven_app  # noqa: E402

SENTENCE = "Orvane ended unexpectedly last time."
NOTICES = "return [...document.querySelectorAll('.start-notice')].map((each) => each.textContent)"


class AbnormalEnd(DesktopTest):
    def setUp(self):
        super().setUp()
        self.drivers = []

    def tearDown(self):
        for driver, session in self.drivers:
            session.delete()
            driver.close()
        super().tearDown()

    def marker_pid(self):
        """The pid in the running app's marker (in this test's runtime folder), or None."""
        try:
            with open(os.path.join(self.machine.root, "orvane", "app-running")) as marker:
                return int(marker.read())
        except (OSError, ValueError):
            return None

    def start_app(self):
        """A desktop app of its own, once it has laid its marker down."""
        app = self.start_orvane()
        self.assertTrue(wait_for(lambda: self.marker_pid() == app.pid, timeout=60),
                        self.state_of(app))
        return app

    def end_with(self, app, signal_number):
        """Sends the signal, waits for the end and answers the app's error output."""
        app.send_signal(signal_number)
        app.wait(30)
        return app.stderr.read()

    def test_a_killed_app_is_told_once_on_the_error_stream_and_a_clean_end_is_not(self):
        self.end_with(self.start_app(), signal.SIGKILL)
        self.assertIsNotNone(self.marker_pid(), "a killed app leaves its marker")

        told = self.start_app()
        errors = self.end_with(told, signal.SIGTERM)
        self.assertEqual(told.returncode, 0, errors)
        self.assertEqual(errors.count(SENTENCE), 1, errors)
        self.assertIsNone(self.marker_pid(), "a clean end removes the marker")

        quiet = self.start_app()
        errors = self.end_with(quiet, signal.SIGTERM)
        self.assertEqual(quiet.returncode, 0, errors)
        self.assertNotIn(SENTENCE, errors)

    def test_a_second_start_while_the_app_runs_is_no_abnormal_end(self):
        first = self.start_app()
        second = self.start_orvane("--show", "today")
        self.assertEqual(second.wait(30), 0)
        self.assertNotIn(SENTENCE, second.stderr.read())
        self.assertEqual(self.marker_pid(), first.pid)
        errors = self.end_with(first, signal.SIGTERM)
        self.assertNotIn(SENTENCE, errors)
        self.assertIsNone(self.marker_pid())

    def today_notices(self):
        driver, session = start_driven_app(self.env, ["--automation", "--show", "today"])
        self.drivers.append((driver, session))
        self.assertTrue(wait_for(lambda: session.execute(
            "return document.querySelector('.today-shell') !== null"), timeout=60))
        return session.execute(NOTICES)

    def test_the_today_view_says_it_once_after_a_kill_and_not_after_a_clean_end(self):
        self.end_with(self.start_app(), signal.SIGKILL)
        self.assertEqual(self.today_notices(), [SENTENCE])
        # The driven app is the running one now; SIGTERM ends it cleanly.
        driven = self.marker_pid()
        self.assertIsNotNone(driven)
        os.kill(driven, signal.SIGTERM)
        self.assertTrue(wait_for(lambda: self.marker_pid() is None, timeout=30))
        self.assertEqual(self.today_notices(), [])


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
