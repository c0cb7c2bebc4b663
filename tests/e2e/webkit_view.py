"""Another desktop app with a web view, as a user may run beside Orvane: a GTK window whose WebKit
view shows a small page. Prints "LOADED" once the page has loaded; ends on SIGTERM or SIGINT.

Run with the system's Python (python3-gi) on the display in $DISPLAY."""

import signal

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    window = Gtk.Window(title="Another web view")
    window.set_default_size(320, 240)
    view = WebKit2.WebView()
    # Xvfb has no GPU; the software path is what a headless machine has.
    view.get_settings().set_hardware_acceleration_policy(
        WebKit2.HardwareAccelerationPolicy.NEVER)

    def on_load_changed(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            print("LOADED", flush=True)

    view.connect("load-changed", on_load_changed)
    view.load_html("<!doctype html><title>other</title><p>Another app's page.</p>", None)
    window.add(view)
    window.connect("destroy", lambda _window: Gtk.main_quit())
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
