"""The desktop app end to end: the real binary under Xvfb on a private session bus, driven through
WebKitWebDriver, xdotool and the status-item protocols.

Run inside dbus-run-session with ORVANE_BINARY and ORVANE_FIXTURES set; ORVANE_E2E_OUTPUT, when
set, is a folder that receives screenshots."""

import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    Display,
    Machine,
    close_window,
    pixels,
    popup_menu,
    process_names,
    process_tree,
    processes_ended,
    read_line,
    screenshot,
    stop_helpers,
    visible_window,
    wait_for,
    window_position,
    window_size,
    xdotool,
)
from webdriver import Driver, WebDriverError  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ["ORVANE_BINARY"]
FIXTURES = os.environ["ORVANE_FIXTURES"]
OUTPUT = os.environ.get("ORVANE_E2E_OUTPUT")

TODAY = (1180, 820)
QUICK = (440, 560)

# What the page finds as window.orvanePlatform, and whether it can be changed.
PLATFORM_FACTS = """
"use strict";
const facts = window.orvanePlatform;
let changed = false;
try { facts.givenName = "Mallory"; changed = true; } catch (_) {}
try { facts.words.computer = "box"; changed = true; } catch (_) {}
try { window.orvanePlatform = {}; changed = true; } catch (_) {}
return [JSON.parse(JSON.stringify(facts)), Object.isFrozen(facts), Object.isFrozen(facts.words),
        changed, window.orvanePlatform === facts];
"""
LINUX_WORDS = {"computer": "computer", "system": "the system", "fileManager": "Files",
               "settings": "Settings"}
MACOS_WORDS = {"computer": "Mac", "system": "macOS", "fileManager": "Finder",
               "settings": "System Settings"}

# Calls a bridge command from inside the page and reports how its promise settled.
INVOKE = """
const [command, args, done] = arguments;
window.orvaneBridge.invoke(command, args).then(
  (value) => done({ settled: "resolved", value }),
  (reason) => done({ settled: "rejected", type: typeof reason, reason }),
);
"""


# A `ps` that runs the stand-in `ps` and keeps only the processes the test named, and those below
# them, in what it prints.
PS_OF_STARTED = """#!{python}
import subprocess
import sys

sys.path.insert(0, {here!r})
from desktop import process_tree

with open({seen!r}) as seen:
    started = process_tree(*(int(pid) for pid in seen.read().split()))
done = subprocess.run([{ps!r}, *sys.argv[1:]], capture_output=True, text=True)
sys.stderr.write(done.stderr)
for line in done.stdout.splitlines(keepends=True):
    words = line.split()
    if not (words and words[0].isdigit()) or int(words[0]) in started:
        sys.stdout.write(line)
sys.exit(done.returncode)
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


def end_driven_app(driver, session):
    """Ends the driven app as a logout does (SIGTERM), waits for its processes, then the session.
    Deleting the session first would kill the app, and the next start would say it crashed."""
    tree = process_tree(driver.process.pid)
    for pid in tree:
        if pid != driver.process.pid and process_names({pid: tree[pid]}) == ["orvane"]:
            os.kill(pid, signal.SIGTERM)
    ended = wait_for(lambda: processes_ended({pid: started for pid, started in tree.items()
                                              if pid != driver.process.pid}), timeout=30)
    session.delete()
    driver.close()
    return ended


class DesktopTest(unittest.TestCase):
    screen = (1600, 1000)
    full_name = "Alex Morgan,,,"

    def setUp(self):
        self.display = Display(f"{self.screen[0]}x{self.screen[1]}x24")
        self.machine = Machine(FIXTURES, self.full_name)
        self.env = self.machine.environment(self.display)
        self.helpers = []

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

    def wait_hidden(self, window):
        return wait_for(lambda: visible_window(self.env, "Orvane") is None, timeout=30)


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
        # Markup let into the page would hold an image that fails to load. A control image with
        # the same address failing first means such an image's handler would have run by now.
        control = self.session.execute_async(
            "const done = arguments[0]; const image = new Image();"
            " image.onerror = () => done('failed'); image.onload = () => done('loaded');"
            " image.src = 'x';")
        self.assertEqual(control, "failed")
        self.assertEqual(
            self.session.execute("return [typeof window.__ran, document.images.length]"),
            ["undefined", 0])

    def test_platform_facts_reach_the_page_read_only(self):
        if not self.machine.passwd:
            self.skipTest("nss_wrapper is not installed")
        facts, frozen, words_frozen, changed, same = self.session.execute(PLATFORM_FACTS)
        self.assertEqual(facts, {"givenName": "Alex", "words": LINUX_WORDS})
        self.assertEqual((frozen, words_frozen, changed, same), (True, True, False, True))

    def test_navigation_away_from_the_page_is_refused(self):
        self.session.execute("window.__before = true;")
        for address in ("http://127.0.0.1:9/", "file:///etc/hostname",
                        "data:text/html,<p>elsewhere</p>", "about:blank"):
            with self.subTest(address=address):
                # The navigation asks the app first; a bridge call made after it reaches the app
                # behind that question, so its answer comes back after the app's refusal.
                answer = self.session.execute_async(
                    "const [address, done] = arguments; location.href = address;"
                    " setTimeout(() => window.orvaneBridge.invoke('open_today_window', {})"
                    ".then(() => done([location.href, window.__before === true]),"
                    " (e) => done(String(e))), 0);", address)
                self.assertEqual(answer, ["orvane://app/index.html", True])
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
        # The first app and its web engine's processes write the storage as they end.
        first = process_tree(self.driver.process.pid)
        self.assertIn("WebKitWebProces", process_names(first))
        self.session.delete()
        self.driver.close()
        self.assertTrue(wait_for(lambda: processes_ended(first), timeout=30),
                        f"the first app's processes still run: {process_names(first)}")
        self.driver, self.session = start_driven_app(self.env, ["--automation"])
        self.assertTrue(
            wait_for(lambda: self.session.execute("return document.readyState") == "complete"))
        self.assertEqual(
            self.session.execute("return localStorage.getItem('orvane-care-state-v1')"),
            '{"kept":1}')


class PlatformFacts(DesktopTest):
    """The facts without a name in the passwd entry, under each layout."""

    def setUp(self):
        self.full_name = ",,,"
        super().setUp()

    def test_no_name_and_each_layouts_words(self):
        if not self.machine.passwd:
            self.skipTest("nss_wrapper is not installed")
        for layout, words in (("macos", MACOS_WORDS), ("linux", LINUX_WORDS)):
            with self.subTest(layout=layout):
                env = dict(self.env, ORVANE_PLATFORM=layout)
                driver, session = start_driven_app(env, ["--automation"])
                try:
                    self.assertTrue(wait_for(
                        lambda: session.execute("return document.readyState") == "complete"))
                    facts = session.execute(PLATFORM_FACTS)[0]
                    self.assertEqual(facts, {"givenName": "", "words": words})
                finally:
                    self.assertTrue(end_driven_app(driver, session), "the app did not end")


class SmallScreen(DesktopTest):
    """A 1280x720 screen: the Today window lies inside it."""

    def setUp(self):
        self.screen = (1280, 720)
        super().setUp()

    def test_today_window_fits_the_screen(self):
        orvane = self.start_orvane("--show", "today")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, (1180, 720)), window_size(self.env, window))
        x, y = window_position(self.env, window)
        width, height = window_size(self.env, window)
        self.assertTrue(0 <= x and x + width <= 1280 and 0 <= y and y + height <= 720,
                        (x, y, width, height))
        save_screenshot(self.env, "today-1280x720.png")


class TrayIcon(DesktopTest):
    """An XEmbed tray (trayer): a left click shows the Quick check-in, the menu quits."""

    def start_tray(self):
        # At the bottom right, where the window (placed at the top left without a window
        # manager) never covers it.
        # The tray is the test's tool, not the app: one that dies before showing its window (seen
        # now and then on a loaded machine) is started again, and its own words explain a failure.
        said = ""
        log_path = os.path.join(self.machine.root, "trayer.log")
        for _ in range(3):
            with open(log_path, "w") as log:
                trayer = self.start("trayer", "--edge", "bottom", "--align", "right",
                                    "--widthtype", "request", "--heighttype", "pixel",
                                    "--height", "32", "--SetDockType", "false", "--expand", "false",
                                    stdout=subprocess.DEVNULL, stderr=log)
            tray = wait_for(lambda: trayer.poll() is not None or
                            xdotool(self.env, "search", "--onlyvisible", "--class", "trayer"))
            if isinstance(tray, str):
                return tray.split()[0]
            if trayer.poll() is None:
                break
            with open(log_path) as log:
                said = f"status {trayer.returncode}: {log.read()[-2000:]}"
        self.fail(f"trayer did not start ({said or 'no window within a minute'})")

    def painted(self, x, y, width, height):
        """Whether a rectangle of the screen shows more than one colour: something is drawn."""
        return len(pixels(self.env, x, y, width, height)) > 1

    def test_left_click_shows_quick_checkin_and_the_menu_quits(self):
        tray = self.start_tray()
        orvane = self.start_orvane()
        # The icon sits in the tray; the window stays hidden until asked for.
        self.assertTrue(wait_for(lambda: window_size(self.env, tray) and
                                 window_size(self.env, tray)[0] >= 16),
                        "the tray never grew to hold the icon; " + self.state_of(orvane))
        # The app chooses whether to show the window before it draws anything, and X carries one
        # client's requests in order: once its icon is drawn, a window it showed would be mapped.
        x, y = window_position(self.env, tray)
        self.assertTrue(wait_for(lambda: self.painted(x, y, *window_size(self.env, tray)),
                                 timeout=30), "the app never drew its icon in the tray")
        self.assertIsNone(visible_window(self.env, "Orvane"))
        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "1")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, "a left click did not show the window; " + self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        save_screenshot(self.env, "tray-click.png")

        # Right click: the menu; its last item is "Quit Orvane".
        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "3")
        # Keys go to the menu once it is drawn: GTK takes the keyboard as it maps the menu.
        menu = wait_for(lambda: popup_menu(self.env, orvane.pid))
        self.assertTrue(menu, "a right click showed no menu; " + self.state_of(orvane))
        self.assertTrue(wait_for(lambda: self.painted(*window_position(self.env, menu),
                                                      *window_size(self.env, menu)), timeout=30),
                        "the menu was never drawn")
        save_screenshot(self.env, "tray-menu.png")
        xdotool(self.env, "key", "Up", "Return")
        self.assertEndsWith(orvane, 0)

    def test_closing_and_ctrl_w_hide_the_window_ctrl_q_quits(self):
        tray = self.start_tray()
        orvane = self.start_orvane("--show", "quick")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        x, y = window_position(self.env, tray)

        # The window manager's close: hidden, the app and its icon stay.
        close_window(self.display, window)
        self.assertTrue(self.wait_hidden(window), "closing did not hide the window")
        self.assertIsNone(orvane.poll(), self.state_of(orvane))
        self.assertGreaterEqual(window_size(self.env, tray)[0], 16)

        # A click on the icon brings the same window back; Ctrl+W hides it again.
        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "1")
        self.assertEqual(wait_for(lambda: visible_window(self.env, "Orvane")), window)
        xdotool(self.env, "windowfocus", "--sync", window)
        # To the focused window: `key --window` can leave the keys held, and their repeat goes on.
        xdotool(self.env, "key", "ctrl+w")
        self.assertTrue(self.wait_hidden(window), "Ctrl+W did not hide the window")
        self.assertIsNone(orvane.poll(), self.state_of(orvane))

        xdotool(self.env, "mousemove", str(x + 12), str(y + 12), "click", "1")
        self.assertEqual(wait_for(lambda: visible_window(self.env, "Orvane")), window)
        xdotool(self.env, "windowfocus", "--sync", window)
        xdotool(self.env, "key", "ctrl+q")
        self.assertEndsWith(orvane, 0)

    def test_the_page_keeps_its_state_while_hidden(self):
        self.start_tray()
        driver, session = start_driven_app(self.env, ["--automation", "--show", "quick"])
        try:
            window = wait_for(lambda: visible_window(self.env, "Orvane"))
            self.assertTrue(window)
            session.execute("window.__kept = 'still here';")
            close_window(self.display, window)
            self.assertTrue(self.wait_hidden(window))
            self.assertEqual(session.execute_async(INVOKE, "open_today_window", {}),
                             {"settled": "resolved", "value": None})
            self.assertEqual(wait_for(lambda: visible_window(self.env, "Orvane")), window)
            self.assertEqual(session.execute("return window.__kept"), "still here")
        finally:
            session.delete()
            driver.close()

    def test_the_icon_shows_the_score_in_the_health_colour(self):
        tray = self.start_tray()
        driver, session = start_driven_app(self.env, ["--automation"])
        try:
            self.assertTrue(wait_for(lambda: window_size(self.env, tray) and
                                     window_size(self.env, tray)[0] >= 16))
            x, y = window_position(self.env, tray)
            width, height = window_size(self.env, tray)
            for state, colour in (("critical", (0xb3, 0x26, 0x1e)),
                                  ("healthy", (0x2f, 0x6f, 0x25))):
                answer = session.execute_async(
                    INVOKE, "update_tray_score",
                    {"systemScore": 42, "healthState": state, "flowRemainingLabel": ""})
                self.assertEqual(answer, {"settled": "resolved", "value": None})
                self.assertTrue(
                    wait_for(lambda: colour in pixels(self.env, x, y, width, height), timeout=30),
                    f"no {state} colour in the tray")
            save_screenshot(self.env, "tray-score.png")
        finally:
            session.delete()
            driver.close()

    def test_the_report_leaves_out_orvanes_own_processes(self):
        self.start_tray()
        # Another app with a web view beside Orvane: its web engine's processes are the user's.
        other = self.start(sys.executable, os.path.join(HERE, "webkit_view.py"),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.assertEqual(read_line(other.stdout, 120), "LOADED\n",
                         "the other web view never loaded")
        env = dict(self.env, ORVANE_TOOLS_DIR=self.tools_seeing_only())
        self.see(other.pid)
        orvane = self.start(BINARY, "--show", "today", env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
        self.assertTrue(wait_for(lambda: visible_window(self.env, "Orvane")), self.state_of(orvane))
        self.assertTrue(wait_for(lambda: "WebKitWebProces" in process_names(
            process_tree(orvane.pid))), "no web view process under the app")
        self.see(orvane.pid)
        others_pages = process_names(process_tree(other.pid)).count("WebKitWebProces")
        self.assertGreaterEqual(others_pages, 1)

        # Every web page process the macOS layout counts is the other app's; the linux layout
        # gives web engine helpers to the program that started them, and that is no browser.
        for layout, expected in (("macos", {"Safari": others_pages}), ("linux", {})):
            snapshot = subprocess.run([BINARY, "snapshot"], env=dict(env, ORVANE_PLATFORM=layout),
                                      capture_output=True, text=True, timeout=120)
            self.assertEqual(snapshot.returncode, 0, snapshot.stderr)
            facts = json.loads(snapshot.stdout)
            browsers = {b["name"]: b["process_count"]
                        for b in facts["browser_health"]["browsers"]}
            self.assertEqual(browsers, expected, layout)
            self.assertNotIn("Orvane", [a["name"] for a in facts["applications"]])
        report = subprocess.run([BINARY, "report", "--json"], env=env, capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(report.returncode, 0, report.stderr)
        names = [app["name"] for app in json.loads(report.stdout)["topApplications"]]
        self.assertNotIn("Orvane", names)
        self.assertIsNone(orvane.poll(), self.state_of(orvane))

    def tools_seeing_only(self):
        """A tools folder of the stand-in tools that read this machine, whose process list holds
        only the processes passed to `see` and those below them: whatever else runs on the
        machine stays out of what the test asserts."""
        compat = os.path.join(os.path.dirname(BINARY), "compat", "bin")
        tools = os.path.join(self.machine.root, "machine-tools")
        os.makedirs(tools)
        for name in os.listdir(compat):
            if name != "ps":
                os.symlink(os.path.join(compat, name), os.path.join(tools, name))
        self.seen_file = os.path.join(self.machine.root, "seen-processes")
        self.seen = []
        self.see()
        with open(os.path.join(tools, "ps"), "w") as script:
            script.write(PS_OF_STARTED.format(python=sys.executable, here=HERE,
                                              ps=os.path.join(compat, "ps"), seen=self.seen_file))
        os.chmod(os.path.join(tools, "ps"), 0o755)
        return tools

    def see(self, *pids):
        self.seen.extend(pids)
        with open(self.seen_file, "w") as seen:
            seen.write(" ".join(str(pid) for pid in self.seen))


class NoTrayHost(DesktopTest):
    def test_without_a_status_item_closing_ends_the_app(self):
        orvane = self.start_orvane("--show", "quick")
        window = wait_for(lambda: visible_window(self.env, "Orvane"))
        self.assertTrue(window, self.state_of(orvane))
        self.assertTrue(self.wait_for_size(window, QUICK), window_size(self.env, window))
        close_window(self.display, window)
        self.assertEndsWith(orvane, 0)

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
            # The start label, or already the score the app measured by itself.
            label = self.item_property(bus_name, path, "XAyatanaLabel")
            self.assertTrue(label == "..." or label.isdigit(), label)
            self.assertEqual(self.item_property(bus_name, path, "Id"), "orvane")
            answer = session.execute_async(
                INVOKE, "update_tray_score",
                {"systemScore": 87, "healthState": "critical", "flowRemainingLabel": ""})
            self.assertEqual(answer, {"settled": "resolved", "value": None})
            self.assertTrue(wait_for(
                lambda: self.item_property(bus_name, path, "XAyatanaLabel") == "87", timeout=30))
            # The app's own measurement at start may have given the day its lowest score already.
            self.assertRegex(self.item_property(bus_name, path, "Title"),
                             r"^Orvane needs immediate attention: 87\. Open for current "
                             r"measurements\.( Lowest today: \d+\.)?$")
            # A host is present, so the window stays hidden at start.
            self.assertIsNone(visible_window(self.env, "Orvane"))
        finally:
            session.delete()
            driver.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    unittest.main(verbosity=2)
