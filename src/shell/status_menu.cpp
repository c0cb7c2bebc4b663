#include "shell/status_menu.h"

#include "shell/window_control.h"

namespace orvane {

void handle_menu_item(Desktop& desktop, AppExit& app, std::string_view id) {
  if (id == "quit") {
    app.exit(0);
  } else if (id == "refresh_health") {
    show_quick_checkin(desktop);
    (void)desktop.send_event("orvane-refresh");  // best effort, like every event
  } else if (id == "open_today") {
    show_today(desktop);
  }
}

void handle_status_click(Desktop& desktop, MouseButton button, ButtonState state) {
  if (button != MouseButton::kLeft || state != ButtonState::kUp) return;
  // Beside the icon when the item knows where it is.
  StatusItem* item = desktop.find_status_item(kStatusItemId);
  const std::optional<ScreenArea> anchor = item != nullptr ? item->anchor() : std::nullopt;
  if (anchor) {
    show_quick_checkin_beside(desktop, *anchor);
  } else {
    show_quick_checkin(desktop);
  }
}

}  // namespace orvane
