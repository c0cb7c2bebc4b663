#pragma once

// Questions only X11 can answer, kept apart: the X11 headers define names (Status, None) that
// clash with Orvane's own.

#include <gdk/gdk.h>

namespace orvane::gtk {

// Whether `window` lives on an X11 display, where positions and frames are known.
bool on_x11(GdkWindow* window);

// Whether `screen` is an X11 screen with no window manager running (so nothing frames windows).
bool x11_without_window_manager(GdkScreen* screen);

}  // namespace orvane::gtk
