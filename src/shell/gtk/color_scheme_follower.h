#pragma once

// GTK 3 does not read the settings portal itself: this asks the portal for the desktop's
// colour-scheme preference, follows its changes, and sets GTK's
// gtk-application-prefer-dark-theme, which WebKitGTK's prefers-color-scheme follows too. Without a
// portal (or with no preference) the GTK theme's own variant decides.

#include <gio/gio.h>

namespace orvane::gtk {

class ColorSchemeFollower {
 public:
  // Starts asking; answers arrive on the main loop.
  ColorSchemeFollower();
  ~ColorSchemeFollower();
  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

 private:
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant* parameters, gpointer self);
  void apply(GVariant* value);

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  unsigned subscription_ = 0;
  // The theme's own choice, restored when the desktop states no preference.
  gboolean theme_default_ = FALSE;
};

}  // namespace orvane::gtk
