"""A private X display, a fixture machine and small X helpers for the end-to-end tests."""

import ctypes
import glob
import os
import select
import shutil
import subprocess
import tempfile
import time


def wait_for(predicate, timeout=60.0, interval=0.1):
    """Polls until `predicate` returns something true, and returns it; None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


def outlives(pid, seconds):
    """Waits `seconds` on the process `pid` ending, where the interval itself is what the caller
    measures: True when the process is still running at its end, False as soon as it ends."""
    try:
        fd = os.pidfd_open(pid)
    except ProcessLookupError:
        return False
    try:
        poller = select.poll()
        poller.register(fd, select.POLLIN)
        return not poller.poll(max(0, int(seconds * 1000)))
    finally:
        os.close(fd)


def read_line(stream, timeout=60.0):
    """The next line a child writes on a pipe, waiting at most `timeout` seconds; None when none
    comes in time or the pipe closes first."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        return None
    line = stream.readline()
    return line if line else None


def _process_stat(pid):
    """(parent, state, start time) of a process from /proc, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    # The command name sits in parentheses and may hold anything; the fields follow the last ")".
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), fields[0], fields[19]


def process_tree(*roots):
    """The processes `roots` and every process below them that runs now, as {pid: start time}.
    The start time tells a process from a later one that took its id."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = _process_stat(int(entry))
            if stat:
                children.setdefault(stat[0], []).append((int(entry), stat[2]))
    found = {}
    waiting = []
    for root in roots:
        stat = _process_stat(root)
        if stat and stat[1] != "Z":
            found[root] = stat[2]
            waiting.append(root)
    while waiting:
        for child, started in children.get(waiting.pop(), ()):
            if child not in found:
                found[child] = started
                waiting.append(child)
    return found


def processes_ended(tree):
    """Whether every process of a `process_tree` answer has ended (a zombie has)."""
    for pid, started in tree.items():
        stat = _process_stat(pid)
        if stat and stat[1] != "Z" and stat[2] == started:
            return False
    return True


def process_names(tree):
    """The kernel's short names of the processes of a `process_tree` answer still running."""
    names = []
    for pid in tree:
        try:
            with open(f"/proc/{pid}/comm") as comm:
                names.append(comm.read().strip())
        except OSError:
            pass
    return names


def stop_helpers(helpers):
    """Ends the processes a test started, newest first (SIGTERM, then SIGKILL after 10 s), and
    closes the pipes it kept to them."""
    for helper in reversed(helpers):
        if helper.poll() is None:
            helper.terminate()
            try:
                helper.wait(10)
            except subprocess.TimeoutExpired:
                helper.kill()
                helper.wait()
        for stream in (helper.stdin, helper.stdout, helper.stderr):
            if stream:
                stream.close()


class Display:
    """Xvfb on a free display number, for the life of the object."""

    def __init__(self, size="1600x1000x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def nss_wrapper_library():
    """The path of libnss_wrapper.so, or None when it is not installed."""
    found = glob.glob("/usr/lib/*/libnss_wrapper.so") + glob.glob("/usr/lib/libnss_wrapper.so")
    return found[0] if found else None


class Machine:
    """A temporary HOME, a folder of fixture tools that print recorded macOS outputs, a desktop
    whose file manager is called "Files", and, where nss_wrapper is installed, a passwd entry of
    its own for this account (`full_name` is its comment field)."""

    def __init__(self, fixtures, full_name="Alex Morgan,,,"):
        self.root = tempfile.mkdtemp(prefix="orvane-e2e-")
        self.home = os.path.join(self.root, "home")
        self.tools = os.path.join(self.root, "tools")
        os.makedirs(self.home)
        os.makedirs(self.tools)
        outputs = {name: f"/bin/cat '{fixtures}/{name}.txt'\n" for name in
                   ("top", "vm_stat", "df", "iostat", "ps")}
        outputs["sysctl"] = (
            f"if [ \"$1\" = -n ]; then /bin/cat '{fixtures}/sysctl_memsize.txt'; "
            f"else /bin/cat '{fixtures}/sysctl_swapusage.txt'; fi\n"
        )
        outputs["xdg-mime"] = "echo org.example.Files.desktop\n"
        applications = os.path.join(self.home, ".local/share/applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "org.example.Files.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
                        "Exec=true\n")
        self.passwd = None
        if full_name is not None and nss_wrapper_library():
            self.passwd = os.path.join(self.root, "passwd")
            self.group = os.path.join(self.root, "group")
            with open(self.passwd, "w") as passwd:
                passwd.write(f"alex:x:{os.getuid()}:{os.getgid()}:{full_name}:{self.home}:/bin/sh\n")
            with open(self.group, "w") as group:
                group.write(f"alex:x:{os.getgid()}:\n")
        for name, body in outputs.items():
            path = os.path.join(self.tools, name)
            with open(path, "w") as script:
                script.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)

    def environment(self, display):
        env = dict(os.environ)
        env.update(
            DISPLAY=display.name,
            HOME=self.home,
            XDG_RUNTIME_DIR=self.root,
            XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            ORVANE_TOOLS_DIR=self.tools,
            USER="alex",
            GDK_BACKEND="x11",
            NO_AT_BRIDGE="1",
        )
        env.pop("WAYLAND_DISPLAY", None)
        if self.passwd:
            env.update(
                LD_PRELOAD=nss_wrapper_library(),
                NSS_WRAPPER_PASSWD=self.passwd,
                NSS_WRAPPER_GROUP=self.group,
                # The sanitizers' runtime refuses libraries opened with RTLD_DEEPBIND.
                NSS_WRAPPER_DISABLE_DEEPBIND="1",
                # The preloaded library comes before the sanitizer's runtime; that is fine here.
                ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0",
            )
        return env

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def xdotool(env, *args):
    done = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30)
    return done.stdout.strip() if done.returncode == 0 else None


def visible_window(env, name):
    """The id of a mapped window with exactly this name, or None."""
    found = xdotool(env, "search", "--onlyvisible", "--name", f"^{name}$")
    return found.split()[0] if found else None


def popup_menu(env, pid):
    """The id of a mapped popup menu of the process `pid`, or None."""
    found = xdotool(env, "search", "--onlyvisible", "--pid", str(pid))
    for window in (found or "").split():
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=env,
                              capture_output=True, text=True, timeout=30).stdout
        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
            return window
    return None


def window_size(env, window):
    """(width, height) of an X window, or None."""
    shape = xdotool(env, "getwindowgeometry", "--shell", window)
    if not shape:
        return None
    values = dict(line.split("=", 1) for line in shape.splitlines() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def window_position(env, window):
    shape = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in shape.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


def pixels(env, x, y, width, height):
    """The set of (r, g, b) colours in a rectangle of the screen."""
    done = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                           "-depth", "8", "rgb:-"], env=env, capture_output=True, timeout=30)
    data = done.stdout
    return {tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)}


def screenshot(env, path):
    subprocess.run(["import", "-window", "root", path], env=env, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.name.encode())
    event = _XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = int(window)
    event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)
