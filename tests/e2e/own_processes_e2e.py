"""The linux layout reads the machine as its owner does: a browser-shaped process of another
account is never named or blamed, and the user's own Firefox-shaped processes are Firefox.

Real processes, read by the stand-in `ps` through a tools folder that shows only the processes this
test started. Starting a process as another account needs root (as in CI); elsewhere the test is
skipped."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_for  # noqa: E402

BINARY = os.environ["ORVANE_BINARY"]
HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534

# The stand-in ps, showing only the processes below the ids listed in the `seen` file (and any
# header line), so whatever else runs on the machine stays out of what the test asserts.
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


@unittest.skipUnless(os.getuid() == 0, "starting a process as another account needs root")
class AnotherAccountsBrowser(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="orvane-own-")
        os.chmod(self.root, 0o755)  # the other account runs a program from here
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.started = []
        self.seen_file = os.path.join(self.root, "seen")
        self.tools = self.tools_seeing_only()

    def tools_seeing_only(self):
        compat = os.path.join(os.path.dirname(BINARY), "compat", "bin")
        tools = os.path.join(self.root, "tools")
        os.makedirs(tools)
        for name in os.listdir(compat):
            if name != "ps":
                os.symlink(os.path.join(compat, name), os.path.join(tools, name))
        with open(os.path.join(tools, "ps"), "w") as script:
            script.write(PS_OF_STARTED.format(python=sys.executable, here=HERE,
                                              ps=os.path.join(compat, "ps"), seen=self.seen_file))
        os.chmod(os.path.join(tools, "ps"), 0o755)
        return tools

    def program(self, folder, name):
        """A copy of sleep installed as `folder`/`name` under the test's root."""
        path = os.path.join(self.root, folder, name)
        os.makedirs(os.path.dirname(path), mode=0o755, exist_ok=True)
        shutil.copy(shutil.which("sleep"), path)
        os.chmod(path, 0o755)
        return path

    def start(self, program, title, **account):
        """Runs `program` with `title` as its first argument (the way browsers' child processes
        rewrite it), as this account or the one given."""
        process = subprocess.Popen([title, "600"], executable=program, **account)
        self.started.append(process)
        self.addCleanup(self.stop, process)
        with open(self.seen_file, "w") as seen:
            seen.write(" ".join(str(p.pid) for p in self.started))
        return process

    def stop(self, process):
        process.kill()
        process.wait(10)

    def orvane(self, *args):
        env = dict(os.environ, ORVANE_PLATFORM="linux", ORVANE_TOOLS_DIR=self.tools,
                   HOME=self.home, XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"), USER="root")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        done = subprocess.run([BINARY, *args], env=env, capture_output=True, text=True,
                              timeout=180)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def command_lines(self):
        done = subprocess.run([os.path.join(self.tools, "ps"), "-axo", "pid=,ppid=,user=,args="],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return {int(line.split()[0]): line.split(None, 3)[2:] for line in done.stdout.splitlines()}

    def test_another_accounts_chromium_is_never_blamed(self):
        nobody = dict(user=NOBODY, group=NOBODY, extra_groups=[])
        chromium = self.program("other/chromium", "chromium")
        their_main = self.start(chromium, chromium, **nobody)
        their_renderer = self.start(chromium, chromium + " --type=renderer --lang=en-US", **nobody)
        firefox = self.program("mine/firefox", "firefox")
        my_main = self.start(firefox, firefox)
        my_content = self.start(firefox, firefox + " -contentproc -isForBrowser {1} 1 true tab")
        everyone = [their_main, their_renderer, my_main, my_content]

        # The stand-in sees all four, and the other account's as that account's.
        def all_listed():
            lines = self.command_lines()
            return all(p.pid in lines for p in everyone) and lines
        lines = wait_for(all_listed, timeout=30)
        self.assertTrue(lines, "the started processes never showed in the process list")
        self.assertEqual(lines[their_renderer.pid][0], "nobody")
        self.assertIn("--type=renderer", lines[their_renderer.pid][1])
        self.assertEqual(lines[my_content.pid][0], "root")

        facts = json.loads(self.orvane("snapshot"))
        browsers = {b["name"]: (b["process_count"], b["renderer_count"])
                    for b in facts["browser_health"]["browsers"]}
        self.assertEqual(browsers, {"Firefox": (2, 1)})
        self.assertEqual(facts["renderer_health"]["busiest_browser"], "Firefox")
        self.assertEqual(facts["renderer_health"]["total_renderer_count"], 1)

        report = self.orvane("report", "--json")
        for name in ("Chromium", "Google Chrome", "chromium"):
            self.assertNotIn(name, report)
        text = self.orvane("report")
        self.assertTrue(text.startswith("Orvane Today (Linux, "), text[:200])
        for name in ("Chromium", "Google Chrome", "Unix "):
            self.assertNotIn(name, text)
        for process in everyone:
            self.assertIsNone(process.poll(), "a started process ended before the checks")


if __name__ == "__main__":
    unittest.main(verbosity=2)
