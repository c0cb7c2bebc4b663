/*
 * Runs run_desktop_app against a shell that writes each platform call to the RecordingDesktop's
 * log as one text line, so start-up order can be compared with kStartUp entry by entry. The
 * fixture builds a one-worker pool, a dispatcher on it, the shell and an error stream. A test
 * makes a step fail by setting the desktop's `failing` entry, or chooses how the event loop ends
 * through `ends_with`. After start-up, the handlers the app passed to the shell are called
 * directly, as the page or the tray would call them.
 */
#include "shell/desktop_app.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "recording_desktop.h"

namespace orvane {
namespace {

using testing::RecordingDesktop;

// A web-view shell that records its operations in the desktop's log; any can be made to fail.
class RecordingShell final : public ShellPlatform {
 public:
  // Holds the log, the entry that should fail, and the windows and status items that find_window
  // and find_status_item look up.
  RecordingDesktop desktop;
  // What status_item_has_host reports; with false and ShowAtStart::kNothing, start-up still shows
  // quick check-in.
  bool host = true;
  // What run() hands back; a Failure makes run_desktop_app return 1 and print the shell sentence.
  Result<int> ends_with = 0;
  // Kept from create_window so a test can send page commands the way the web view would.
  CommandHandler handler;
  WindowRequestHandler on_request;
  // Copied whole so a test can fire its click and menu handlers after start-up.
  StatusItemDefinition status_item;

  // The entry carries both sizes and the visibility; kStartUp expects the main window to be
  // created hidden.
  Status create_window(const WindowDefinition& d, CommandHandler h,
                       WindowRequestHandler r) override {
    handler = std::move(h);
    on_request = std::move(r);
    return desktop.record("window " + std::string(d.label) + " " + std::string(d.title) + " " +
                          std::to_string(d.width) + "x" + std::to_string(d.height) + " min " +
                          std::to_string(d.min_width) + "x" + std::to_string(d.min_height) +
                          (d.visible ? " shown" : " hidden"));
  }
  Status create_menu_item(std::string_view id, std::string_view text) override {
    return desktop.record("item " + std::string(id) + " " + std::string(text));
  }
  // An empty id is written as "[]", so its place in the menu shows in the log.
  Status build_menu(std::span<const std::string_view> ids) override {
    std::string entry = "menu";
    for (auto id : ids) entry += " [" + std::string(id) + "]";
    return desktop.record(entry);
  }
  // Only the byte count is logged; the three-byte kImage gives "image 3".
  Status decode_status_image(std::span<const unsigned char> png) override {
    return desktop.record("image " + std::to_string(png.size()));
  }
  // The left-click suffix is added only when the flag is set; kStartUp has none, so the app's tray
  // item does not open its menu on a left click.
  Status create_status_item(const StatusItemDefinition& d) override {
    status_item = d;
    return desktop.record("status " + std::string(d.id) + " '" + std::string(d.title) + "' '" +
                          std::string(d.tooltip) + "'" +
                          (d.left_click_opens_menu ? " left-click-menu" : ""));
  }
  bool status_item_has_host() override { return host; }
  Result<int> run() override {
    desktop.log.push_back("run");
    return ends_with;
  }
  AppWindow* find_window(std::string_view label) override { return desktop.find_window(label); }
  StatusItem* find_status_item(std::string_view id) override {
    return desktop.find_status_item(id);
  }
  Status send_event(std::string_view name) override { return desktop.send_event(name); }
  // Logged instead of ending the process, so a quit can be checked in-test.
  void exit(int status) override { desktop.log.push_back("exit " + std::to_string(status)); }
};

// Its contents never reach the log; only its length does.
constexpr unsigned char kImage[] = {1, 2, 3};

// The exact log start-up must produce, in order, before any view is shown or the loop runs.
const std::vector<std::string> kStartUp{
    "window main Orvane 560x640 min 360x520 hidden",
    "item open_today Open Today",
    "item refresh_health Refresh Health",
    "item quit Quit Orvane",
    "menu [open_today] [refresh_health] [] [quit]",
    "image 3",
    "status orvane '...' 'Orvane is starting'",
};

class DesktopApp : public ::testing::Test {
 protected:
  // Uses the fixture's shell and error stream, so results land in `shell.desktop.log` and
  // `errors`.
  int start(ShowAtStart show = ShowAtStart::kNothing) {
    return run_desktop_app(shell, dispatcher, kImage, show, errors);
  }
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  RecordingShell shell;
  std::ostringstream errors;
};

TEST_F(DesktopApp, StartsInOrderThenRunsUntilTheAppEnds) {
  shell.ends_with = 0;
  EXPECT_EQ(start(), 0);
  std::vector<std::string> expected = kStartUp;
  expected.push_back("run");
  EXPECT_EQ(shell.desktop.log, expected);
  EXPECT_EQ(errors.str(), "");
}

// Starts at index 1 because a failing window step is worded differently (see the next test). The
// failing step's own entry is still logged, hence the slice runs to failing + 1.
TEST_F(DesktopApp, AFailingSetupStepAbortsStartUpWithItsError) {
  for (size_t failing = 1; failing < kStartUp.size(); ++failing) {
    RecordingShell fresh;
    fresh.desktop.failing = kStartUp[failing];
    std::ostringstream why;
    EXPECT_EQ(run_desktop_app(fresh, dispatcher, kImage, ShowAtStart::kToday, why), 1);
    EXPECT_EQ(why.str(), "the item is gone\n");
    // Nothing after the failing step runs: no later step, no window shown, no event loop.
    EXPECT_EQ(fresh.desktop.log,
              std::vector<std::string>(kStartUp.begin(), kStartUp.begin() + failing + 1))
        << kStartUp[failing];
  }
}

// Only the window step and the event loop get the "error while running Orvane: " prefix; later
// setup steps print the bare failure text.
TEST_F(DesktopApp, ShellFailuresEndWithTheShellSentence) {
  shell.desktop.failing = "window";
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(errors.str(), "error while running Orvane: the item is gone\n");
  EXPECT_EQ(shell.desktop.log.size(), 1u);

  RecordingShell loop_fails;
  loop_fails.ends_with = Failure{"the display went away"};
  std::ostringstream why;
  EXPECT_EQ(run_desktop_app(loop_fails, dispatcher, kImage, ShowAtStart::kNothing, why), 1);
  EXPECT_EQ(why.str(), "error while running Orvane: the display went away\n");
}

// Each case takes a fresh shell so the log starts empty; kToday shows Today whether or not a tray
// host exists.
TEST_F(DesktopApp, ShowsTheAskedViewBeforeTheLoopAndQuickCheckinWithoutATrayHost) {
  struct Case {
    ShowAtStart show;
    bool host;
    const char* event;  // null: the window stays hidden
  };
  for (const Case& c : {
           Case{ShowAtStart::kNothing, true, nullptr},
           Case{ShowAtStart::kNothing, false, "event orvane-show-quick-checkin"},
           Case{ShowAtStart::kToday, true, "event orvane-show-today"},
           Case{ShowAtStart::kToday, false, "event orvane-show-today"},
           Case{ShowAtStart::kQuickCheckin, true, "event orvane-show-quick-checkin"},
       }) {
    RecordingShell fresh;
    fresh.host = c.host;
    std::ostringstream why;
    EXPECT_EQ(run_desktop_app(fresh, dispatcher, kImage, c.show, why), 0);
    const auto& log = fresh.desktop.log;
    ASSERT_EQ(log.back(), "run");
    // Whatever lies between the start-up lines and the final "run" is what showing the view added.
    const auto shown = std::vector<std::string>(log.begin() + kStartUp.size(), log.end() - 1);
    if (c.event == nullptr) {
      EXPECT_TRUE(shown.empty());
    } else {
      // Showing a view adds six log entries, and the event that names the view comes last.
      ASSERT_EQ(shown.size(), 6u);
      EXPECT_EQ(shown.back(), c.event);
    }
  }
}

// A right-click release logs nothing, a left-click release shows quick check-in, and the "quit"
// item exits with 0.
TEST_F(DesktopApp, StatusItemHandlersAndCommandsReachTheShell) {
  EXPECT_EQ(start(), 0);
  shell.desktop.log.clear();
  shell.status_item.on_click(MouseButton::kRight, ButtonState::kUp);
  EXPECT_TRUE(shell.desktop.log.empty());
  shell.status_item.on_click(MouseButton::kLeft, ButtonState::kUp);
  EXPECT_EQ(shell.desktop.log.back(), "event orvane-show-quick-checkin");
  shell.status_item.on_menu_item("quit");
  EXPECT_EQ(shell.desktop.log.back(), "exit 0");

  // The page's calls go to the command table; nothing is registered here, so it answers unknown.
  std::optional<CommandAnswer> answer;
  // The answer is expected to be set by the time the handler returns, since an unknown name is
  // answered without waiting on the pool.
  shell.handler("open_today_window", nlohmann::json::object(),
                [&](CommandAnswer a) { answer = std::move(a); });
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(), "Orvane has no command named \"open_today_window\".");
}

}  // namespace
}  // namespace orvane
