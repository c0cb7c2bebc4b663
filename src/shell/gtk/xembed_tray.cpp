// Kept apart from the rest of the shell: Xlib defines macros (Status, None) that clash with it.
#include "shell/gtk/xembed_tray.h"

#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <memory>
#include <string>

namespace orvane::gtk {

bool xembed_tray_present() {
#ifdef GDK_WINDOWING_X11
  // Presence means some client owns the per-screen tray selection named after the default screen
  // number, for example "_NET_SYSTEM_TRAY_S0" on screen 0.
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
#else
  return false;
#endif
}

#ifdef GDK_WINDOWING_X11
namespace {

// The atoms are interned once, so each root event is checked by comparing integers.
struct ManagerWatch {
  std::function<void()> on_new_manager;
  Atom manager = 0;
  Atom selection = 0;
};

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(native);
  const auto* watch = static_cast<const ManagerWatch*>(data);
  if (event->type == ClientMessage && event->xclient.message_type == watch->manager &&
      static_cast<Atom>(event->xclient.data.l[1]) == watch->selection) {
    watch->on_new_manager();
  }
  // Always continues, so GDK still processes every root event.
  return GDK_FILTER_CONTINUE;
}

}  // namespace
#endif

std::function<void()> watch_xembed_tray_manager(std::function<void()> on_new_manager) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  // Returns a no-op remover, so callers can always call what they get back.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return [] {};
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  auto watch = std::make_shared<ManagerWatch>();
  watch->on_new_manager = std::move(on_new_manager);
  watch->manager = XInternAtom(xdisplay, "MANAGER", False);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  watch->selection = XInternAtom(xdisplay, selection.c_str(), False);
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  // The announcement goes to the root window's structure listeners.
  gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_STRUCTURE_MASK));
  gdk_window_add_filter(root, on_root_event, watch.get());
  // The remover captures the shared watch, so the filter's data pointer stays valid at least until
  // the remover runs.
  return [root, watch] { gdk_window_remove_filter(root, on_root_event, watch.get()); };
#else
  (void)on_new_manager;
  return [] {};
#endif
}

}  // namespace orvane::gtk
