#pragma once

// The status item's menu and what its menu items and clicks do. No GUI types: the GTK adapter
// delivers menu choices and clicks here, and tests drive it with a recording desktop.

#include <array>
#include <string_view>

#include "shell/desktop.h"

namespace orvane {

struct MenuItemDefinition {
  std::string_view id;    // empty for a separator
  std::string_view text;  // empty for a separator
};

// The menu, top to bottom.
inline constexpr std::array<MenuItemDefinition, 4> kStatusMenu{{
    {"open_today", "Open Today"},
    {"refresh_health", "Refresh Health"},
    {"", ""},
    {"quit", "Quit Orvane"},
}};

enum class MouseButton { kLeft, kRight, kMiddle };
enum class ButtonState { kDown, kUp };

// Ends the application's event loop; the process then exits with `status`.
class AppExit {
 public:
  virtual ~AppExit() = default;
  virtual void exit(int status) = 0;
};

// A chosen menu item, by identifier. Unknown identifiers do nothing.
void handle_menu_item(Desktop& desktop, AppExit& app, std::string_view id);

// A click on the status item: only the release of the left button shows the Quick check-in.
void handle_status_click(Desktop& desktop, MouseButton button, ButtonState state);

}  // namespace orvane
