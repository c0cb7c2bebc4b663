#pragma once

#include <functional>

namespace orvane::gtk {

// Whether an XEmbed system tray runs on the default display's screen.
bool xembed_tray_present();

// Calls `on_new_manager` on the main loop whenever a tray takes the tray selection of the default
// screen (the MANAGER message trays send to the root window), until the returned function is
// called. Does nothing off X11.
std::function<void()> watch_xembed_tray_manager(std::function<void()> on_new_manager);

}  // namespace orvane::gtk
