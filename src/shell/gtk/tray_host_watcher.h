#pragma once

// The status item follows the desktop's tray host for the whole session: a panel that starts
// after Orvane (at login it often does), restarts, or changes kind. A StatusNotifierWatcher on the
// session bus is preferred; without one the XEmbed tray is used (and GTK re-docks its icon in a
// tray that appears later by itself). The title, tooltip and health go with the item when it
// changes kind.

#include <memory>

#include "shell/gtk/status_items.h"

namespace orvane::gtk {

// The item of the kind the desktop supports now, replaced by the other kind whenever the
// StatusNotifierWatcher appears or goes, or an XEmbed tray manager announces itself.
Result<std::unique_ptr<TrayItem>> create_following_tray_item(const TrayItemSetup& setup);

}  // namespace orvane::gtk
