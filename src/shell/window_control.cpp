/*
 * Sizes, places and shows the main window, and keeps the status item's title and tooltip in step
 * with the page's score. fit_window does the core work: it cuts the wanted size down to the work
 * area less the frame decorations, sets the minimum and then the size, and moves the frame back
 * inside the area through keep_inside and fit_span. show_at runs it before showing, unminimizing
 * and focusing the window, then sends the event that tells the page which view to draw. Close and
 * quit requests end in handle_window_request, which either hides the window or exits the app.
 */
#include "shell/window_control.h"

#include <algorithm>
#include <string>

namespace orvane {
namespace {

void show_at(Desktop& desktop, const WindowSize& wanted, std::string_view event) {
  AppWindow* window = desktop.find_window(kMainWindowLabel);
  if (window == nullptr) return;
  // Every step is best effort; their outcomes are deliberately ignored.
  fit_window(*window, wanted);
  (void)window->show();
  (void)window->unminimize();
  (void)window->focus();
  (void)desktop.send_event(event);
}

// Pulls the start back by however far the span's end passes the area's end, then clamps it to the
// area's start, so a span longer than the area starts at the area's start. Example: start 1800,
// length 400 in 0..1920 gives past_end 280 and start 1520; start -100, length 50 gives 0.
int fit_span(int start, int length, int area_start, int area_length) {
  const int past_end = start + length - (area_start + area_length);
  if (past_end > 0) start -= past_end;
  return std::max(start, area_start);
}

}  // namespace

WindowSize fit_to_area(const WindowSize& size, const ScreenArea& area) {
  // An area too small to hold anything says nothing useful about the screen.
  if (area.width <= 0 || area.height <= 0) return size;
  // Example: kTodaySize {900, 600, 1180, 820} in a 1000 x 700 area becomes {900, 600, 1000, 700}.
  return {std::min(size.min_width, area.width), std::min(size.min_height, area.height),
          std::min(size.width, area.width), std::min(size.height, area.height)};
}

ScreenArea content_area(const ScreenArea& area, const FrameExtents& frame) {
  return {area.x + frame.left, area.y + frame.top, area.width - frame.left - frame.right,
          area.height - frame.top - frame.bottom};
}

void fit_window(AppWindow& window, const WindowSize& wanted) {
  const std::optional<ScreenArea> area = window.work_area();
  const FrameExtents frame = window.frame_extents().value_or(kAssumedFrame);
  // With no known work area the wanted size is used unchanged.
  const WindowSize size = area ? fit_to_area(wanted, content_area(*area, frame)) : wanted;
  // The minimum goes first so that shrinking and growing both work from any current size.
  (void)window.set_min_size(size.min_width, size.min_height);
  (void)window.set_size(size.width, size.height);
  const std::optional<ScreenArea> shown = window.frame();
  if (!area || !shown) return;
  // Combines the frame's current position with the size just requested plus the decorations, so
  // the move accounts for the new size.
  const ScreenArea outer{shown->x, shown->y, size.width + frame.left + frame.right,
                         size.height + frame.top + frame.bottom};
  const ScreenArea placed = keep_inside(outer, *area);
  if (placed.x != shown->x || placed.y != shown->y) (void)window.move(placed.x, placed.y);
}

bool keep_window_inside(AppWindow& window, const WindowSize& wanted) {
  const std::optional<ScreenArea> area = window.work_area();
  const std::optional<ScreenArea> shown = window.frame();
  // A missing area or frame, or an empty area, counts as not acting.
  if (!area || !shown || area->width <= 0 || area->height <= 0) return false;
  const bool inside = shown->x >= area->x && shown->y >= area->y &&
                      shown->x + shown->width <= area->x + area->width &&
                      shown->y + shown->height <= area->y + area->height;
  if (inside) return false;
  fit_window(window, wanted);
  return true;
}

ScreenArea keep_inside(const ScreenArea& window, const ScreenArea& area) {
  if (area.width <= 0 || area.height <= 0) return window;
  return {fit_span(window.x, window.width, area.x, area.width),
          fit_span(window.y, window.height, area.y, area.height), window.width, window.height};
}

void show_today(Desktop& desktop) {
  show_at(desktop, kTodaySize, "orvane-show-today");
}

void show_quick_checkin(Desktop& desktop) {
  show_at(desktop, kQuickCheckinSize, "orvane-show-quick-checkin");
}

ScreenArea place_beside(const ScreenArea& anchor, int width, int height, const ScreenArea& area) {
  // Compares centres. Example: an anchor at y 0 with height 30 in a 0..1080 area has 15 < 540, so
  // the frame goes below, at y 30.
  const bool upper_half = anchor.y + anchor.height / 2 < area.y + area.height / 2;
  // Example: an anchor at x 1800 with width 40 and a frame 448 wide gives 1820 - 224 = 1596,
  // before keep_inside.
  const ScreenArea beside{anchor.x + anchor.width / 2 - width / 2,
                          upper_half ? anchor.y + anchor.height : anchor.y - height, width, height};
  return keep_inside(beside, area);
}

Status AppWindow::place_quick_checkin_beside(const ScreenArea& anchor) {
  const std::optional<ScreenArea> area = work_area();
  if (!area) return Done{};  // nowhere known to place it: the window system does
  const FrameExtents frame = frame_extents().value_or(kAssumedFrame);
  const WindowSize size = fit_to_area(kQuickCheckinSize, content_area(*area, frame));
  const ScreenArea placed = place_beside(anchor, size.width + frame.left + frame.right,
                                         size.height + frame.top + frame.bottom, *area);
  return move(placed.x, placed.y);
}

void show_quick_checkin_beside(Desktop& desktop, const ScreenArea& anchor) {
  AppWindow* window = desktop.find_window(kMainWindowLabel);
  if (window == nullptr) return;
  (void)window->place_quick_checkin_beside(anchor);  // best effort, like every window step
  show_quick_checkin(desktop);
}

void handle_window_request(Desktop& desktop, AppExit& app, WindowRequest request,
                           bool status_item_shown) {
  AppWindow* window = desktop.find_window(kMainWindowLabel);
  // Only a close request, with a status item shown and the window found, hides the window;
  // everything else, including a close when the window is missing, exits with 0.
  if (request == WindowRequest::kClose && status_item_shown && window != nullptr) {
    (void)window->hide();  // best effort, like every window step
    return;
  }
  app.exit(0);
}

std::string_view health_word(std::string_view health_state) {
  if (health_state == "critical") return "needs immediate attention";
  if (health_state == "attention") return "needs attention";
  // Any other state, the empty one included, reads as healthy.
  return "is healthy";
}

Status update_tray_score(Desktop& desktop, uint8_t system_score, std::string_view health_state,
                         std::optional<uint8_t> lowest_today) {
  StatusItem* item = desktop.find_status_item(kStatusItemId);
  // With no status item there is nothing to update, and that counts as success.
  if (item == nullptr) return Done{};
  // Only items that draw the score use the state; failing to keep it changes no text.
  (void)item->set_health(health_state);
  const std::string score = std::to_string(system_score);
  if (auto titled = item->set_title(score); !titled) {
    return Failure{"Could not update menu bar score: " + titled.error()};
  }
  std::string tooltip = "Orvane " + std::string(health_word(health_state)) + ": " + score +
                        ". Open for current measurements.";
  // The score shown now is one of today's too, whether or not history has it yet.
  if (lowest_today) {
    // Example: a lowest of 70 and a current score of 55 shows 55.
    tooltip += " Lowest today: " + std::to_string(std::min(*lowest_today, system_score)) + ".";
  }
  if (auto described = item->set_tooltip(tooltip); !described) {
    return Failure{"Could not update menu bar tooltip: " + described.error()};
  }
  return Done{};
}

}  // namespace orvane
