"""The window in a process of its own: the tray process never maps the web engine, a hidden window's
process ends after the linger time and the next window comes back as the user left it, one that
hangs is ended after a deadline, and a window process that crashes leaves the tray process
running.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; a StatusNotifierWatcher
(sni_watcher.py) is the tray host, so closing the window hides it."""

import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    Display,
    Machine,
    read_line,
    stop_helpers,
    visible_window,
    wait_for,
    window_position,
    window_size,
    xdotool,
)

from gi.repository import Gio, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
WEB_ENGINE = ("libwebkit2gtk", "libjavascriptcoregtk")


def children(pid):
    """The ids of the running (not zombie) children of `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def window_process(pid):
    """The window process the tray process `pid` started, or None."""
    for child in children(pid):
        try:
            with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                program = cmdline.read().split(b"\0")[0]
        except OSError:
            continue
        if program.endswith(b"orvane-window"):
            return child
    return None


def difference(one, other):
    """The share of pixels that differ between two pictures of the same size (1 when the sizes
    differ or a picture is missing)."""
    if not one or not other or len(one) != len(other):
        return 1.0
    pixels = len(one) // 3
    same = sum(1 for i in range(0, len(one), 3) if one[i:i + 3] == other[i:i + 3])
    return 1.0 - same / pixels


def maps_web_engine(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return any(name in line for line in maps for name in WEB_ENGINE)


class WindowProcess(unittest.TestCase):
    def setUp(self):
        self.display = Display("1280x640x24")
        self.machine = Machine(FIXTURES)
        self.env = dict(self.machine.environment(self.display), ORVANE_WINDOW_LINGER_SECONDS="2")
        self.helpers = []
        watcher = self.start(sys.executable, os.path.join(HERE, "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual(watcher.stdout.readline().strip(), "READY")
        self.watcher = watcher

    def tearDown(self):
        stop_helpers(self.helpers)
        self.display.close()
        self.machine.close()

    def start(self, *args, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(list(args), **kwargs)
        self.helpers.append(process)
        return process

    def start_orvane(self, *args):
        return self.start(BINARY, *args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)

    def ask_for_today(self):
        """A second start hands its request to the running app and ends."""
        second = self.start_orvane("--show", "today")
        self.assertEqual(second.wait(60), 0)

    def shown_window(self, orvane):
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "no window was shown; app running: %s" % (orvane.poll() is None))
        return window

    def top_strip(self, window):
        """The pixels the window shows, as RGB bytes; None while it is not shown."""
        shape = window and window_size(self.env, window)
        if not shape:
            return None
        x, y = window_position(self.env, window)
        width, height = shape
        done = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                               "-depth", "8", "rgb:-"], env=self.env, capture_output=True,
                              timeout=30)
        return done.stdout or None

    def settled_strip(self, window):
        """The top strip once it stops changing (the page draws its report, then its history)."""
        last = [None]

        def steady():
            now = self.top_strip(window)
            same = now == last[0]
            last[0] = now
            return same and now

        strip = wait_for(steady, timeout=60, interval=1.0)
        self.assertTrue(strip, "the window never stopped changing")
        return strip

    def test_tray_process_never_maps_the_web_engine(self):
        orvane = self.start_orvane()
        # The status item registered: the tray process is up, hidden, with no window process.
        registered = read_line(self.watcher.stdout)
        self.assertTrue(registered and registered.startswith("REGISTERED"), registered)
        self.assertIsNone(orvane.poll())
        self.assertIsNone(window_process(orvane.pid))
        self.assertFalse(maps_web_engine(orvane.pid))
        # Asked for a window: the child maps the engine, the tray process still does not.
        self.ask_for_today()
        self.shown_window(orvane)
        child = window_process(orvane.pid)
        self.assertTrue(child)
        self.assertTrue(maps_web_engine(child))
        self.assertFalse(maps_web_engine(orvane.pid))

    def label(self, item):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        value = bus.call_sync(item[0], item[1], "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "XAyatanaLabel")),
                              GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return value.unpack()[0]

    def test_hidden_window_ends_and_comes_back_as_left(self):
        orvane = self.start_orvane("--show", "today")
        registered = (read_line(self.watcher.stdout) or "").split()
        self.assertEqual(registered[:1], ["REGISTERED"])
        window = self.shown_window(orvane)
        first = window_process(orvane.pid)
        # The page sends the score to the status item right after it drew its first report.
        self.assertTrue(wait_for(lambda: self.label(registered[1:3]) != "...", timeout=120),
                        "the page never drew a report")
        top = self.settled_strip(window)
        # Scrolled down with the wheel, over the page.
        x, y = window_position(self.env, window)
        xdotool(self.env, "mousemove", str(x + 300), str(y + 400))
        xdotool(self.env, "click", "--repeat", "4", "5")
        scrolled = self.settled_strip(window)
        moved = difference(scrolled, top)
        self.assertGreater(moved, 0.2, "the wheel did not scroll the page")

        # Ctrl+W hides it; after the linger time its process ends, the tray process stays.
        xdotool(self.env, "windowfocus", "--sync", window)
        # Typed to the focused window: `key --window` can leave the keys held in the X server, and
        # their repeat would close the next window as it appears.
        xdotool(self.env, "key", "ctrl+w")
        self.assertTrue(wait_for(lambda: visible_window(self.env, "Orvane") is None, timeout=30))
        self.assertTrue(wait_for(lambda: window_process(orvane.pid) is None, timeout=30),
                        "the hidden window's process did not end")
        self.assertIsNone(orvane.poll())

        # The next ask starts a new window process, which shows the view where it was left.
        self.ask_for_today()
        window = self.shown_window(orvane)
        second = window_process(orvane.pid)
        self.assertTrue(second)
        self.assertNotEqual(second, first)
        # Its texts and chart may have changed with the fresh report; its place has not: it looks
        # far more like the page as it was left than like the page at the top.
        def as_left():
            now = self.top_strip(visible_window(self.env, "Orvane"))
            return difference(now, scrolled) < min(difference(now, top), moved) / 3

        self.assertTrue(wait_for(as_left, timeout=60, interval=1.0),
                        "the new window does not show the page where it was left; app: " +
                        ("running" if orvane.poll() is None else orvane.stderr.read()[-2000:]))

    def test_a_hung_window_process_is_ended_after_the_deadline(self):
        orvane = self.start_orvane("--show", "quick")
        # With its status item registered, closing the window hides it instead of quitting.
        registered = read_line(self.watcher.stdout) or ""
        self.assertTrue(registered.startswith("REGISTERED"), registered)
        window = self.shown_window(orvane)
        child = window_process(orvane.pid)
        xdotool(self.env, "windowfocus", "--sync", window)
        xdotool(self.env, "key", "ctrl+w")
        self.assertTrue(wait_for(lambda: visible_window(self.env, "Orvane") is None, timeout=30))
        # Stopped, it never reads the end order; the tray process kills it after its deadline.
        os.kill(child, signal.SIGSTOP)
        self.assertTrue(wait_for(lambda: child not in children(orvane.pid), timeout=60),
                        "the hung window process was kept")
        self.assertIsNone(orvane.poll())
        self.ask_for_today()
        self.shown_window(orvane)
        self.assertNotIn(window_process(orvane.pid), (None, child))

    def test_crashed_window_leaves_the_tray_process_running(self):
        orvane = self.start_orvane("--show", "quick")
        self.shown_window(orvane)
        child = window_process(orvane.pid)
        self.assertTrue(child)
        os.kill(child, signal.SIGKILL)
        # Reaped by the tray process, which stays; the next ask opens a new window.
        self.assertTrue(wait_for(lambda: window_process(orvane.pid) is None and
                                 child not in children(orvane.pid), timeout=30))
        self.assertIsNone(orvane.poll())
        self.ask_for_today()
        self.shown_window(orvane)
        self.assertNotIn(window_process(orvane.pid), (None, child))
        self.assertIsNone(orvane.poll())


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
