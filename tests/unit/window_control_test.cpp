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
                             "event orvane-show-quick-checkin", "min 900x600", "size 1180x820",
                             "show", "unminimize", "focus", "event orvane-show-today"}));
}

TEST(ShowWindow, WithoutAWindowNothingHappens) {
  RecordingDesktop desktop;
  desktop.has_window = false;
  show_today(desktop);
  EXPECT_TRUE(desktop.log.empty());
}

TEST(ShowWindow, BothSizesFitTheWorkArea) {
  struct Case {
    ScreenArea area;
    std::vector<std::string> today;
  };
  for (const Case& c : {
           // Before the window manager says what it draws, a generous frame is assumed.
           Case{{0, 0, 1920, 1052}, {"min 900x600", "size 1180x820"}},
           Case{{0, 27, 1280, 693}, {"min 900x600", "size 1180x649"}},
           Case{{0, 0, 800, 480}, {"min 792x436", "size 792x436"}},
           Case{{0, 0, 0, 0}, {"min 900x600", "size 1180x820"}},  // says nothing: unchanged
       }) {
    RecordingDesktop desktop;
    desktop.area = c.area;
    show_today(desktop);
    EXPECT_EQ(std::vector<std::string>(desktop.log.begin(), desktop.log.begin() + 2), c.today)
        << c.area.width << "x" << c.area.height;
  }
  RecordingDesktop small;
  small.area = ScreenArea{0, 0, 400, 500};
  show_quick_checkin(small);
  EXPECT_EQ(std::vector<std::string>(small.log.begin(), small.log.begin() + 2),
            (std::vector<std::string>{"min 360x456", "size 392x456"}));
}

// The frame, title bar included, stays inside the work area at every show: Quick check-in to Today
// and back, at scale 1 and at scale 2 (where the desktop's logical screen is half as large and the
// decorations are in logical points too).
TEST(ShowWindow, TheWholeFrameFitsTheWorkAreaAndMovesBackInside) {
  struct Case {
    const char* what;
    ScreenArea area;
    FrameExtents extents;
    ScreenArea frame;  // where the frame is before the show
    bool today;
    std::vector<std::string> log;  // sizing and moving
  };
  for (const Case& c : {
           // 1280x720 with a 27-point panel on top; the Quick check-in sits at the bottom right.
           Case{"1280x720 Today from Quick",
                {0, 27, 1280, 693},
                {1, 1, 24, 1},
                {838, 133, 442, 585},
                true,
                {"min 900x600", "size 1180x668", "move 98,27"}},
           Case{"1280x720 Quick from Today",
                {0, 27, 1280, 693},
                {1, 1, 24, 1},
                {0, 27, 1182, 693},
                false,
                {"min 360x480", "size 440x560"}},
           Case{"1280x720 Quick that would reach under the panel's edge",
                {0, 27, 1280, 693},
                {1, 1, 24, 1},
                {1000, 400, 442, 585},
                false,
                {"min 360x480", "size 440x560", "move 838,135"}},
           // GDK_SCALE=2 on 1920x1080: a logical screen of 960x540 with a 15-point panel below.
           Case{"scale 2 Today",
                {0, 0, 960, 525},
                {0, 0, 15, 0},
                {100, 100, 440, 575},
                true,
                {"min 900x510", "size 960x510", "move 0,0"}},
           Case{"scale 2 Quick",
                {0, 0, 960, 525},
                {0, 0, 15, 0},
                {0, 0, 960, 525},
                false,
                {"min 360x480", "size 440x510"}},
       }) {
    RecordingDesktop desktop;
    desktop.area = c.area;
    desktop.extents = c.extents;
    desktop.shown_frame = c.frame;
    if (c.today) {
      show_today(desktop);
    } else {
      show_quick_checkin(desktop);
    }
    std::vector<std::string> placing;
    for (const std::string& entry : desktop.log) {
      if (entry.starts_with("min") || entry.starts_with("size") || entry.starts_with("move"))
        placing.push_back(entry);
    }
    EXPECT_EQ(placing, c.log) << c.what;
    // Whatever moved, the frame now lies inside the area.
    const ScreenArea& f = *desktop.shown_frame;
    const std::string& size = placing[1];
    const int width = std::stoi(size.substr(5));
    const int height = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_GE(f.x, c.area.x) << c.what;
    EXPECT_GE(f.y, c.area.y) << c.what;
    EXPECT_LE(f.x + width + c.extents.left + c.extents.right, c.area.x + c.area.width) << c.what;
    EXPECT_LE(f.y + height + c.extents.top + c.extents.bottom, c.area.y + c.area.height) << c.what;
  }
}

// After a monitor change the shell fits the shown window again: a smaller work area shrinks it
// and brings it back.
TEST(FitWindow, AMonitorChangeShrinksAndMovesTheShownWindow) {
  RecordingDesktop desktop;
  desktop.area = ScreenArea{1920, 0, 1280, 693};
  desktop.extents = FrameExtents{1, 1, 24, 1};
  desktop.shown_frame = ScreenArea{2000, 10, 1182, 845};
  EXPECT_TRUE(keep_window_inside(desktop, kTodaySize));
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"min 900x600", "size 1180x668", "move 2000,0"}));
  // Inside now (the fake's frame keeps its old size, so it is given the new one): nothing to do.
  desktop.shown_frame = ScreenArea{2000, 0, 1182, 693};
  desktop.log.clear();
  EXPECT_FALSE(keep_window_inside(desktop, kTodaySize));
  EXPECT_TRUE(desktop.log.empty());
}

TEST(ShowWindow, TodayMinimumSharesA1920PixelScreen) {
  EXPECT_LE(kTodaySize.min_width, 960);
}

TEST(WindowPlace, MovesOnlyAsFarAsNeededToStayInside) {
  struct Case {
    ScreenArea window, expected;
  };
  const ScreenArea area{0, 27, 1280, 693};
  for (const Case& c : {
           Case{{10, 40, 400, 300}, {10, 40, 400, 300}},
           Case{{1000, 500, 400, 300}, {880, 420, 400, 300}},
           Case{{-50, 0, 400, 300}, {0, 27, 400, 300}},
           Case{{500, 100, 1400, 900}, {0, 27, 1400, 900}},  // too big: top left stays inside
       }) {
    const ScreenArea placed = keep_inside(c.window, area);
    EXPECT_EQ((std::vector<int>{placed.x, placed.y, placed.width, placed.height}),
              (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.window.x << "," << c.window.y;
  }
}

TEST(QuickCheckinPlacement, SitsBesideTheIconInsideTheWorkArea) {
  // 1280x720 with a 30-point panel at the top; the frame is 440x600.
  const ScreenArea area{0, 30, 1280, 690};
  struct Case {
    const char* what;
    ScreenArea icon;
    ScreenArea expected;
  };
  for (const Case& c : {
           Case{"a tray in a top panel, mid screen", {620, 4, 22, 22}, {411, 30, 440, 600}},
           Case{"a tray in a top panel, at the right edge", {1250, 4, 22, 22}, {840, 30, 440, 600}},
           Case{"a bottom panel reaching into the area", {10, 700, 22, 20}, {0, 100, 440, 600}},
           Case{"a bottom tray, mid screen", {620, 696, 24, 24}, {412, 96, 440, 600}},
       }) {
    const ScreenArea placed = place_beside(c.icon, 440, 600, area);
    EXPECT_EQ((std::vector<int>{placed.x, placed.y, placed.width, placed.height}),
              (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.what;
  }
}

TEST(QuickCheckinPlacement, MovesBeforeShowingOnlyWhereTheAreaIsKnown) {
  RecordingDesktop desktop;
  desktop.area = ScreenArea{0, 0, 1280, 720};
  desktop.extents = FrameExtents{0, 0, 40, 0};
  show_quick_checkin_beside(desktop, {1250, 690, 20, 20});
  // Above a bottom-right icon: the frame is 440 wide and 560 + 40 high.
  ASSERT_FALSE(desktop.log.empty());
  EXPECT_EQ(desktop.log.front(), "move 840,90");
  EXPECT_EQ(desktop.log.back(), "event orvane-show-quick-checkin");

  RecordingDesktop unplaced;  // no work area: the window system places it
  show_quick_checkin_beside(unplaced, {1250, 690, 20, 20});
  for (const std::string& entry : unplaced.log) EXPECT_FALSE(entry.starts_with("move")) << entry;
  EXPECT_EQ(unplaced.log.back(), "event orvane-show-quick-checkin");
}

TEST(WindowRequests, ClosingHidesWhileAStatusItemIsShownQuittingEnds) {
  struct RecordingExit final : AppExit {
    std::vector<int> statuses;
    void exit(int code) override { statuses.push_back(code); }
  };
  struct Case {
    WindowRequest request;
    bool status_item_shown;
    bool has_window;
    std::vector<std::string> log;
    std::vector<int> exits;
  };
  for (const Case& c : {
           Case{WindowRequest::kClose, true, true, {"hide"}, {}},
           Case{WindowRequest::kClose, false, true, {}, {0}},
           Case{WindowRequest::kClose, true, false, {}, {0}},
           Case{WindowRequest::kQuit, true, true, {}, {0}},
           Case{WindowRequest::kQuit, false, true, {}, {0}},
       }) {
    RecordingDesktop desktop;
    desktop.has_window = c.has_window;
    RecordingExit app;
    handle_window_request(desktop, app, c.request, c.status_item_shown);
    EXPECT_EQ(desktop.log, c.log);
    EXPECT_EQ(app.statuses, c.exits);
  }
  // Ctrl+W closes, Ctrl+Q quits.
  ASSERT_EQ(kWindowShortcuts.size(), 2u);
  EXPECT_EQ(kWindowShortcuts[0].letter, 'w');
  EXPECT_EQ(kWindowShortcuts[0].request, WindowRequest::kClose);
  EXPECT_EQ(kWindowShortcuts[1].letter, 'q');
  EXPECT_EQ(kWindowShortcuts[1].request, WindowRequest::kQuit);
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
    EXPECT_EQ(desktop.log, (std::vector<std::string>{std::string("health ") + c.state,
                                                     "title " + std::to_string(c.score),
                                                     std::string("tooltip ") + c.tooltip}));
  }
}

TEST(TrayScore, FailuresAndMissingStatusItem) {
  RecordingDesktop title_fails;
  title_fails.failing = "title";
  auto failed = update_tray_score(title_fails, 5, "healthy");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Could not update menu bar score: the item is gone");
  EXPECT_EQ(title_fails.log.size(), 2u);  // the tooltip keeps its old text

  // A status item that cannot keep the state still shows the new score and tooltip.
  RecordingDesktop health_fails;
  health_fails.failing = "health";
  EXPECT_TRUE(update_tray_score(health_fails, 5, "critical"));
  EXPECT_EQ(health_fails.log.back(),
            "tooltip Orvane needs immediate attention: 5. Open for current measurements.");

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
