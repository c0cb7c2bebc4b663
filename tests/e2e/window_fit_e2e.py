"""The window fits the screen with a real window manager: under openbox, with a panel that reserves
the bottom of the screen, the whole frame (title bar and borders included) lies inside the work
area at every show, from the Quick check-in to Today and back, at scale 1 on 1280x720 and at
GDK_SCALE=2 on 1920x1080.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; ORVANE_E2E_OUTPUT, when
set, is a folder that receives screenshots. Exits 77 (skipped) without openbox or trayer."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    Display,
    Machine,
    screenshot,
    stop_helpers,
    visible_window,
    wait_for,
    xdotool,
)

BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_E2E_OUTPUT")
PANEL_HEIGHT = 40


def run(env, *args):
    done = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=30)
    return done.stdout if done.returncode == 0 else ""


def numbers(text):
    """The integers after the '=' of an xprop line, or [] when the property is not set."""
    if "=" not in text:
        return []
    return [int(value) for value in text.split("=", 1)[1].replace(",", " ").split()]


def work_area(env):
    """(x, y, width, height) of the desktop's work area, in device pixels."""
    values = numbers(run(env, "xprop", "-root", "_NET_WORKAREA"))
    return tuple(values[:4]) if len(values) >= 4 else None


def frame_of(env, window):
    """(x, y, width, height) of the window's frame, decorations included, once the window manager
    has framed it; None before."""
    extents = numbers(run(env, "xprop", "-id", window, "_NET_FRAME_EXTENTS"))
    info = run(env, "xwininfo", "-id", window)
    fields = {}
    for line in info.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            fields[key.strip()] = value.strip()
    if len(extents) != 4 or "Absolute upper-left X" not in fields:
        return None
    left, right, top, bottom = extents
    x = int(fields["Absolute upper-left X"]) - left
    y = int(fields["Absolute upper-left Y"]) - top
    return x, y, int(fields["Width"]) + left + right, int(fields["Height"]) + top + bottom


def inside(frame, area):
    x, y, width, height = frame
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + width <= ax + aw and y + height <= ay + ah


class WindowFits:
    """One screen and scale; subclasses below set them."""

    screen = (1280, 720)
    scale = 1

    def setUp(self):
        for tool in ("openbox", "trayer"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed")
        self.display = Display(f"{self.screen[0]}x{self.screen[1]}x24")
        self.machine = Machine(FIXTURES)
        self.env = self.machine.environment(self.display)
        self.env["GDK_SCALE"] = str(self.scale)
        self.helpers = []
        self.start("openbox", "--sm-disable", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(
            wait_for(lambda: "window id" in run(self.env, "xprop", "-root",
                                                 "_NET_SUPPORTING_WM_CHECK")),
            "openbox did not start")
        # A panel along the bottom that reserves its strip of the screen, as desktop panels do.
        self.start("trayer", "--edge", "bottom", "--align", "center", "--widthtype", "percent",
                   "--width", "100", "--heighttype", "pixel", "--height", str(PANEL_HEIGHT),
                   "--SetDockType", "true", "--SetPartialStrut", "true",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        expected = (0, 0, self.screen[0], self.screen[1] - PANEL_HEIGHT)
        self.assertTrue(wait_for(lambda: work_area(self.env) == expected),
                        f"the panel did not reserve its strip: {work_area(self.env)}")
        self.area = expected

    def tearDown(self):
        stop_helpers(self.helpers)
        self.display.close()
        self.machine.close()

    def start(self, *args, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(list(args), **kwargs)
        self.helpers.append(process)
        return process

    def ask(self, view):
        """A second `orvane --show VIEW`, which hands the request to the running app and ends."""
        done = subprocess.run([BINARY, "--show", view], env=self.env, capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])

    def assertFrameInside(self, window, width_at_least, what):
        """Waits until the window has its new size and its frame lies inside the work area."""
        def settled():
            frame = frame_of(self.env, window)
            return frame is not None and frame[2] >= width_at_least and inside(frame, self.area)
        frame = wait_for(settled, timeout=60)
        self.assertTrue(frame, f"{what}: frame {frame_of(self.env, window)} is not inside the "
                               f"work area {self.area}")
        if OUTPUT:
            os.makedirs(OUTPUT, exist_ok=True)
            name = f"{what.replace(' ', '-')}-{self.screen[0]}x{self.screen[1]}-scale{self.scale}.png"
            screenshot(self.env, os.path.join(OUTPUT, name))

    def test_every_show_keeps_the_frame_inside_the_work_area(self):
        app = self.start(BINARY, "--show", "quick", stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
        window = wait_for(lambda: visible_window(self.env, "Orvane"), timeout=120)
        self.assertTrue(window, app.stderr.read()[-3000:] if app.poll() is not None else "no window")
        self.assertFrameInside(window, 360 * self.scale, "quick check-in")

        # The Quick check-in pushed into the bottom right corner, then Today asked for from it.
        frame = frame_of(self.env, window)
        xdotool(self.env, "windowmove", window, str(self.area[2] - frame[2]),
                str(self.area[3] - frame[3]))
        self.assertTrue(wait_for(lambda: frame_of(self.env, window)[0] > self.area[2] // 2),
                        "the test could not move the window")
        self.ask("today")
        self.assertFrameInside(window, 900 * self.scale, "today")

        self.ask("quick")
        self.assertFrameInside(window, 360 * self.scale, "quick check-in again")
        self.assertLess(frame_of(self.env, window)[2], 600 * self.scale)


class SmallScreenScale1(WindowFits, unittest.TestCase):
    screen = (1280, 720)
    scale = 1


class FullHdScale2(WindowFits, unittest.TestCase):
    screen = (1920, 1080)
    scale = 2


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and result.testsRun == len(result.skipped) else 0)
