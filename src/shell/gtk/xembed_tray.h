#pragma once

namespace orvane::gtk {

// Whether an XEmbed system tray runs on the default display's screen.
bool xembed_tray_present();

}  // namespace orvane::gtk
