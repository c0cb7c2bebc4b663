#pragma once

// The status item on a Linux desktop. Two kinds sit behind StatusItem: a StatusNotifierItem (the
// indicator library) where a StatusNotifierWatcher is on the session bus, which shows the title
// as a label beside the icon but has no tooltip and no left click of its own; otherwise an XEmbed
// tray icon, which has a tooltip and real clicks but no label.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "shell/desktop.h"
#include "shell/status_menu.h"

namespace orvane::gtk {

struct TrayItemSetup {
  std::string id;
  std::string title;
  std::string tooltip;
  GdkPixbuf* image = nullptr;  // borrowed
  std::span<const unsigned char> png;
  GtkMenu* menu = nullptr;  // borrowed; the item keeps its own reference
  std::function<void(MouseButton, ButtonState)> on_click;
};

class TrayItem : public StatusItem {
 public:
  // Whether something on the desktop shows the item.
  virtual bool has_host() const = 0;
  virtual bool is_status_notifier() const = 0;
};

// Whether a StatusNotifierWatcher owns its name on the session bus.
bool status_notifier_watcher_present();

// The kind the desktop supports, created and shown; or why it could not be.
Result<std::unique_ptr<TrayItem>> create_tray_item(const TrayItemSetup& setup);
// Each kind by itself.
Result<std::unique_ptr<TrayItem>> create_status_notifier_item(const TrayItemSetup& setup);
Result<std::unique_ptr<TrayItem>> create_xembed_item(const TrayItemSetup& setup);

}  // namespace orvane::gtk
