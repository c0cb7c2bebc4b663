#!/usr/bin/env python3
"""A simulated day in the tray: the app started hidden, as the login item starts it, sampling
SAMPLES times (288, a day at 5 minutes) every SAMPLE_SECONDS seconds (ORVANE_SAMPLE_SECONDS).

  bench/soak_day.py BUILD_DIR [SAMPLE_SECONDS] [SAMPLES] [IDLE_SECONDS]

Everything runs in a private X display (Xvfb, with trayer as the XEmbed tray), a private session
bus (dbus-run-session) and a private home folder. The whole process tree the app starts counts:
the app and every descendant (helper processes, web processes, tools while they run).

First an idle run: the app with its default interval (no sample within the first 5 minutes),
hidden, left alone for IDLE_SECONDS (default 60) after it settled; its context switches per
second are its wake-ups. Then the soak run; after every 12 samples (a simulated hour) one line:
whole-tree PSS and the app process's own, open descriptors, threads, descendant processes and
zombies among them (the least of five readings between two samples, since helper threads come
and go), the history WAL size, processor time and context switches since the last line. At the
end the drifts against the first simulated hour and the goals: PSS drift at most 5 MiB,
descriptors and threads constant, no zombie, no crash, at most one wake-up a second while idle."""

import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import desktop  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
PER_HOUR = 12  # samples of a simulated hour at the default 5 minutes


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return None


def stat_fields(pid):
    """Fields 3.. of /proc/PID/stat (field N is at index N - 3)."""
    text = read(f"/proc/{pid}/stat")
    return text.rsplit(")", 1)[1].split() if text else None


def tree(root):
    """The root and all its live descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(entry)
            if fields:
                parents[int(entry)] = int(fields[1])
    found, stack = [], [root]
    while stack:
        pid = stack.pop()
        if pid in parents or pid == root:
            found.append(pid)
            stack.extend(child for child, parent in parents.items() if parent == pid)
    return found


def status_value(text, key):
    for line in text.splitlines():
        if line.startswith(key + ":"):
            return line.split()[1]
    return None


def measure(root, switches_seen):
    """Figures of the tree now. `switches_seen` maps (pid, tid) to the context switches counted
    so far and is updated; the return value holds the switches added since the last call."""
    pss_kib = root_pss_kib = anon_kib = root_anon_kib = fds = threads = zombies = 0
    cpu_ticks = 0
    switches = voluntary_switches = 0
    pids = tree(root)
    for pid in pids:
        fields = stat_fields(pid)
        if not fields:
            continue
        if fields[0] == "Z":
            zombies += 1
        # utime, stime, and the waited-for children's (the tools once reaped)
        cpu_ticks += sum(int(fields[i]) for i in (11, 12, 13, 14))
        rollup = read(f"/proc/{pid}/smaps_rollup") or ""
        pss = status_value(rollup, "Pss")
        anon = status_value(rollup, "Pss_Anon")
        pss_kib += int(pss) if pss else 0
        anon_kib += int(anon) if anon else 0
        if pid == root:
            root_pss_kib = int(pss) if pss else 0
            root_anon_kib = int(anon) if anon else 0
        try:
            fds += len(os.listdir(f"/proc/{pid}/fd"))
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        threads += len(tids)
        for tid in tids:
            text = read(f"/proc/{pid}/task/{tid}/status")
            if not text:
                continue
            voluntary = int(status_value(text, "voluntary_ctxt_switches") or 0)
            count = voluntary + int(status_value(text, "nonvoluntary_ctxt_switches") or 0)
            before_voluntary, before = switches_seen.get((pid, tid), (0, 0))
            switches += count - before
            voluntary_switches += voluntary - before_voluntary
            switches_seen[(pid, tid)] = (voluntary, count)
    return {"pss_mib": pss_kib / 1024, "app_pss_mib": root_pss_kib / 1024,
            "anon_mib": anon_kib / 1024, "app_anon_mib": root_anon_kib / 1024, "fds": fds,
            "threads": threads,
            "processes": len(pids) - 1, "zombies": zombies, "cpu_s": cpu_ticks / TICKS,
            "switches": switches, "voluntary": voluntary_switches}


def wait_for(predicate, timeout, what):
    """The tests' wait, ending the benchmark with `what` when it runs out."""
    value = desktop.wait_for(predicate, timeout=timeout, interval=0.25)
    if not value:
        sys.exit(f"soak_day: {what} within {timeout} s")
    return value


class Session:
    """A private display with a tray, a private bus and home, and the app in them."""

    def __init__(self, build, extra_env):
        self.root = tempfile.mkdtemp(prefix="orvane-soak-")
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.data = os.path.join(home, ".local", "share", "orvane")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp"], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as displayfd:
            display = displayfd.readline().strip()
        if not display:
            sys.exit("soak_day: Xvfb did not start")
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("ORVANE_", "XDG_", "DBUS_", "WAYLAND_"))}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=f":{display}",
                   GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   ORVANE_TOOLS_DIR=os.path.join(build, "compat", "bin"))
        env.update(extra_env)
        self.env = env
        self.tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session = subprocess.Popen(["dbus-run-session", "--", os.path.join(build, "orvane")],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.root, "orvane.log"), "w"))
        self.app = wait_for(self.find_app, 30, "the app did not start")

    def find_app(self):
        for pid in tree(self.session.pid)[1:]:
            fields = stat_fields(pid)
            if fields and (read(f"/proc/{pid}/comm") or "").strip() == "orvane":
                return pid
        return None

    def alive(self):
        fields = stat_fields(self.app)
        return fields is not None and fields[0] != "Z"

    def rows(self):
        path = os.path.join(self.data, "history.sqlite3")
        if not os.path.exists(path):
            return 0
        try:
            db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
            try:
                return db.execute("SELECT count(*) FROM samples").fetchone()[0]
            finally:
                db.close()
        except sqlite3.Error:
            return None  # busy or not created yet: ask again

    def wal_kib(self):
        try:
            return os.path.getsize(os.path.join(self.data, "history.sqlite3-wal")) / 1024
        except OSError:
            return 0.0

    def end(self):
        """Ends the app as the session does (SIGTERM); its exit status."""
        status = None
        if self.alive():
            os.kill(self.app, signal.SIGTERM)
            try:
                status = self.session.wait(30)
            except subprocess.TimeoutExpired:
                self.session.kill()
        for process in (self.session, self.tray, self.xvfb):
            if process.poll() is None:
                process.terminate()
                process.wait(10)
        log = read(os.path.join(self.root, "orvane.log")) or ""
        shutil.rmtree(self.root, ignore_errors=True)
        return status, log


def idle_run(build, seconds):
    session = Session(build, {})
    try:
        # Start-up is not what is measured: it ends with the first measurement in the history.
        wait_for(lambda: (session.rows() or 0) >= 1, 120, "no first sample")
        seen = {}
        start = measure(session.app, seen)
        # The interval whose wake-ups are counted, watching the app live through it.
        if not desktop.outlives(session.app, seconds):
            sys.exit("the app ended during the idle interval")
        end = measure(session.app, seen)
        alive = session.alive()
    finally:
        status, log = session.end()
    rate = end["switches"] / seconds
    # Voluntary switches are the threads' own sleeps and wake-ups; the others are preemptions,
    # which follow the machine's load.
    print(f"idle, hidden: {rate:.2f} context switches a second over {seconds:.0f} s "
          f"({end['voluntary'] / seconds:.2f} voluntary, "
          f"{(end['cpu_s'] - start['cpu_s']) * 1000 / seconds:.2f} ms CPU a second), "
          f"{end['processes'] + 1} processes, {end['threads']} threads")
    if not alive or status != 0:
        print(f"  the idle app ended badly (status {status}): {log[-500:]}")
    return rate


def soak_run(build, sample_seconds, samples):
    session = Session(build, {"ORVANE_SAMPLE_SECONDS": str(sample_seconds)})
    lines, crashed = [], None
    try:
        # The first sample comes one tick after start; the first hour's line is the baseline.
        seen = {}
        wait_for(lambda: (session.rows() or 0) >= 1, 120, "no first sample")
        measure(session.app, seen)
        started = time.monotonic()
        print(f"{'hour':>4} {'samples':>7} {'PSS MiB':>8} {'anon':>6} {'app MiB':>7} {'anon':>6} "
              f"{'fds':>4} {'threads':>7} "
              f"{'children':>8} {'zombies':>7} {'WAL KiB':>8} {'CPU s':>7} {'ms/sample':>9} "
              f"{'switches/s':>10}")
        last_cpu, last_time = None, time.monotonic()
        for hour in range(1, samples // PER_HOUR + 1):
            target = 1 + hour * PER_HOUR

            def reached():
                if not session.alive():
                    return "ended"
                rows = session.rows()
                return rows is not None and rows >= target

            wait_for(reached, PER_HOUR * sample_seconds * 4 + 60, f"hour {hour} not sampled")
            if not session.alive():
                crashed = f"the app ended during hour {hour}"
                break
            now = time.monotonic()
            figures = measure(session.app, seen)
            # Helper threads come and go (GLib's pool, the engine's collector helpers): what stays
            # is read once two readings in a row agree, between two samples.
            last = [figures]

            def steady():
                # A switch count of its own, so the hour's count is left whole.
                again = measure(session.app, {})
                same = all(again[key] == last[0][key] for key in ("fds", "threads", "processes"))
                last[0] = again
                return again if same else None

            again = desktop.wait_for(steady, timeout=5, interval=0.2) or last[0]
            for key in ("fds", "threads", "processes"):
                figures[key] = min(figures[key], again[key])
                figures["switches"] += again["switches"]
            figures.update(hour=hour, samples=session.rows(), wal_kib=session.wal_kib(),
                           switches_per_s=figures["switches"] / (now - last_time))
            per_sample = ((figures["cpu_s"] - last_cpu) / PER_HOUR * 1000
                          if last_cpu is not None else float("nan"))
            last_cpu, last_time = figures["cpu_s"], now
            lines.append(figures)
            print(f"{hour:4} {figures['samples']:7} {figures['pss_mib']:8.1f} "
                  f"{figures['anon_mib']:6.1f} {figures['app_pss_mib']:7.1f} "
                  f"{figures['app_anon_mib']:6.1f} {figures['fds']:4} "
                  f"{figures['threads']:7} {figures['processes']:8} {figures['zombies']:7} "
                  f"{figures['wal_kib']:8.0f} {figures['cpu_s']:7.2f} {per_sample:9.1f} "
                  f"{figures['switches_per_s']:10.2f}", flush=True)
        elapsed = time.monotonic() - started
    finally:
        status, log = session.end()
    return lines, crashed, status, log, elapsed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    sample_seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    samples = int(sys.argv[3]) if len(sys.argv) > 3 else 288
    idle_seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
    print(f"load average at start: {os.getloadavg()[0]:.2f}")
    idle = idle_run(build, idle_seconds)
    lines, crashed, status, log, elapsed = soak_run(build, sample_seconds, samples)
    print(f"load average at end: {os.getloadavg()[0]:.2f}")
    if not lines:
        sys.exit(f"soak_day: no simulated hour completed; {crashed or ''} {log[-1000:]}")
    first, last = lines[0], lines[-1]
    cpu_per_sample = ((last["cpu_s"] - first["cpu_s"]) / max(1, last["samples"] - first["samples"])
                      * 1000)
    zombies = max(line["zombies"] for line in lines)
    # Start-up's helper threads (GLib's pool, the engine's) end on their own within the first two
    # minutes, which the shortened interval makes the first two simulated hours.
    settled = lines[2:] if len(lines) > 2 else lines
    fds = sorted({line["fds"] for line in settled})
    threads = sorted({line["threads"] for line in settled})
    early = ", ".join(f"{line['threads']}" for line in lines[:2])
    pss = [line["pss_mib"] for line in lines]
    app_pss = [line["app_pss_mib"] for line in lines]
    print(f"{last['samples']} samples in {elapsed:.0f} s; {cpu_per_sample:.1f} ms CPU a sample "
          f"(the whole tree, tools included, hour 1 to {last['hour']})")
    print(f"PSS over the hours: tree {min(pss):.1f} to {max(pss):.1f} MiB, the app process "
          f"{min(app_pss):.1f} to {max(app_pss):.1f} MiB")
    # Anonymous memory is what a leak grows; the file-backed share of PSS also moves when other
    # programs on the machine map the same libraries.
    checks = [
        (f"PSS drift {last['pss_mib'] - first['pss_mib']:+.1f} MiB (hour 1 to {last['hour']}), "
         f"anonymous {last['anon_mib'] - first['anon_mib']:+.1f} MiB; the app process alone "
         f"{last['app_pss_mib'] - first['app_pss_mib']:+.1f} MiB, anonymous "
         f"{last['app_anon_mib'] - first['app_anon_mib']:+.1f} MiB",
         abs(last["pss_mib"] - first["pss_mib"]) <= 5),
        (f"descriptors {fds[0]}..{fds[-1]} from hour 3", len(fds) == 1),
        (f"threads {threads[0]}..{threads[-1]} from hour 3 (hours 1 and 2: {early})",
         len(threads) == 1),
        (f"zombies at most {zombies}", zombies == 0),
        (f"ended with status {status}{'; ' + crashed if crashed else ''}",
         crashed is None and status == 0),
        (f"idle wake-ups {idle:.2f} a second", idle <= 1.0),
    ]
    for what, good in checks:
        print(f"  {'ok  ' if good else 'FAIL'} {what}")
    if status != 0 and log:
        print(log[-2000:])


if __name__ == "__main__":
    main()
