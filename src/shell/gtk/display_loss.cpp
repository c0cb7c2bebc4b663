#include "shell/gtk/display_loss.h"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <unistd.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace orvane::gtk {
namespace {

#ifdef GDK_WINDOWING_X11
// Xlib's handler takes no data, hence these statics, set only while a marker is owned.
int marker_folder_fd = -1;
const char* marker_file = nullptr;
XIOErrorHandler gdk_handler = nullptr;

int on_display_lost(Display* display) {
  if (marker_folder_fd >= 0) (void)unlinkat(marker_folder_fd, marker_file, 0);
  // GDK's own handler says what happened and ends the process.
  return gdk_handler != nullptr ? gdk_handler(display) : 0;
}
#endif

}  // namespace

DisplayLossEndsCleanly::DisplayLossEndsCleanly(int marker_folder, const char* marker_name) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (marker_folder < 0 || display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  marker_folder_fd = marker_folder;
  marker_file = marker_name;
  gdk_handler = XSetIOErrorHandler(on_display_lost);
  installed_ = true;
#else
  (void)marker_folder;
  (void)marker_name;
#endif
}

DisplayLossEndsCleanly::~DisplayLossEndsCleanly() {
#ifdef GDK_WINDOWING_X11
  if (!installed_) return;
  XSetIOErrorHandler(gdk_handler);
  marker_folder_fd = -1;
#endif
}

}  // namespace orvane::gtk
