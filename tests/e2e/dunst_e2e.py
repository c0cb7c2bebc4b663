"""Notifications a person sees: the real binary with dunst (Debian's notification daemon, from a
fixed dunstrc) under openbox, so that focus is real, on a private session bus. Each kind appears
once and its click (dunstctl action) opens Today; none while the window has the focus. Read back
with dunstctl count and dunstctl history.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set. Exits 77 (skipped)
without dunst or openbox."""

import datetime
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import read_line, visible_window, wait_for, window_size  # noqa: E402
from notifications_e2e import StrainedMachine  # noqa: E402
from shell_e2e import INVOKE, TODAY, DesktopTest, start_driven_app  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DUNSTRC = os.path.join(HERE, "fixtures", "dunstrc")


def dunstctl(env, *args):
    done = subprocess.run(["dunstctl", *args], env=env, capture_output=True, text=True,
                          timeout=30)
    return done.stdout.strip() if done.returncode == 0 else None


class WithDunst(DesktopTest):
    machine_kind = None

    def setUp(self):
        for tool in ("dunst", "dunstctl", "openbox"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed")
        super().setUp()
        if self.machine_kind is not None:
            self.machine.close()
            self.machine = self.machine_kind()
            self.env = self.machine.environment(self.display)
        self.driver = self.session = None
        self.start("openbox", "--sm-disable", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.start("dunst", "-config", DUNSTRC, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: dunstctl(self.env, "is-paused") == "false", timeout=30),
                        "dunst did not start")
        watcher = self.start(sys.executable, os.path.join(HERE, "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual((read_line(watcher.stdout) or "").strip(), "READY")

    def tearDown(self):
        if self.session:
            self.session.delete()
        if self.driver:
            self.driver.close()
        super().tearDown()

    def count(self):
        """Every notification dunst holds: on screen, in its history and waiting."""
        counts = [dunstctl(self.env, "count", kind) for kind in ("displayed", "history", "waiting")]
        return sum(int(count) for count in counts if count and count.isdigit())

    def shown(self):
        """The summaries in dunst's history, newest first."""
        history = json.loads(dunstctl(self.env, "history") or '{"data": [[]]}')
        return [entry["summary"]["data"] for entry in history["data"][0]]

    def start_app(self, *args):
        self.driver, self.session = start_driven_app(self.env, ["--automation", *args])
        self.assertTrue(
            wait_for(lambda: self.session.execute("return document.readyState") == "complete"))

    def invoke(self, command, args=None):
        answer = self.session.execute_async(INVOKE, command, {} if args is None else args)
        self.assertEqual(answer["settled"], "resolved", answer)
        return answer["value"]

    def reports(self, count):
        """`count` more reports, each considered for a notice before get_history sees its row."""
        before = len(self.invoke("get_history", {"hours": 1}))
        for _ in range(count):
            self.invoke("get_today_orvane")
        self.assertTrue(wait_for(
            lambda: len(self.invoke("get_history", {"hours": 1})) >= before + count, timeout=60))

    def click_opens_today(self):
        self.assertIsNone(visible_window(self.env, "Orvane"))
        self.assertEqual(dunstctl(self.env, "action", "0"), "")
        window = wait_for(lambda: visible_window(self.env, "Orvane"), timeout=30)
        self.assertIsNotNone(window, "the click opened no window")
        self.assertTrue(wait_for(lambda: window_size(self.env, window) == TODAY, timeout=30),
                        window_size(self.env, window))

    def check_once_and_click(self, summary):
        self.assertTrue(wait_for(lambda: self.count() >= 1, timeout=60), "dunst showed nothing")
        # More reports in the same hour add nothing.
        self.reports(2)
        self.assertEqual(self.count(), 1)
        self.click_opens_today()
        # dunst keeps what it showed in its history once it is closed: the one notice, this kind.
        self.assertEqual(dunstctl(self.env, "close-all"), "")
        self.assertTrue(wait_for(lambda: self.shown() == [summary], timeout=30), self.shown())


class Critical(WithDunst):
    machine_kind = StrainedMachine

    def test_two_critical_reports_show_once_and_the_click_opens_today(self):
        self.start_app()
        self.reports(2)
        self.check_once_and_click("Care is needed soon.")

    def test_none_while_the_window_has_the_focus(self):
        self.start_app("--show", "today")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, timeout=30)
        self.reports(3)
        self.assertEqual(self.count(), 0, self.shown())


class LowSpace(WithDunst):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("a small tmpfs for the data folder needs root")
        self.data = os.path.join(self.machine.root, "small")
        os.makedirs(self.data)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", self.data], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", self.data])
        # Nearly full, as a disk left with a few percent.
        with open(os.path.join(self.data, "filler"), "wb") as filler:
            filler.write(b"\0" * (3800 * 1024))
        self.env["XDG_DATA_HOME"] = self.data

    def test_a_nearly_full_data_volume_shows_once_and_the_click_opens_today(self):
        self.start_app()
        self.check_once_and_click("Storage is almost full.")


def working_day_zone():
    """A POSIX time zone, at most a day from UTC, in which it is now a weekday between 10:00 and
    16:00 (the app reads its clock through localtime); None when no such zone exists now."""
    now = datetime.datetime.now(datetime.timezone.utc)
    for hours in sorted(range(-24, 25), key=abs):
        local = now + datetime.timedelta(hours=hours)
        if local.weekday() < 5 and 10 <= local.hour < 16:
            # POSIX zones count west of Greenwich as positive.
            return f"ORV{-hours:+d}"
    return None


class LowFocus(WithDunst):
    machine_kind = StrainedMachine

    def setUp(self):
        super().setUp()
        zone = working_day_zone()
        if zone is None:
            self.skipTest("no time zone within a day of UTC is in working hours now")
        self.env["TZ"] = zone
        # Only the focus notice, so the strained machine's other notices stay out of the count.
        folder = os.path.join(self.machine.home, ".config/orvane")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.json"), "w") as settings:
            settings.write('{"notifyCritical":false,"notifyLowSpace":false}')

    def test_low_focus_time_in_working_hours_shows_once_and_the_click_opens_today(self):
        self.start_app()
        report = self.invoke("get_today_orvane")
        self.assertLess(report["flowRemainingMinutes"], 30, "the fixture machine leaves enough focus")
        self.check_once_and_click("Focus time is running short.")


if __name__ == "__main__":
    unittest.main(verbosity=2)
