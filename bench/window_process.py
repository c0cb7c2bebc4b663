#!/usr/bin/env python3
"""The two-process app's memory while in the tray, and how fast a window comes while it runs.

Usage: bench/window_process.py BUILD_DIR COMPAT_BIN [ROUNDS]

In one private X display and session bus, with a StatusNotifierWatcher as the tray host (so the
app starts hidden, as the login item starts it):
1. the time from a hidden start of BUILD_DIR/orvane until its status item shows a score, the
   whole-tree PSS 60 s after that start, and again 60 s after a window (asked for by a second
   start) was hidden for 30 s (the default linger time), after which its process ends;
2. ROUNDS times each, bench/window_probe cold (`--show today` from launch) and warm (a second start
   while the tray process runs): the time until the page has drawn Today with its first report.
Prints the figures and the warm/cold ratio (goals: the first score within 5 s, PSS at most 60 MiB
each, ratio at most 0.8)."""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from desktop import (Display, outlives, process_tree, visible_window, wait_for,  # noqa: E402
                     xdotool)

from gi.repository import Gio, GLib  # noqa: E402


def item_label(item):
    """The label the status item `item` (bus name, path) shows: its score once it has one."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        value = bus.call_sync(item[0], item[1], "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "XAyatanaLabel")),
                              GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error:
        return ""
    return value.unpack()[0]


def tree_pss_mib(pid):
    total = 0
    for each in process_tree(pid):
        try:
            with open(f"/proc/{each}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def window_children(pid):
    return [each for each in process_tree(pid) if each != pid and
            open(f"/proc/{each}/comm").read().strip().startswith("orvane-window")]


def probe(build, mode, env):
    env = dict(env, ORVANE_BENCH_T0=str(time.monotonic_ns()))
    done = subprocess.run([os.path.join(build, "bench", "window_probe"), mode], env=env,
                          capture_output=True, text=True, timeout=120)
    return float(done.stdout.strip().splitlines()[-1].split("=")[1])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, compat = (os.path.abspath(a) for a in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 3
    display = Display("1600x1000x24")
    env = dict(os.environ, DISPLAY=display.name, ORVANE_TOOLS_DIR=compat, NO_AT_BRIDGE="1",
               ORVANE_WINDOW_PROGRAM=os.path.join(build, "orvane-window"),
               ORVANE_SECOND_START=os.path.join(build, "orvane"))
    env.pop("ORVANE_WINDOW_LINGER_SECONDS", None)
    watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "tests", "e2e",
                                                             "sni_watcher.py")],
                               stdout=subprocess.PIPE, text=True, env=env)
    try:
        assert watcher.stdout.readline().strip() == "READY"
        started = time.monotonic()
        orvane = subprocess.Popen([os.path.join(build, "orvane")], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        item = watcher.stdout.readline().split()[1:3]
        scored = wait_for(lambda: item_label(item).isdigit(), timeout=60, interval=0.05)
        first_score = time.monotonic() - started
        # The goal's moment, 60 s after the start, watching the app live until then.
        if not outlives(orvane.pid, 60 - first_score):
            sys.exit("the app ended before the 60 s after its start")
        hidden = tree_pss_mib(orvane.pid)
        subprocess.run([os.path.join(build, "orvane"), "--show", "today"], env=env, timeout=60)
        window = wait_for(lambda: visible_window(env, "Orvane"))
        # The page draws its report and history: read once the tree's memory holds still.
        last = [tree_pss_mib(orvane.pid)]

        def settled():
            now = tree_pss_mib(orvane.pid)
            still = abs(now - last[0]) < 0.5
            last[0] = now
            return now if still else None

        shown = wait_for(settled, timeout=60, interval=1.0) or last[0]
        xdotool(env, "windowfocus", "--sync", window)
        # To the focused window: keys sent to a window id can stay held and close the next one.
        xdotool(env, "key", "ctrl+w")
        wait_for(lambda: visible_window(env, "Orvane") is None, timeout=30)
        # Hidden for the linger time (30 s), its process ends.
        ended = wait_for(lambda: not window_children(orvane.pid), timeout=90, interval=0.5)
        # The goal's moment, 60 s after the window process ended, watching the app live until then.
        if not outlives(orvane.pid, 60):
            sys.exit("the app ended in the 60 s after its window process")
        after = tree_pss_mib(orvane.pid)
        orvane.terminate()
        orvane.wait(30)
        print(f"first score in the tray              {first_score * 1000:6.0f} ms"
              f"   (shown: {bool(scored)})")
        print(f"PSS 60 s after a hidden start        {hidden:6.1f} MiB")
        print(f"PSS with the Today window shown      {shown:6.1f} MiB")
        print(f"PSS 60 s after the window ended      {after:6.1f} MiB"
              f"   (window process ended: {bool(ended)})")
        cold, warm = [], []
        probe(build, "cold", env)  # warms the file cache
        for _ in range(rounds):
            cold.append(probe(build, "cold", env))
            warm.append(probe(build, "warm", env))
        cold_ms, warm_ms = statistics.median(cold), statistics.median(warm)
        print(f"Today drawn, cold --show today       {cold_ms:6.0f} ms   ({rounds} runs)")
        print(f"Today drawn, asked while in the tray {warm_ms:6.0f} ms   ({rounds} runs)")
        print(f"ratio warm/cold {warm_ms / cold_ms:.2f}   (goal: at most 0.80; PSS at most 60 MiB)")
    finally:
        watcher.terminate()
        display.close()


if __name__ == "__main__":
    main()
