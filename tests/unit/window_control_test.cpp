#include "shell/window_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// Records every desktop operation in order; any operation can be made to fail.
class RecordingDesktop final : public Desktop, public AppWindow, public StatusItem {
 public:
  std::vector<std::string> log;
  bool has_window = true;
  bool has_status_item = true;
  std::string failing;  // the operation that fails, by its log word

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
  Status set_title(std::string_view title) override {
    return record("title " + std::string(title));
  }
  Status set_tooltip(std::string_view text) override {
    return record("tooltip " + std::string(text));
  }

 private:
  static std::string size_word(const char* what, int w, int h) {
    return std::string(what) + " " + std::to_string(w) + "x" + std::to_string(h);
  }
  Status record(std::string entry) {
    log.push_back(entry);
    if (!failing.empty() && entry.starts_with(failing)) return Failure{"the item is gone"};
    return Done{};
  }
};

TEST(ShowWindow, SetsMinimumBeforeSizeThenShowsAndTellsThePage) {
  RecordingDesktop desktop;
  desktop.failing = "show";  // a failing step does not stop the next ones
  show_quick_checkin(desktop);
  show_today(desktop);
  EXPECT_EQ(desktop.log, (std::vector<std::string>{
                             "min 360x480", "size 440x560", "show", "unminimize", "focus",
                             "event orvane-show-quick-checkin", "min 1040x720", "size 1180x820",
                             "show", "unminimize", "focus", "event orvane-show-today"}));
}

TEST(ShowWindow, WithoutAWindowNothingHappens) {
  RecordingDesktop desktop;
  desktop.has_window = false;
  show_today(desktop);
  EXPECT_TRUE(desktop.log.empty());
}

TEST(TrayScore, TitleAndTooltipFromScoreAndHealthWord) {
  struct Case {
    uint8_t score;
    const char* state;
    const char* tooltip;
  };
  for (const Case& c : {
           Case{0, "critical",
                "Orvane needs immediate attention: 0. Open for current measurements."},
           Case{87, "attention", "Orvane needs attention: 87. Open for current measurements."},
           Case{100, "Critical", "Orvane is healthy: 100. Open for current measurements."},
           Case{255, "", "Orvane is healthy: 255. Open for current measurements."},
       }) {
    RecordingDesktop desktop;
    ASSERT_TRUE(update_tray_score(desktop, c.score, c.state));
    EXPECT_EQ(desktop.log, (std::vector<std::string>{"title " + std::to_string(c.score),
                                                     std::string("tooltip ") + c.tooltip}));
  }
}

TEST(TrayScore, FailuresAndMissingStatusItem) {
  RecordingDesktop title_fails;
  title_fails.failing = "title";
  auto failed = update_tray_score(title_fails, 5, "healthy");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Could not update menu bar score: the item is gone");
  EXPECT_EQ(title_fails.log.size(), 1u);  // the tooltip keeps its old text

  RecordingDesktop tooltip_fails;
  tooltip_fails.failing = "tooltip";
  auto half = update_tray_score(tooltip_fails, 5, "healthy");
  ASSERT_FALSE(half);
  EXPECT_EQ(half.error(), "Could not update menu bar tooltip: the item is gone");

  RecordingDesktop none;
  none.has_status_item = false;
  EXPECT_TRUE(update_tray_score(none, 5, "healthy"));
  EXPECT_TRUE(none.log.empty());
}

}  // namespace
}  // namespace orvane
