/*
 * Two X11-only probes, each false for a null argument or a non-X11 backend, so callers on other
 * backends take their fallbacks.
 */
#include "shell/gtk/x11_checks.h"

#include <gdk/gdkx.h>

#include <string_view>

namespace orvane::gtk {

bool on_x11(GdkWindow* window) {
  return window != nullptr && GDK_IS_X11_DISPLAY(gdk_window_get_display(window));
}

bool x11_without_window_manager(GdkScreen* screen) {
  return screen != nullptr && GDK_IS_X11_SCREEN(screen) &&
         std::string_view(gdk_x11_screen_get_window_manager_name(screen)) == "unknown";
}

}  // namespace orvane::gtk
