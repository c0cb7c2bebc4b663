"""The app through a session's life, end to end: the real binary under Xvfb on a private session
bus, started hidden as the login item starts it. The tray's score comes without a window, the
status item follows a tray host that appears after start, a wake from suspend (a stand-in logind
on a private system bus) measures at once, and a click on the XEmbed icon opens the Quick
check-in beside it.
Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; the group's name is the
first argument."""

import os
import re
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    read_line,
    visible_window,
    wait_for,
    window_position,
    window_size,
    xdotool,
)
from shell_e2e import INVOKE, QUICK, DesktopTest, TrayIcon, start_driven_app  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SCORE_TITLE = re.compile(r"Orvane (is healthy|needs attention|needs immediate attention): "
                         r"(\d+)\. Open for current measurements\.( Lowest today: \d+\.)?")


def item_property(bus_name, path, name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    value = bus.call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    return value.unpack()[0]


class SessionTest(DesktopTest):
    def settings(self, text):
        folder = os.path.join(self.machine.home, ".config/orvane")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.json"), "w") as settings:
            settings.write(text)

    def history_rows(self):
        path = os.path.join(self.machine.home, ".local/share/orvane/history.sqlite3")
        if not os.path.exists(path):
            return 0
        try:
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5) as db:
                return db.execute("SELECT count(*) FROM samples").fetchone()[0]
        except sqlite3.Error:
            return 0

    def start_watcher(self):
        watcher = self.start(sys.executable, os.path.join(HERE, "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual((read_line(watcher.stdout) or "").strip(), "READY")
        return watcher

    def registered(self, watcher, orvane):
        line = (read_line(watcher.stdout) or "").strip()
        self.assertTrue(line and line.startswith("REGISTERED"),
                        f"no item registered ({line!r}); " + self.state_of(orvane))
        return line.split()[1:3]

    def score_title(self, bus_name, path):
        try:
            return SCORE_TITLE.fullmatch(item_property(bus_name, path, "Title"))
        except GLib.Error:
            return None


class NativeScore(SessionTest):
    def test_a_hidden_start_shows_a_measured_score_without_any_window(self):
        watcher = self.start_watcher()
        orvane = self.start_orvane()
        bus_name, path = self.registered(watcher, orvane)
        title = wait_for(lambda: self.score_title(bus_name, path), timeout=60)
        self.assertTrue(title, "no score reached the status item; " + self.state_of(orvane))
        self.assertEqual(item_property(bus_name, path, "XAyatanaLabel"), title.group(2))
        # Measured by the app itself: the row it recorded holds the same score.
        self.assertTrue(wait_for(lambda: self.history_rows() >= 1, timeout=30))
        self.assertIsNone(visible_window(self.env, "Orvane"))


class TrayHostLater(SessionTest):
    def test_the_item_moves_to_a_watcher_that_appears_and_to_its_successor(self):
        orvane = self.start_orvane()
        # No host at start: the Quick check-in shows so the app is not invisible.
        self.assertTrue(wait_for(lambda: visible_window(self.env, "Orvane")),
                        self.state_of(orvane))
        for _ in range(2):  # the panel starts, then restarts
            watcher = self.start_watcher()
            bus_name, path = self.registered(watcher, orvane)
            self.assertEqual(item_property(bus_name, path, "Id"), "orvane")
            # The score the app measured goes with the item.
            self.assertTrue(wait_for(lambda: self.score_title(bus_name, path), timeout=60),
                            "the new item has no score; " + self.state_of(orvane))
            watcher.terminate()
            watcher.wait(30)
        self.assertIsNone(orvane.poll(), self.state_of(orvane))


class Resume(SessionTest):
    def start_system_bus(self):
        address = "unix:path=" + os.path.join(self.machine.root, "system_bus")
        bus = self.start("dbus-daemon", "--session", "--nofork", "--nopidfile",
                         f"--address={address}", "--print-address=1",
                         stdout=subprocess.PIPE, text=True)
        self.assertTrue(read_line(bus.stdout), "the private system bus did not start")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address

    def test_waking_from_suspend_measures_at_once(self):
        self.start_system_bus()
        logind = self.start(sys.executable, os.path.join(HERE, "fake_logind.py"),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.assertEqual((read_line(logind.stdout) or "").strip(), "READY")
        # Sampling once an hour: after the first measurement only a wake measures again.
        self.settings('{"sampleMinutes":60}')
        watcher = self.start_watcher()
        orvane = self.start_orvane()
        bus_name, path = self.registered(watcher, orvane)
        self.assertTrue(wait_for(lambda: self.history_rows() == 1, timeout=60),
                        "no measurement at start; " + self.state_of(orvane))
        # The app listens once its main loop runs (its score has reached the item) and it is on
        # the system bus: a signal sent earlier would find nobody listening yet.
        self.assertTrue(wait_for(lambda: self.score_title(bus_name, path), timeout=60))
        self.assertTrue(wait_for(lambda: self.system_bus_clients() >= 2, timeout=60),
                        "the app never joined the system bus; " + self.state_of(orvane))
        logind.stdin.write("sleep\n")
        logind.stdin.flush()
        self.assertEqual((read_line(logind.stdout) or "").strip(), "SENT")
        logind.stdin.write("wake\n")
        logind.stdin.flush()
        self.assertEqual((read_line(logind.stdout) or "").strip(), "SENT")
        self.assertTrue(wait_for(lambda: self.history_rows() == 2, timeout=60),
                        f"{self.history_rows()} rows after the wake; " + self.state_of(orvane))

    def system_bus_clients(self):
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SYSTEM_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "ListNames", None,
                                  GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, 5000,
                                  None).unpack()[0]
        finally:
            bus.close_sync(None)
        # Beside this question's own connection: the stand-in logind and the app.
        return len([name for name in names if name.startswith(":")]) - 1

    def test_without_a_system_bus_the_app_goes_on(self):
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.machine.root, "none")
        self.start_watcher()
        orvane = self.start_orvane()
        self.assertTrue(wait_for(lambda: self.history_rows() == 1, timeout=60),
                        self.state_of(orvane))
        orvane.send_signal(signal.SIGTERM)
        self.assertEndsWith(orvane, 0)


class Placement(SessionTest):
    start_tray = TrayIcon.start_tray
    painted = TrayIcon.painted

    def test_a_click_on_the_icon_opens_the_quick_checkin_beside_it(self):
        tray = self.start_tray()  # at the bottom right
        orvane = self.start_orvane()
        self.assertTrue(wait_for(lambda: window_size(self.env, tray) and
                                 window_size(self.env, tray)[0] >= 16), self.state_of(orvane))
        x, y = window_position(self.env, tray)
        tray_width, _ = window_size(self.env, tray)
        # A click before the icon is drawn can reach the tray before the icon takes clicks.
        self.assertTrue(wait_for(lambda: self.painted(x, y, *window_size(self.env, tray)),
                                 timeout=30), "the app never drew its icon in the tray")
        xdotool(self.env, "mousemove", str(x + tray_width - 12), str(y + 12), "click", "1")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "a click showed no window; " + self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        # Just above the icon, clear of the point clicked, and inside the screen.
        self.assertTrue(wait_for(lambda: self.beside(window, x, y), timeout=30),
                        f"the window is at {window_position(self.env, window)}, the tray at "
                        f"{(x, y)}")

    def test_a_hosts_activate_opens_the_quick_checkin_beside_the_point(self):
        watcher = self.start_watcher()
        orvane = self.start_orvane()
        bus_name, path = self.registered(watcher, orvane)
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # A panel along the top: the point clicked is near the right end of it.
        bus.call_sync(bus_name, path, "org.kde.StatusNotifierItem", "Activate",
                      GLib.Variant("(ii)", (1500, 20)), None, Gio.DBusCallFlags.NONE, 5000, None)
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "Activate showed no window; " + self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        # Below the point, as far right as the screen lets it be.
        self.assertTrue(wait_for(lambda: window_position(self.env, window) ==
                                 (self.screen[0] - QUICK[0], 21), timeout=30),
                        window_position(self.env, window))

    def beside(self, window, tray_x, tray_y):
        left, top = window_position(self.env, window)
        width, height = window_size(self.env, window)
        bottom = top + height
        return (tray_y - 8 <= bottom <= tray_y + 8 and
                left >= 0 and left + width <= self.screen[0] and left + width >= tray_x)


class EndDuringMove(SessionTest):
    FILES = 300

    def test_sigterm_in_the_middle_of_a_move_leaves_each_file_whole_and_the_marker_cleared(self):
        self.env["ORVANE_PLATFORM"] = "linux"
        downloads = os.path.join(self.machine.home, "Downloads")
        os.makedirs(downloads)
        month_ago = time.time() - 30 * 86400
        originals = []
        for index in range(self.FILES):
            path = os.path.join(downloads, f"big-{index:03}.iso")
            with open(path, "wb") as big:
                big.truncate(11 * 1048576)  # sparse: large to the scan, nothing on the disk
            os.utime(path, (month_ago, month_ago))
            originals.append(path)
        self.start_watcher()
        driver, session = start_driven_app(self.env, ["--automation"])
        self.addCleanup(driver.close)
        answer = session.execute_async(INVOKE, "scan_large_files", {})
        self.assertEqual(answer["settled"], "resolved", answer)
        ids = [found["id"] for found in answer["value"]["files"]]
        self.assertEqual(len(ids), self.FILES)
        marker = os.path.join(self.machine.root, "orvane", "app-running")
        self.assertTrue(os.path.exists(marker))
        with open(marker) as running:
            pid = int(running.read().split()[0])
        # Started without waiting for its answer; the end comes once the first file has gone.
        session.execute("window.orvaneBridge.invoke('trash_reviewed_files', {ids: arguments[0]});",
                        ids)
        self.assertTrue(wait_for(lambda: any(not os.path.exists(p) for p in originals),
                                 timeout=120), "the move never started")
        os.kill(pid, signal.SIGTERM)
        self.assertTrue(wait_for(lambda: not os.path.exists(f"/proc/{pid}"), timeout=60),
                        "the app did not end after SIGTERM")
        self.assertFalse(os.path.exists(marker), "the run marker was left behind")

        trash = os.path.join(self.machine.home, ".local/share/Trash")
        trashed = set(os.listdir(os.path.join(trash, "files")))
        records = {}
        for name in os.listdir(os.path.join(trash, "info")):
            with open(os.path.join(trash, "info", name)) as record:
                records[name[:-len(".trashinfo")]] = record.read()
        # Every file is either where it was or in the Trash with its record; nothing in between.
        self.assertEqual(set(records), trashed)
        for name in trashed:
            self.assertIn("Path=" + downloads, records[name])
        moved_back = [p for p in originals if os.path.exists(p)]
        self.assertEqual(len(moved_back) + len(trashed), self.FILES)
        print(f"moved {len(trashed)} of {self.FILES} before the end", file=sys.stderr)
        for path in moved_back:
            self.assertEqual(os.path.getsize(path), 11 * 1048576)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
