#!/usr/bin/env python3
"""Start-up time and memory of the desktop app against a bare WebKitGTK window on the same page.

Usage: bench/shell_startup.py BENCH_BUILD_DIR PAGE_FOLDER COMPAT_BIN [ROUNDS]

Runs, in one private X display and session bus, ROUNDS alternating starts of bench/bare_webview
and bench/orvane_startup_probe (Orvane as `--show quick` starts it). Each prints the time from
launch to the page's load-finished and the proportional set size of its whole process tree (for
Orvane, after the first Today report). Prints the medians and Orvane's ratios to the reference."""

import os
import statistics
import subprocess
import sys
import time


def run(command, env):
    env = dict(env, ORVANE_BENCH_T0=str(time.monotonic_ns()))
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    line = done.stdout.strip().splitlines()[-1]
    values = dict(part.split("=") for part in line.split())
    return float(values["load_ms"]), int(values["pss_kib"]) / 1024


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    build, page, compat = (os.path.abspath(a) for a in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) == 5 else 5
    # The probe is built under bench/; its window program sits at the build's top.
    env = dict(os.environ, ORVANE_TOOLS_DIR=compat, NO_AT_BRIDGE="1",
               ORVANE_WINDOW_PROGRAM=os.path.join(build, "orvane-window"))
    bare = [os.path.join(build, "bench", "bare_webview"), page]
    orvane = [os.path.join(build, "bench", "orvane_startup_probe")]
    results = {"bare": [], "orvane": []}
    run(bare, env)  # warm the file cache for both
    run(orvane, env)
    for _ in range(rounds):
        results["bare"].append(run(bare, env))
        results["orvane"].append(run(orvane, env))
    medians = {}
    for name, samples in results.items():
        load = statistics.median(s[0] for s in samples)
        pss = statistics.median(s[1] for s in samples)
        medians[name] = (load, pss)
        print(f"{name:7} load-finished {load:7.0f} ms   PSS {pss:6.0f} MiB   ({len(samples)} runs)")
    (bare_load, bare_pss), (orvane_load, orvane_pss) = medians["bare"], medians["orvane"]
    print(f"ratio   load-finished {orvane_load / bare_load:.2f}x   PSS {orvane_pss / bare_pss:.2f}x"
          "   (goal: at most 1.10x on both)")


if __name__ == "__main__":
    main()
