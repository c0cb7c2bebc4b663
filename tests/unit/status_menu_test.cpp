/*
 * Tests the status menu and status-icon click handlers against a RecordingDesktop, which logs each
 * window operation as a string. A RecordingExit records the exit code instead of leaving.
 * kQuickCheckin and kToday are the logs expected for showing each view: minimum size, size, show,
 * unminimize, focus, then the page event. Menu ids match only exactly.
 */
#include "shell/status_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_desktop.h"

namespace orvane {
namespace {

using testing::RecordingDesktop;

// status stays empty unless exit is called, so a test can tell no exit apart from exit 0.
struct RecordingExit final : AppExit {
  std::optional<int> status;
  void exit(int code) override { status = code; }
};

const std::vector<std::string> kQuickCheckin{"min 360x480", "size 440x560",
                                             "show",        "unminimize",
                                             "focus",       "event orvane-show-quick-checkin"};
const std::vector<std::string> kToday{"min 900x600", "size 1180x820", "show",
                                      "unminimize",  "focus",         "event orvane-show-today"};

TEST(StatusMenu, ItemsInOrderWithASeparatorBeforeQuit) {
  std::vector<std::string> shown;
  for (const MenuItemDefinition& item : kStatusMenu) {
    shown.push_back(std::string(item.id) + "=" + std::string(item.text));
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"open_today=Open Today", "refresh_health=Refresh Health", "=",
                                      "quit=Quit Orvane"}));
}

TEST(StatusMenu, EachItemDoesItsOneThing) {
  std::vector<std::string> refresh = kQuickCheckin;
  refresh.push_back("event orvane-refresh");
  struct Case {
    const char* id;
    std::vector<std::string> log;
    std::optional<int> exit;
  };
  for (const Case& c : {
           // Refresh shows the quick check-in first, then sends the refresh event; an id differing
           // only in case, an empty id or the separator does nothing.
           Case{"open_today", kToday, std::nullopt},
           Case{"refresh_health", refresh, std::nullopt},
           Case{"quit", {}, 0},
           Case{"Quit", {}, std::nullopt},
           Case{"", {}, std::nullopt},
           Case{"separator", {}, std::nullopt},
       }) {
    RecordingDesktop desktop;
    RecordingExit app;
    handle_menu_item(desktop, app, c.id);
    EXPECT_EQ(desktop.log, c.log) << c.id;
    EXPECT_EQ(app.status, c.exit) << c.id;
  }
}

TEST(StatusMenu, RefreshHealthStillRefreshesWhenTheShowEventFails) {
  RecordingDesktop desktop;
  // Even when the show event fails, the refresh event is still sent last.
  desktop.failing = "event orvane-show-quick-checkin";
  RecordingExit app;
  handle_menu_item(desktop, app, "refresh_health");
  EXPECT_EQ(desktop.log.back(), "event orvane-refresh");
}

TEST(StatusMenu, ClosedWindowStillGetsTheRefreshEventButNoWindowOperations) {
  RecordingDesktop desktop;
  // With no window, only the refresh event is sent and no window operation is logged.
  desktop.has_window = false;
  RecordingExit app;
  handle_menu_item(desktop, app, "refresh_health");
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"event orvane-refresh"}));
}

TEST(StatusClick, OnlyTheLeftReleaseShowsTheQuickCheckin) {
  struct Case {
    MouseButton button;
    ButtonState state;
    bool shows;
  };
  for (const Case& c : {
           // Only a left-button release shows the view; presses and the other buttons log nothing.
           Case{MouseButton::kLeft, ButtonState::kUp, true},
           Case{MouseButton::kLeft, ButtonState::kDown, false},
           Case{MouseButton::kRight, ButtonState::kUp, false},
           Case{MouseButton::kRight, ButtonState::kDown, false},
           Case{MouseButton::kMiddle, ButtonState::kUp, false},
           Case{MouseButton::kMiddle, ButtonState::kDown, false},
       }) {
    RecordingDesktop desktop;
    handle_status_click(desktop, c.button, c.state);
    EXPECT_EQ(desktop.log, c.shows ? kQuickCheckin : std::vector<std::string>{})
        << static_cast<int>(c.button) << "/" << static_cast<int>(c.state);
  }
}

TEST(StatusClick, AnItemThatKnowsWhereItIsGetsTheQuickCheckinBesideIt) {
  RecordingDesktop desktop;
  desktop.area = ScreenArea{0, 0, 1280, 720};
  desktop.extents = FrameExtents{};
  // The anchor's center is 600 + 20/2 = 610. Half of the 440-wide window is 220, so x = 610 − 220
  // = 390, and y = 0 + 20 puts the window just under the item.
  desktop.item_anchor = ScreenArea{600, 0, 20, 20};
  handle_status_click(desktop, MouseButton::kLeft, ButtonState::kUp);
  std::vector<std::string> beside{"move 390,20"};
  beside.insert(beside.end(), kQuickCheckin.begin(), kQuickCheckin.end());
  EXPECT_EQ(desktop.log, beside);
}

TEST(StatusClick, ADoubleClickShowsOncePerRelease) {
  RecordingDesktop desktop;
  // Presses log nothing, so two press-release pairs give exactly two shows.
  for (int i = 0; i < 2; ++i) {
    handle_status_click(desktop, MouseButton::kLeft, ButtonState::kDown);
    handle_status_click(desktop, MouseButton::kLeft, ButtonState::kUp);
  }
  std::vector<std::string> twice = kQuickCheckin;
  twice.insert(twice.end(), kQuickCheckin.begin(), kQuickCheckin.end());
  EXPECT_EQ(desktop.log, twice);
}

}  // namespace
}  // namespace orvane
