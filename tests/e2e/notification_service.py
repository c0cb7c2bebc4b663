"""A notification service for the session bus that records instead of showing: takes the name
org.freedesktop.Notifications, appends one JSON line per notification to the file named on the
command line, prints READY, and on its own test interface clicks a notification (sends
ActionInvoked with the "default" action, as a desktop does when the user clicks the bubble).
With --hold after the file, it records each notification but holds back its answer to Notify
until Release is called, as a stuck service would."""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.orvane.test.Recorder">
    <method name="Click"><arg type="u" direction="in"/></method>
    <method name="Release"/>
  </interface>
</node>
"""

PATH = "/org/freedesktop/Notifications"
record_path = sys.argv[1]
hold = sys.argv[2:] == ["--hold"]
next_id = [0]
held = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        app, _replaces, _icon, summary, body, actions, hints, _timeout = parameters.unpack()
        next_id[0] += 1
        urgency = hints.get("urgency")
        with open(record_path, "a") as record:
            record.write(json.dumps({"id": next_id[0], "app": app, "summary": summary,
                                     "body": body, "actions": actions,
                                     "urgency": urgency}) + "\n")
        answer = GLib.Variant("(u)", (next_id[0],))
        if hold:
            held.append((invocation, answer))
        else:
            invocation.return_value(answer)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("recorder", "orvane-tests", "1", "1.2")))
    elif method == "Release":
        for waiting, answer in held:
            waiting.return_value(answer)
        held.clear()
        invocation.return_value(None)
    elif method == "Click":
        (notification,) = parameters.unpack()
        connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                               GLib.Variant("(us)", (notification, "default")))
        invocation.return_value(None)
    else:
        invocation.return_value(None)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda connection, name: print("READY", flush=True),
                 lambda connection, name: sys.exit(1))
GLib.MainLoop().run()
