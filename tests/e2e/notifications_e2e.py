"""Notifications end to end: the real binary under Xvfb on a private session bus, measuring a
strained fixture machine whose reports are critical, with a recording notification service.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set."""

import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Machine, visible_window, wait_for, window_size, xdotool  # noqa: E402
from shell_e2e import INVOKE, TODAY, DesktopTest, start_driven_app  # noqa: E402

FIXTURES = os.environ["ORVANE_FIXTURES"]
STRAINED = os.path.join(os.path.dirname(FIXTURES), "strained_mac")
CRITICAL_REPORTS = 4

# Calls a bridge command from inside the page and settles as "late" when no answer has come
# within the given milliseconds.
IN_TIME = """
const [command, args, limit, done] = arguments;
const late = setTimeout(() => done({ settled: "late" }), limit);
window.orvaneBridge.invoke(command, args).then(
  (value) => { clearTimeout(late); done({ settled: "resolved", value }); },
  (reason) => { clearTimeout(late); done({ settled: "rejected", reason }); },
);
"""


class StrainedMachine(Machine):
    """The fixture machine with every tool answering from the strained recordings (its reports are
    critical), except total memory."""

    def __init__(self):
        super().__init__(FIXTURES)
        for name in ("top", "vm_stat", "df", "iostat", "ps"):
            self.write_tool(name, f"/bin/cat '{STRAINED}/{name}.txt'\n")
        self.write_tool("sysctl", f"if [ \"$1\" = -n ]; then /bin/cat '{FIXTURES}/sysctl_memsize.txt'; "
                                  f"else /bin/cat '{STRAINED}/sysctl_swapusage.txt'; fi\n")
        # Its focus time is short too, so whether a focus notice comes depends on the clock (working
        # hours): only a test that sets the clock asks for them.
        folder = os.path.join(self.home, ".config/orvane")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.json"), "w") as settings:
            settings.write('{"notifyFocus":false}')

    def environment(self, display):
        # Recorded on a Mac: its process list is read as the macos layout reads one (the linux
        # layout asks ps for command lines the recordings do not hold).
        return dict(super().environment(display), ORVANE_PLATFORM="macos")

    def write_tool(self, name, body):
        path = os.path.join(self.tools, name)
        with open(path, "w") as script:
            script.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)


class Notifications(DesktopTest):
    def setUp(self):
        super().setUp()
        self.machine.close()
        self.machine = StrainedMachine()
        self.env = self.machine.environment(self.display)
        self.record = os.path.join(self.machine.root, "notifications.jsonl")
        self.driver = self.session = None

    def tearDown(self):
        if self.session:
            self.session.delete()
        if self.driver:
            self.driver.close()
        super().tearDown()

    def start_service(self, *options):
        service = self.start(sys.executable, os.path.join(os.path.dirname(__file__),
                                                          "notification_service.py"), self.record,
                             *options, stdout=subprocess.PIPE, text=True)
        self.assertEqual(service.stdout.readline().strip(), "READY")

    def start_status_host(self):
        """A status-item host, so the app starts with its window hidden (not focused)."""
        watcher = self.start(sys.executable, os.path.join(os.path.dirname(__file__),
                                                          "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual(watcher.stdout.readline().strip(), "READY")

    def start_app(self, *args):
        self.driver, self.session = start_driven_app(self.env, ["--automation", *args])
        self.assertTrue(
            wait_for(lambda: self.session.execute("return document.readyState") == "complete"))

    def invoke(self, command, args=None):
        answer = self.session.execute_async(INVOKE, command, {} if args is None else args)
        self.assertEqual(answer["settled"], "resolved", answer)
        return answer["value"]

    def measure_critical_reports(self):
        for _ in range(CRITICAL_REPORTS):
            self.assertEqual(self.invoke("get_today_orvane")["healthState"], "critical")
        # Each report is recorded, and considered for a notice, before get_history can read its
        # row; get_history's answer then reaches the page after the notices were delivered.
        self.assertTrue(wait_for(
            lambda: len(self.invoke("get_history", {"hours": 1})) >= CRITICAL_REPORTS, timeout=60))

    def notifications(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as record:
            return [json.loads(line) for line in record if line.strip()]

    def test_critical_reports_give_exactly_one_notification_and_a_click_opens_today(self):
        self.start_service()
        self.start_status_host()
        self.start_app()
        self.assertIsNone(visible_window(self.env, "Orvane"))
        self.measure_critical_reports()
        shown = self.notifications()
        self.assertEqual(len(shown), 1, shown)
        self.assertEqual(shown[0]["app"], "Orvane")
        self.assertEqual(shown[0]["summary"], "Care is needed soon.")
        self.assertEqual(shown[0]["actions"], ["default", "Open Today"])
        self.assertEqual(shown[0]["urgency"], 2)

        bus = subprocess.run(["gdbus", "call", "--session", "--dest",
                              "org.freedesktop.Notifications", "--object-path",
                              "/org/freedesktop/Notifications", "--method",
                              "org.orvane.test.Recorder.Click", str(shown[0]["id"])],
                             env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(bus.returncode, 0, bus.stderr)
        window = wait_for(lambda: visible_window(self.env, "Orvane"), timeout=30)
        self.assertIsNotNone(window)
        self.assertTrue(wait_for(lambda: window_size(self.env, window) == TODAY, timeout=30))

    def call_service(self, method, *args):
        bus = subprocess.run(["gdbus", "call", "--session", "--dest",
                              "org.freedesktop.Notifications", "--object-path",
                              "/org/freedesktop/Notifications", "--method",
                              f"org.orvane.test.Recorder.{method}", *map(str, args)],
                             env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(bus.returncode, 0, bus.stderr)

    def test_a_service_slow_to_answer_leaves_the_window_free_and_a_click_still_opens_today(self):
        self.start_service("--hold")
        self.start_status_host()
        self.start_app()
        for _ in range(CRITICAL_REPORTS):
            self.assertEqual(self.invoke("get_today_orvane")["healthState"], "critical")
        self.assertTrue(wait_for(lambda: len(self.notifications()) == 1, timeout=60),
                        self.notifications())
        # The service holds its answer. A command of the main loop still answers: within a few
        # seconds, where waiting for the service would take the bus's 25-second limit.
        answer = self.session.execute_async(IN_TIME, "get_work_progress", {}, 10_000)
        self.assertEqual(answer["settled"], "resolved", answer)
        self.assertEqual(answer["value"], {"scan": None, "check": None})

        self.call_service("Release")
        shown = self.notifications()
        self.assertEqual(len(shown), 1, shown)
        # The answer carried the notification's id; the app knows the click is for it. Clicks go
        # until the released answer has been read, since the test cannot see when that happens.
        window = wait_for(lambda: (self.call_service("Click", shown[0]["id"]),
                                   visible_window(self.env, "Orvane"))[1], timeout=30, interval=1)
        self.assertIsNotNone(window)
        self.assertTrue(wait_for(lambda: window_size(self.env, window) == TODAY, timeout=30))

    def test_a_focused_window_holds_the_notification_back(self):
        self.start_service()
        self.start_app("--show", "today")
        window = wait_for(lambda: visible_window(self.env, "Orvane"), timeout=30)
        self.assertIsNotNone(window)
        xdotool(self.env, "windowfocus", "--sync", window)
        self.assertTrue(wait_for(lambda: self.session.execute("return document.hasFocus()"),
                                 timeout=30))
        self.measure_critical_reports()
        self.assertEqual(self.notifications(), [])

    def test_without_a_notification_service_the_app_goes_on(self):
        self.start_status_host()
        self.start_app()
        self.measure_critical_reports()
        self.assertEqual(self.invoke("get_today_orvane")["healthState"], "critical")
        self.assertEqual(self.notifications(), [])


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
