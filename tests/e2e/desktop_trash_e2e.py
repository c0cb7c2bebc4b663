#!/usr/bin/env python3
"""The linux layout's Trash against GLib's own client of the desktop Trash (gio, with gvfs).

Run with ORVANE_BINARY naming the program. A temporary home folder holds everything; the real
home is never touched. The script starts itself again inside a private session bus
(dbus-run-session) with that home folder, so the Trash daemon the bus starts sees it too.

1. A file moved by trash_reviewed_files is listed by `gio list` with its original path, and
   `gio trash --restore` puts it back where it was, byte for byte.
2. A file trashed by `gio trash` is found and previewed by Empty Trash, and the run removes it
   together with its .trashinfo record.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

BINARY = os.environ["ORVANE_BINARY"]
MONTH = 30 * 86400


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def gio(env, *args):
    done = subprocess.run(["gio", *args], env=env, capture_output=True, timeout=60)
    if done.returncode != 0:
        fail("gio %s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
    return done.stdout.decode()


class Session:
    """One `orvane session`: the scan's registry and the previews live as long as it does."""

    def __init__(self, env):
        self.process = subprocess.Popen([BINARY, "session", "--allow-changes"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, command, args=None):
        request = {"command": command}
        if args is not None:
            request["args"] = args
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            fail("the session ended before answering " + command)
        answer = json.loads(line)
        if "ok" not in answer:
            fail("%s answered %s" % (command, answer))
        return answer["ok"]

    def close(self):
        self.process.stdin.close()
        if self.process.wait(timeout=60) != 0:
            fail("the session ended with %d" % self.process.returncode)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_file(path, size, age):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(4096))
        f.truncate(size)
    then = time.time() - age
    os.utime(path, (then, then))


def main():
    root = tempfile.mkdtemp(prefix="orvane-trash-e2e-")
    home = os.path.join(root, "home")
    os.makedirs(home)
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_RUNTIME_DIR": runtime,
        "ORVANE_PLATFORM": "linux",
        "GIO_USE_VFS": "gvfs",
    })
    try:
        done = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, "--inner"],
                              env=env, timeout=280)
        sys.exit(done.returncode)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def inner():
    env = dict(os.environ)
    home = env["HOME"]
    trash = os.path.join(env["XDG_DATA_HOME"], "Trash")
    # 1. Moved by Orvane, listed and restored by gio.
    original = os.path.join(home, "Downloads", "Big file 100% #1.iso")
    make_file(original, 11 * 1048576, MONTH)
    before = digest(original)
    mtime_before = os.stat(original).st_mtime_ns
    orvane = Session(env)
    scan = orvane.ask("scan_large_files")
    ids = [f["id"] for f in scan["files"] if f["path"] == original]
    if not ids:
        fail("the scan did not find %s: %s" % (original, scan))
    moved = orvane.ask("trash_reviewed_files", {"ids": ids})
    orvane.close()
    if not moved.startswith("Moved 1 files to Trash."):
        fail("unexpected answer: " + moved)
    if os.path.exists(original):
        fail("the file is still at its place after the move")
    listing = gio(env, "list", "-a", "trash::orig-path", "trash:///")
    if ("trash::orig-path=" + original) not in listing:
        fail("gio does not list the original path:\n" + listing)
    uris = [line for line in gio(env, "list", "-u", "trash:///").splitlines() if line]
    if len(uris) != 1:
        fail("gio lists %d items in the Trash: %s" % (len(uris), uris))
    gio(env, "trash", "--restore", uris[0])
    if not os.path.isfile(original) or digest(original) != before:
        fail("gio did not restore the file unchanged")
    if os.stat(original).st_mtime_ns != mtime_before:
        fail("the restored file's time changed")
    if os.listdir(os.path.join(trash, "files")) or os.listdir(os.path.join(trash, "info")):
        fail("the Trash is not empty after the restore")

    # 2. Trashed by gio, emptied by Orvane with its record.
    victim = os.path.join(home, "notes to drop.txt")
    with open(victim, "w") as f:
        f.write("old notes\n")
    gio(env, "trash", victim)
    records = os.listdir(os.path.join(trash, "info"))
    if len(records) != 1:
        fail("gio left %d records" % len(records))
    action = "storage-recovery:empty-trash"
    orvane = Session(env)
    preview = orvane.ask("preview_mission_action", {"actionId": action})
    names = [f["name"] for f in preview["files"]]
    if names != ["notes to drop.txt"]:
        fail("Empty Trash previewed %s" % names)
    result = orvane.ask("run_mission_action", {"actionId": action})
    orvane.close()
    if not result["success"] or result["actionsCompleted"] != 1:
        fail("the run did not remove the item: %s" % result)
    left = os.listdir(os.path.join(trash, "files")) + os.listdir(os.path.join(trash, "info"))
    if left:
        fail("left in the Trash: %s" % left)
    if gio(env, "list", "trash:///").strip():
        fail("gio still lists items in the Trash")
    print("ok")


if __name__ == "__main__":
    inner() if sys.argv[1:] == ["--inner"] else main()
