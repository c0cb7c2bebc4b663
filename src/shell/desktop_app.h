#pragma once

// Start-up of the desktop app, independent of the toolkit: the window definition, the setup step
// that builds the status item and its menu, showing a view on request, and the event loop.

#include <functional>
#include <iosfwd>
#include <span>
#include <string_view>

#include "shell/command_dispatcher.h"
#include "shell/desktop.h"
#include "shell/status_menu.h"
#include "shell/window_control.h"
#include "util/result.h"

namespace orvane {

struct WindowDefinition {
  std::string_view label = "main";
  std::string_view title = "Orvane";
  int width = 560;
  int height = 640;
  int min_width = 360;
  int min_height = 520;
  bool visible = false;
};

// What the window's close button and keyboard shortcuts ask for; called on the main thread.
using WindowRequestHandler = std::function<void(WindowRequest)>;

// How the page's calls reach the command table; `reply` may be called from any thread.
using CommandHandler =
    std::function<void(std::string_view name, const nlohmann::json& arguments, CommandReply reply)>;

struct StatusItemDefinition {
  std::string_view id = "orvane";
  std::string_view title = "...";
  std::string_view tooltip = "Orvane is starting";
  bool left_click_opens_menu = false;
  std::function<void(std::string_view item_id)> on_menu_item;
  std::function<void(MouseButton, ButtonState)> on_click;
};

// The operations of the web-view shell that start-up needs. Every handler it is given is called on
// the main thread.
class ShellPlatform : public Desktop, public AppExit {
 public:
  // Creates the window hidden and starts loading the page; every call from the page goes to
  // `handler`, and closing the window or its shortcuts go to `on_request` instead of closing it.
  virtual Status create_window(const WindowDefinition& definition, CommandHandler handler,
                               WindowRequestHandler on_request) = 0;
  virtual Status create_menu_item(std::string_view id, std::string_view text) = 0;
  // The menu from items already created, top to bottom; an empty identifier is a separator.
  virtual Status build_menu(std::span<const std::string_view> item_ids) = 0;
  virtual Status decode_status_image(std::span<const unsigned char> png) = 0;
  virtual Status create_status_item(const StatusItemDefinition& definition) = 0;
  // Whether something on the desktop shows the status item; when nothing does, the window is the
  // only way in.
  virtual bool status_item_has_host() = 0;
  // Runs the event loop until the app exits; the exit status, or why the loop failed.
  virtual Result<int> run() = 0;
};

enum class ShowAtStart { kNothing, kToday, kQuickCheckin };

// The setup step: the menu items, the menu, the image and the status item, in that order. The
// first failure ends it.
Status set_up_status_item(ShellPlatform& shell, std::span<const unsigned char> status_image);

// Starts the desktop app on `shell` with `dispatcher` as the only command handler and runs it
// until it ends. Returns the process's exit status; start-up failures are written to `errors`.
int run_desktop_app(ShellPlatform& shell, CommandDispatcher& dispatcher,
                    std::span<const unsigned char> status_image, ShowAtStart show,
                    std::ostream& errors);

}  // namespace orvane
