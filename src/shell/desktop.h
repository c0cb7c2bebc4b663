#pragma once

// The narrow seam between the application logic and whatever draws windows and the status item.
// The GTK adapter implements it; tests use a recording fake; the command line has no desktop.

#include <optional>
#include <string_view>

#include "util/result.h"

namespace orvane {

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the window manager draws around a window's content (title bar, borders), in logical points.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

class AppWindow {
 public:
  virtual ~AppWindow() = default;
  // Sizes in logical points. Each operation may fail with a description of why.
  virtual Status set_min_size(int width, int height) = 0;
  virtual Status set_size(int width, int height) = 0;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status focus() = 0;
  virtual Status hide() = 0;
  // The usable part of the monitor the window is on (without panels), in logical points; none
  // when it cannot be known.
  virtual std::optional<ScreenArea> work_area() = 0;
  // The decorations around the content, once the window manager has said what it draws; none
  // before the window was first shown, or where nobody says (a compositor that keeps it private).
  virtual std::optional<FrameExtents> frame_extents() = 0;
  // The frame's place and size on the screen, decorations included; none when not shown or when
  // the window system keeps positions to itself (Wayland).
  virtual std::optional<ScreenArea> frame() = 0;
  // Moves the frame's top left corner to (x, y).
  virtual Status move(int x, int y) = 0;
  // Moves the Quick check-in's frame beside a status item at `anchor`, inside the work area. By
  // default from the steps above; a window drawn by another process has that process place it.
  virtual Status place_quick_checkin_beside(const ScreenArea& anchor);
};

class StatusItem {
 public:
  virtual ~StatusItem() = default;
  virtual Status set_title(std::string_view title) = 0;
  virtual Status set_tooltip(std::string_view tooltip) = 0;
  // The health state the next title goes with ("healthy", "attention", "critical" or any other
  // text), for items that draw the score themselves.
  virtual Status set_health(std::string_view health_state) = 0;
  // Where the item was shown or last clicked on the screen, in logical points, to open the Quick
  // check-in beside it; none where that cannot be known.
  virtual std::optional<ScreenArea> anchor() { return std::nullopt; }
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Null when there is no such window (it was closed) or no such status item.
  virtual AppWindow* find_window(std::string_view label) = 0;
  virtual StatusItem* find_status_item(std::string_view identifier) = 0;
  // Sends a named event with an empty payload to every listener of the page. May be called from a
  // worker thread (progress of long work); the event then reaches the page from the main loop.
  virtual Status send_event(std::string_view name) = 0;
};

// A desktop with no window and no status item, as on the command line.
class NoDesktop final : public Desktop {
 public:
  AppWindow* find_window(std::string_view) override { return nullptr; }
  StatusItem* find_status_item(std::string_view) override { return nullptr; }
  Status send_event(std::string_view) override { return Done{}; }
};

}  // namespace orvane
