"""A stand-in for logind on the system bus named by DBUS_SYSTEM_BUS_ADDRESS (a private bus of the
test): owns org.freedesktop.login1, prints READY, and for each line "sleep" or "wake" on its
standard input sends the Manager's PrepareForSleep signal with true or false, then prints SENT."""

import sys

from gi.repository import Gio, GLib

PATH = "/org/freedesktop/login1"
INTERFACE = "org.freedesktop.login1.Manager"


def on_line(channel, condition, connection):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    word = line.strip()
    if word in ("sleep", "wake"):
        connection.emit_signal(None, PATH, INTERFACE, "PrepareForSleep",
                               GLib.Variant("(b)", (word == "sleep",)))
        connection.flush_sync(None)
        print("SENT", flush=True)
    return True


def on_name(connection, name):
    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      lambda ch, cond: on_line(sys.stdin, cond, connection))
    print("READY", flush=True)


def on_lost(connection, name):
    print("LOST", flush=True)
    sys.exit(1)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SYSTEM, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE, None,
                 on_name, on_lost)
loop.run()
