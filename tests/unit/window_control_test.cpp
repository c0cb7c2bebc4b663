#include "shell/window_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_desktop.h"

namespace orvane {
namespace {

using testing::RecordingDesktop;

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
