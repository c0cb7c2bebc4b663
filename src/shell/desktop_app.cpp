/*
 * Starts the desktop app. It creates the hidden window wired to the dispatcher, builds the status
 * item and its menu, picks the first view, then runs the event loop and returns its exit status.
 * Each failure before the loop is written to errors and ends with status 1.
 */
#include "shell/desktop_app.h"

#include <array>
#include <ostream>

namespace orvane {
namespace {

// Non-zero: the app did not run as asked.
constexpr int kAbnormalEnd = 1;

int shell_failure(std::ostream& errors, const std::string& error) {
  errors << "error while running Orvane: " << error << "\n";
  return kAbnormalEnd;
}

}  // namespace

Status set_up_status_item(ShellPlatform& shell, std::span<const unsigned char> status_image) {
  // layout holds every menu entry in menu order, separators included, while only entries with a
  // non-empty id get a created item.
  std::array<std::string_view, kStatusMenu.size()> layout{};
  for (size_t i = 0; i < kStatusMenu.size(); ++i) {
    const MenuItemDefinition& item = kStatusMenu[i];
    layout[i] = item.id;
    if (item.id.empty()) continue;  // a separator is part of the menu, not an item
    if (auto created = shell.create_menu_item(item.id, item.text); !created) return created;
  }
  if (auto built = shell.build_menu(layout); !built) return built;
  if (auto decoded = shell.decode_status_image(status_image); !decoded) return decoded;

  StatusItemDefinition definition;
  // The callbacks capture shell by reference, so shell must outlive the status item.
  definition.on_menu_item = [&shell](std::string_view id) { handle_menu_item(shell, shell, id); };
  definition.on_click = [&shell](MouseButton button, ButtonState state) {
    handle_status_click(shell, button, state);
  };
  return shell.create_status_item(definition);
}

int run_desktop_app(ShellPlatform& shell, CommandDispatcher& dispatcher,
                    std::span<const unsigned char> status_image, ShowAtStart show,
                    std::ostream& errors) {
  const WindowDefinition window;
  auto handler = [&dispatcher](std::string_view name, const nlohmann::json& arguments,
                               CommandReply reply) {
    dispatcher.dispatch(name, arguments, std::move(reply));
  };
  auto on_request = [&shell](WindowRequest request) {
    handle_window_request(shell, shell, request, shell.status_item_has_host());
  };
  if (auto created = shell.create_window(window, handler, on_request); !created) {
    return shell_failure(errors, created.error());
  }
  // The setup error is written without the prefix that other failures get.
  if (auto set_up = set_up_status_item(shell, status_image); !set_up) {
    errors << set_up.error() << "\n";
    return kAbnormalEnd;
  }
  // Without anything showing the status item the app would be invisible; open the small view.
  if (show == ShowAtStart::kNothing && !shell.status_item_has_host()) {
    show = ShowAtStart::kQuickCheckin;
  }
  // At most one view opens, because show holds a single value; kNothing leaves both views closed.
  if (show == ShowAtStart::kToday) show_today(shell);
  if (show == ShowAtStart::kQuickCheckin) show_quick_checkin(shell);

  auto ended = shell.run();
  // When the loop ran, its own exit status is returned unchanged.
  if (!ended) return shell_failure(errors, ended.error());
  return ended.value();
}

}  // namespace orvane
