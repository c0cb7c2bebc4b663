"""The desktop app end to end: the real binary under Xvfb on a private session bus, driven through
WebKitWebDriver, xdotool and the status-item protocols.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; ORVANE_E2E_OUTPUT, when
set, is a folder that receives screenshots."""

import json
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    Display,
    Machine,
    close_window,
    screenshot,
    visible_window,
    wait_for,
    window_position,
    window_size,
    xdotool,
)
from webdriver import Driver, WebDriverError  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_E2E_OUTPUT")

TODAY = (1180, 820)
QUICK = (440, 560)

# Calls a bridge command from inside the page and reports how its promise settled.
INVOKE = """
const [command, args, done] = arguments;
window.orvaneBridge.invoke(command, args).then(
  (value) => done({ settled: "resolved", value }),
  (reason) => done({ settled: "rejected", type: typeof reason, reason }),
);
"""


def save_screenshot(env, name):
    if OUTPUT:
        os.makedirs(OUTPUT, exist_ok=True)
        screenshot(env, os.path.join(OUTPUT, name))


def start_driven_app(env, args):
    """WebKitWebDriver, and a session on the app it starts with `args` in `env`."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)  # the driver starts the app with its own environment
    try:
        driver = Driver()
        try:
            return driver, driver.start(BINARY, args)
        except Exception:
            driver.close()
            raise
    finally:
        os.environ.clear()
        os.environ.update(saved)


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.machine = Machine(FIXTURES)
        self.env = self.machine.environment(self.display)
        self.helpers = []

    def tearDown(self):
        for helper in reversed(self.helpers):
            if helper.poll() is None:
                helper.terminate()
                try:
                    helper.wait(10)
                except subprocess.TimeoutExpired:
                    helper.kill()
                    helper.wait()
            for stream in (helper.stdout, helper.stderr):
                if stream:
                    stream.close()
        self.display.close()
        self.machine.close()

    def start(self, *args, **kwargs):
        process = subprocess.Popen(list(args), env=self.env, **kwargs)
        self.helpers.append(process)
        return process

    def start_orvane(self, *args):
        return self.start(BINARY, *args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)

    def state_of(self, process):
        """How the app stands, for failure messages: running, or its status and error output."""
        if process.poll() is None:
            return "the app is still running"
        errors = process.stderr.read() if process.stderr else ""
        return f"the app ended with status {process.returncode}: {errors[-3000:]}"

    def assertEndsWith(self, process, status):
        """The process ends with `status`; its error output is shown when it does not."""
        try:
            ended = process.wait(30)
        except subprocess.TimeoutExpired:
            ended = None
        errors = process.stderr.read() if process.stderr and ended is not None else ""
        self.assertEqual(ended, status, errors[-3000:])

    def wait_for_size(self, window, size):
        return wait_for(lambda: window_size(self.env, window) == size, timeout=30)


class PageInTheWindow(DesktopTest):
    """The page, the bridge and the window, driven as WebKitWebDriver drives a browser."""

    def setUp(self):
        super().setUp()
        self.driver, self.session = start_driven_app(self.env, ["--automation", "--show", "today"])
        self.assertTrue(
            wait_for(lambda: self.session.execute("return document.readyState") == "complete"))

    def tearDown(self):
        self.session.delete()
        self.driver.close()
        super().tearDown()

    def invoke(self, command, args=None):
        return self.session.execute_async(INVOKE, command, {} if args is None else args)

    def test_page_comes_from_the_embedded_scheme_with_the_bridge(self):
        self.assertEqual(self.session.url(), "orvane://app/index.html")
        page = self.session.execute(
            "return [location.protocol, location.host, Object.keys(window.orvaneBridge),"
            " typeof window.orvaneBridge.invoke, typeof window.orvaneBridge.listen]")
        self.assertEqual(page, ["orvane:", "app", ["invoke", "listen"], "function", "function"])
        # Files that are not part of the page are not found.
        missing = self.session.execute_async(
            "const done = arguments[0];"
            "fetch('orvane://app/no-such-file.js').then(r => done(String(r.status)),"
            " e => done('refused'));")
        self.assertEqual(missing, "refused")
        save_screenshot(self.env, "today.png")

    def test_main_thread_and_worker_commands_round_trip(self):
        tray = self.invoke("update_tray_score",
                           {"systemScore": 87, "healthState": "attention",
                            "flowRemainingLabel": "1h"})
        self.assertEqual(tray, {"settled": "resolved", "value": None})
        report = self.invoke("get_today_orvane")
        self.assertEqual(report["settled"], "resolved", report)
        self.assertEqual(report["value"]["platform"], "macOS")
        self.assertIn(report["value"]["healthState"], ("healthy", "attention", "critical"))
        # Two worker calls at once both answer, each with its own report.
        both = self.session.execute_async(
            "const done = arguments[0];"
            "Promise.all([window.orvaneBridge.invoke('get_today_orvane', {}),"
            " window.orvaneBridge.invoke('get_today_orvane')])"
            ".then(r => done(r.map(x => x.platform)), e => done(String(e)));")
        self.assertEqual(both, ["macOS", "macOS"])

    def test_a_failing_command_rejects_with_its_text(self):
        cases = [
            ("update_tray_score",
             {"systemScore": 300, "healthState": "", "flowRemainingLabel": ""},
             'Command update_tray_score needs "systemScore" to be a whole number from 0 to 255.'),
            ("update_tray_score", {"systemScore": 3, "healthState": ""},
             'Command update_tray_score is missing the argument "flowRemainingLabel".'),
            ("open_today_window", [1], "Command open_today_window needs its arguments as a JSON"
                                       " object."),
        ]
        for command, args, text in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.invoke(command, args),
                                 {"settled": "rejected", "type": "string", "reason": text})

    def test_markup_and_script_in_answers_stay_text(self):
        hostile = ("<img src=x onerror=\"window.__ran=1\"></script><script>window.__ran=2"
                   "</script>\\\"'`${window.__ran=3}\u2028")
        answer = self.invoke(hostile)
        self.assertEqual(answer, {"settled": "rejected", "type": "string",
                                  "reason": f'Orvane has no command named "{hostile}".'})
        time.sleep(0.3)
        self.assertEqual(
            self.session.execute("return [typeof window.__ran, document.images.length]"),
            ["undefined", 0])

    def test_navigation_away_from_the_page_is_refused(self):
        for address in ("http://127.0.0.1:9/", "file:///etc/hostname",
                        "data:text/html,<p>elsewhere</p>", "about:blank"):
            with self.subTest(address=address):
                self.session.execute("location.href = arguments[0];", address)
                time.sleep(0.5)
                self.assertEqual(self.session.execute("return location.href"),
                                 "orvane://app/index.html")
        self.assertIsNone(self.session.execute("return window.open('https://example.com/')"))
        # The page still answers after the refusals.
        self.assertEqual(self.invoke("open_today_window"), {"settled": "resolved", "value": None})

    def test_the_window_takes_the_size_of_each_view(self):
        def rect():
            r = self.session.window_rect()
            return r["width"], r["height"]

        self.assertTrue(wait_for(lambda: rect() == TODAY, timeout=30), rect())
        self.invoke("open_quick_checkin")
        self.assertTrue(wait_for(lambda: rect() == QUICK, timeout=30), rect())
        save_screenshot(self.env, "quick.png")
        self.invoke("open_today_window")
        self.assertTrue(wait_for(lambda: rect() == TODAY, timeout=30), rect())
        self.assertEqual(self.session.execute("return [innerWidth, innerHeight]"), list(TODAY))

    def test_local_storage_outlives_the_app(self):
        self.session.execute("localStorage.setItem('orvane-care-state-v1', '{\"kept\":1}');")
        self.session.delete()
        self.driver.close()
        time.sleep(1.0)  # let the first app end and write its storage
        self.driver, self.session = start_driven_app(self.env, ["--automation"])
        self.assertTrue(
            wait_for(lambda: self.session.execute("return document.readyState") == "complete"))
        self.assertEqual(
            self.session.execute("return localStorage.getItem('orvane-care-state-v1')"),
            '{"kept":1}')


class TrayIcon(DesktopTest):
    """An XEmbed tray (trayer): a left click shows the Quick check-in, the menu quits."""

    def start_tray(self):
        # At the bottom right, where the window (placed at the top left without a window
        # manager) never covers it.
        self.start("trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                   "--heighttype", "pixel", "--height", "32", "--SetDockType", "false",
                   "--expand", "false", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tray = wait_for(lambda: xdotool(self.env, "search", "--onlyvisible", "--class", "trayer"))
        self.assertTrue(tray, "trayer did not start")
        return tray.split()[0]

    def test_left_click_shows_quick_checkin_and_the_menu_quits(self):
        tray = self.start_tray()
        orvane = self.start_orvane()
        # The icon sits in the tray; the window stays hidden until asked for.
        self.assertTrue(wait_for(lambda: window_size(self.env, tray) and
                                 window_size(self.env, tray)[0] >= 16))
        time.sleep(1.0)
        self.assertIsNone(visible_window(self.env, "Orvane"))
        x, y = window_position(self.env, tray)
        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "1")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "a left click did not show the window; " + self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        save_screenshot(self.env, "tray-click.png")

        # Right click: the menu; its last item is "Quit Orvane".
        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "3")
        time.sleep(0.8)
        save_screenshot(self.env, "tray-menu.png")
        xdotool(self.env, "key", "Up", "Return")
        self.assertEndsWith(orvane, 0)

    def test_closing_the_window_ends_the_app(self):
        self.start_tray()
        orvane = self.start_orvane("--show", "quick")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        close_window(self.display, window)
        self.assertEndsWith(orvane, 0)


class NoTrayHost(DesktopTest):
    def test_without_any_tray_the_first_start_shows_the_quick_checkin(self):
        orvane = self.start_orvane()
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "the app started invisible; " + self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))

    def test_a_second_start_shows_the_running_app_and_ends(self):
        first = self.start_orvane()
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, self.state_of(first))
        second = self.start_orvane("--show", "today")
        self.assertEndsWith(second, 0)
        self.assertTrue(self.wait_for_size(window, TODAY), window_size(self.env, window))
        found = xdotool(self.env, "search", "--onlyvisible", "--name", "^Orvane$")
        self.assertEqual(found.split(), [window])
        self.assertIsNone(first.poll())


class StatusNotifierItem(DesktopTest):
    """A StatusNotifierWatcher on the private session bus: the item's label follows the score."""

    def item_property(self, bus_name, path, name):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        value = bus.call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                              GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return value.unpack()[0]

    def test_label_and_title_follow_update_tray_score(self):
        watcher = self.start(sys.executable, os.path.join(os.path.dirname(__file__),
                                                          "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual(watcher.stdout.readline().strip(), "READY")
        driver, session = start_driven_app(self.env, ["--automation"])
        try:
            registered = watcher.stdout.readline().split()
            self.assertEqual(registered[0], "REGISTERED")
            bus_name, path = registered[1], registered[2]
            self.assertEqual(self.item_property(bus_name, path, "XAyatanaLabel"), "...")
            self.assertEqual(self.item_property(bus_name, path, "Title"), "Orvane is starting")
            self.assertEqual(self.item_property(bus_name, path, "Id"), "orvane")
            answer = session.execute_async(
                INVOKE, "update_tray_score",
                {"systemScore": 87, "healthState": "critical", "flowRemainingLabel": ""})
            self.assertEqual(answer, {"settled": "resolved", "value": None})
            self.assertTrue(wait_for(
                lambda: self.item_property(bus_name, path, "XAyatanaLabel") == "87", timeout=30))
            self.assertEqual(self.item_property(bus_name, path, "Title"),
                             "Orvane needs immediate attention: 87. Open for current measurements.")
            # A host is present, so the window stays hidden at start.
            self.assertIsNone(visible_window(self.env, "Orvane"))
        finally:
            session.delete()
            driver.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
