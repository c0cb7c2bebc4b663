#pragma once

// A desktop for tests of the window and status-item logic.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop.h"

namespace orvane::testing {

// Records every desktop operation in order; any operation can be made to fail.
class RecordingDesktop : public Desktop, public AppWindow, public StatusItem {
 public:
  std::vector<std::string> log;
  bool has_window = true;
  bool has_status_item = true;
  std::string failing;                    // the operation that fails, by its log word
  std::optional<ScreenArea> area;         // the work area the window reports
  std::optional<FrameExtents> extents;    // the decorations the window manager reports
  std::optional<ScreenArea> shown_frame;  // where the frame is while shown
  std::optional<ScreenArea> item_anchor;  // where the status item says it is

  AppWindow* find_window(std::string_view label) override {
    return has_window && label == "main" ? this : nullptr;
  }
  StatusItem* find_status_item(std::string_view id) override {
    return has_status_item && id == "orvane" ? this : nullptr;
  }
  Status send_event(std::string_view name) override { return record("event " + std::string(name)); }
  Status set_min_size(int w, int h) override { return record(size_word("min", w, h)); }
  Status set_size(int w, int h) override { return record(size_word("size", w, h)); }
  Status show() override { return record("show"); }
  Status unminimize() override { return record("unminimize"); }
  Status focus() override { return record("focus"); }
  Status hide() override { return record("hide"); }
  std::optional<ScreenArea> work_area() override { return area; }
  std::optional<FrameExtents> frame_extents() override { return extents; }
  std::optional<ScreenArea> frame() override { return shown_frame; }
  Status move(int x, int y) override {
    if (shown_frame) {
      shown_frame->x = x;
      shown_frame->y = y;
    }
    return record("move " + std::to_string(x) + "," + std::to_string(y));
  }
  Status set_title(std::string_view title) override {
    return record("title " + std::string(title));
  }
  Status set_tooltip(std::string_view text) override {
    return record("tooltip " + std::string(text));
  }
  Status set_health(std::string_view state) override {
    return record("health " + std::string(state));
  }
  std::optional<ScreenArea> anchor() override { return item_anchor; }

  // Logs `entry`; fails when it starts with the failing word.
  Status record(std::string entry) {
    log.push_back(entry);
    if (!failing.empty() && entry.starts_with(failing)) return Failure{"the item is gone"};
    return Done{};
  }

 private:
  static std::string size_word(const char* what, int w, int h) {
    return std::string(what) + " " + std::to_string(w) + "x" + std::to_string(h);
  }
};

}  // namespace orvane::testing
