"""The desktop app under Wayland: a headless weston in a runtime folder of its own and
GDK_BACKEND=wayland. The window shows at a size that fits the output, the page loads, the bridge
answers, and the StatusNotifierItem registers with a watcher on the private session bus.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; ORVANE_E2E_OUTPUT, when
set, is a folder that receives a screenshot of the page. Exits 77 (skipped) without weston."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Machine, stop_helpers, wait_for  # noqa: E402
from webdriver import Driver  # noqa: E402

BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_E2E_OUTPUT")
OUTPUT_SIZE = (1280, 720)

INVOKE = """
const [command, args, done] = arguments;
window.orvaneBridge.invoke(command, args).then(
  (value) => done({ settled: "resolved", value }),
  (reason) => done({ settled: "rejected", reason: String(reason) }),
);
"""


class NoDisplay:
    """Stands in for an X display: Machine.environment only reads its name."""

    name = ""


class WaylandSession(unittest.TestCase):
    def setUp(self):
        if shutil.which("weston") is None:
            self.skipTest("weston is not installed")
        self.machine = Machine(FIXTURES)
        self.runtime = tempfile.mkdtemp(prefix="orvane-wayland-")
        os.chmod(self.runtime, 0o700)
        self.env = self.machine.environment(NoDisplay())
        self.env.pop("DISPLAY", None)
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="wayland-orvane",
                        GDK_BACKEND="wayland")
        self.helpers = []
        self.weston_log = os.path.join(self.runtime, "weston.log")
        self.start("weston", "--backend=headless-backend.so", "--socket=wayland-orvane",
                   f"--width={OUTPUT_SIZE[0]}", f"--height={OUTPUT_SIZE[1]}", "--idle-time=0",
                   f"--log={self.weston_log}")
        socket = os.path.join(self.runtime, "wayland-orvane")
        self.assertTrue(wait_for(lambda: os.path.exists(socket), timeout=60),
                        "weston did not open its socket: " + self.read(self.weston_log))

    def tearDown(self):
        stop_helpers(self.helpers)
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.machine.close()

    @staticmethod
    def read(path):
        try:
            with open(path) as file:
                return file.read()[-3000:]
        except OSError:
            return ""

    def start(self, *args, **kwargs):
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(list(args), **kwargs)
        self.helpers.append(process)
        return process

    def test_window_page_bridge_and_status_item(self):
        watcher = self.start(sys.executable,
                             os.path.join(os.path.dirname(__file__), "sni_watcher.py"),
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual(watcher.stdout.readline().strip(), "READY")
        driver = Driver(env=self.env)  # the app gets the test's environment
        session = driver.start(BINARY, ["--automation", "--show", "today"])
        try:
            self.assertTrue(wait_for(
                lambda: session.execute("return document.readyState") == "complete"),
                "the page did not load")
            # The window is shown on the Wayland output, sized to fit it.
            shown = wait_for(lambda: session.execute(
                "return document.visibilityState === 'visible' && "
                "[window.innerWidth, window.innerHeight]"), timeout=60)
            self.assertTrue(shown, "the window was not shown")
            width, height = shown
            self.assertTrue(900 <= width <= OUTPUT_SIZE[0] and 400 <= height <= OUTPUT_SIZE[1],
                            shown)
            answer = session.execute_async(INVOKE, "get_settings", {})
            self.assertEqual(answer["settled"], "resolved", answer)
            self.assertIn("sampleMinutes", answer["value"])
            registered = watcher.stdout.readline().split()
            self.assertEqual(registered[:1], ["REGISTERED"], registered)
            self.assertTrue(wait_for(lambda: session.execute(
                "return document.querySelector('#app .today-shell, #app .quick-shell') !== null"),
                timeout=120), "no view was drawn")
            if OUTPUT:
                os.makedirs(OUTPUT, exist_ok=True)
                with open(os.path.join(OUTPUT, "wayland-today.png"), "wb") as shot:
                    shot.write(session.screenshot_png())
        finally:
            session.delete()
            driver.close()


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and result.testsRun == len(result.skipped) else 0)
