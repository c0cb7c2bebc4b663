#!/usr/bin/env python3
"""The linux layout's Trash against GLib's own client of the desktop Trash (gio, with gvfs).

Run with ORVANE_BINARY naming the program. A temporary home folder holds everything; the real
home is never touched. The script starts itself again inside a private session bus
(dbus-run-session) with that home folder, so the Trash daemon the bus starts sees it too.

1. Files moved by trash_reviewed_files are listed by `gio list` with their original paths, and
   `gio trash --restore` puts them back where they were, byte for byte. Among them are names too
   long to keep whole in the Trash (ASCII, multi-byte, not UTF-8): their names there are cut to fit
   with the record's suffix, and they come back under their original names.
2. A file trashed by `gio trash` is found and previewed by Empty Trash, and the run removes it
   together with its .trashinfo record.
"""

import hashlib
import json
import os
import re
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
        fail("gio %s failed: %s" % (" ".join(map(os.fsdecode, args)),
                                    done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="surrogateescape")  # paths may be any bytes


def trash_listing(env):
    """gio's view of the Trash: {uri: original path as bytes}, read back from each record.
    gio writes a path's bytes outside printable ASCII, and the backslash, as \\xNN."""
    items = {}
    for line in gio(env, "list", "-u", "-a", "trash::orig-path", "trash:///").splitlines():
        if not line:
            continue
        fields = line.split("\t")
        key = "trash::orig-path="
        paths = [field[len(key):] for field in fields if field.startswith(key)]
        if len(paths) != 1:
            fail("gio lists no original path for " + fields[0])
        raw = os.fsencode(paths[0])
        items[fields[0]] = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m[1], 16)]), raw)
    return items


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
    downloads = os.path.join(os.fsencode(home), b"Downloads")
    original = os.path.join(downloads, b"Big file 100% #1.iso")
    long_names = [
        b"y" * 246 + b".iso",
        "\u20ac".encode() * 80 + b".iso",
        b"r\xe9sum\xe9 " * 35 + b".pdf",
    ]
    originals = [original] + [os.path.join(downloads, name) for name in long_names]
    before = {}
    for path in originals:
        make_file(path, 11 * 1048576, MONTH)
        before[path] = (digest(path), os.stat(path).st_mtime_ns)
    orvane = Session(env)
    scan = orvane.ask("scan_large_files")
    # The home folder is the test's own: everything the scan found was made above.
    if len(scan["files"]) != len(originals):
        fail("the scan found %d files, not %d: %s" % (len(scan["files"]), len(originals), scan))
    ids = {f["id"]: f["name"] for f in scan["files"]}
    moved = orvane.ask("trash_reviewed_files", {"ids": list(ids)})
    orvane.close()
    if not moved.startswith("Moved %d files to Trash." % len(originals)):
        fail("unexpected answer: " + moved)
    for path in originals:
        if os.path.lexists(path):
            fail("%r is still at its place after the move" % path)
    trashed = os.listdir(os.path.join(os.fsencode(trash), b"files"))
    limit = os.pathconf(os.path.join(trash, "info"), "PC_NAME_MAX")
    for name in trashed:
        if len(name) + len(b".trashinfo") > limit:
            fail("%r does not leave room for its record" % name)
    whole = [("Orvane-%s-%s" % (i, n)).encode() for i, n in ids.items()]
    cut = [name for name in trashed if name not in whole]
    if len(cut) != len(long_names):
        fail("expected %d cut names in the Trash, found %r" % (len(long_names), cut))
    listed = trash_listing(env)
    if sorted(listed.values()) != sorted(originals):
        fail("gio lists these original paths: %r" % sorted(listed.values()))
    for uri, path in listed.items():
        if path.isascii():
            gio(env, "trash", "--restore", uri)
        else:
            # gio's own --restore (GLib 2.74) puts any name with bytes outside ASCII back under its
            # escaped text ("caf\xc3\xa9"), even for what gio trashed itself: such items go
            # back through the Trash with gio move, to the path gio read from the record.
            gio(env, "move", uri, path)
    for path in originals:
        if not os.path.isfile(path) or digest(path) != before[path][0]:
            fail("gio did not restore %r unchanged" % path)
        if os.stat(path).st_mtime_ns != before[path][1]:
            fail("the restored file's time changed: %r" % path)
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
