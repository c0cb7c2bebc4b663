#!/usr/bin/env python3
"""What the background sampling costs: the processor share one sample every 5 minutes adds,
averaged over an hour, stated against an idle app measured in the same run.

  xvfb-run -a dbus-run-session -- bench/background_sampling.py BUILD_DIR [IDLE_SECONDS]

The idle app is `orvane` with its status item and hidden window, background sampling off, measured
over IDLE_SECONDS (default 60) after it settled; its whole process tree counts (the web
processes too). One sample is measured as whole `orvane report --json` processes (the same
sampling pass the background sampler runs, with the stand-in tools, plus a process start, so the
figure is an upper bound) from their resource usage, ten times."""

import json
import os
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(root):
    """User + system time of `root` and every live descendant."""
    parents, times = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = (int(fields[11]) + int(fields[12])) / TICKS
    total, stack = 0.0, [root]
    while stack:
        pid = stack.pop()
        total += times.get(pid, 0.0)
        stack.extend(child for child, parent in parents.items() if parent == pid)
    return total


def main():
    build = sys.argv[1]
    idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    home = tempfile.mkdtemp(prefix="orvane-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_RUNTIME_DIR=home)
    env.setdefault("ORVANE_TOOLS_DIR", os.path.join(build, "compat", "bin"))
    os.makedirs(f"{home}/.config/orvane")
    with open(f"{home}/.config/orvane/settings.json", "w") as settings:
        json.dump({"sampleMinutes": 0}, settings)

    app = subprocess.Popen([os.path.join(build, "orvane")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(10)  # start-up is not what is measured
    start = tree_cpu_seconds(app.pid)
    time.sleep(idle_seconds)
    idle = (tree_cpu_seconds(app.pid) - start) / idle_seconds
    app.terminate()
    app.wait(30)

    samples = []
    for _ in range(10):
        child = subprocess.Popen([os.path.join(build, "orvane"), "report", "--json"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("orvane report failed; is the build complete?")
        samples.append(usage.ru_utime + usage.ru_stime)
    per_sample = sorted(samples)[len(samples) // 2]
    added = per_sample / 300.0  # one sample every 5 minutes
    print(f"idle app: {idle * 100:.3f} % of one core")
    print(f"one sample: {per_sample * 1000:.1f} ms of processor time (median of 10)")
    print(f"background sampling every 5 minutes adds {added * 100:.4f} % of one core "
          f"averaged over an hour (goal: at most 1 %)")
    print(f"app with sampling / idle app: {(idle + added) / idle if idle > 0 else float('inf'):.3f}")


if __name__ == "__main__":
    main()
