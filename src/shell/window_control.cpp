#include "shell/window_control.h"

#include <algorithm>
#include <string>

namespace orvane {
namespace {

struct WindowSize {
  int min_width, min_height, width, height;
};

void show_at(Desktop& desktop, const WindowSize& size, std::string_view event) {
  AppWindow* window = desktop.find_window(kMainWindowLabel);
  if (window == nullptr) return;
  // The minimum goes first so that shrinking and growing both work from any current size.
  // Every step is best effort; their outcomes are deliberately ignored.
  (void)window->set_min_size(size.min_width, size.min_height);
  (void)window->set_size(size.width, size.height);
  (void)window->show();
  (void)window->unminimize();
  (void)window->focus();
  (void)desktop.send_event(event);
}

}  // namespace

void show_today(Desktop& desktop) {
  show_at(desktop, {1040, 720, 1180, 820}, "orvane-show-today");
}

void show_quick_checkin(Desktop& desktop) {
  show_at(desktop, {360, 480, 440, 560}, "orvane-show-quick-checkin");
}

std::string_view health_word(std::string_view health_state) {
  if (health_state == "critical") return "needs immediate attention";
  if (health_state == "attention") return "needs attention";
  return "is healthy";
}

Status update_tray_score(Desktop& desktop, uint8_t system_score, std::string_view health_state,
                         std::optional<uint8_t> lowest_today) {
  StatusItem* item = desktop.find_status_item(kStatusItemId);
  if (item == nullptr) return Done{};
  const std::string score = std::to_string(system_score);
  if (auto titled = item->set_title(score); !titled) {
    return Failure{"Could not update menu bar score: " + titled.error()};
  }
  std::string tooltip = "Orvane " + std::string(health_word(health_state)) + ": " + score +
                        ". Open for current measurements.";
  // The score shown now is one of today's too, whether or not history has it yet.
  if (lowest_today) {
    tooltip += " Lowest today: " + std::to_string(std::min(*lowest_today, system_score)) + ".";
  }
  if (auto described = item->set_tooltip(tooltip); !described) {
    return Failure{"Could not update menu bar tooltip: " + described.error()};
  }
  return Done{};
}

}  // namespace orvane
