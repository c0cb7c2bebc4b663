#pragma once

// The tray process's side of the window: the window program started as a child when a window is
// asked for, the channel to it, and the app window as the rest of the app sees it. Page commands
// arriving over the channel run in this process, so their state outlives any one window. A
// window hidden for the linger time (with nothing running for it and no dialog open) is ended;
// the page's view state is kept and handed to the next one.

#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop_app.h"
#include "shell/gtk/line_channel.h"

namespace orvane::gtk {

struct WindowHostOptions {
  // The window may be driven by WebKitWebDriver: it starts at once and is never ended.
  bool automation = false;
  // The JSON object the page reads at start (platform_facts_json).
  std::string platform_facts;
  // How long a hidden window lives on; zero or less keeps it.
  std::chrono::milliseconds linger{0};
  // The newest report the app measured, as JSON ("null" for none), handed to each new window.
  std::function<std::string()> last_report;
  std::function<void()> on_page_loaded;
  std::function<void(std::string_view command)> on_command_asked;
  std::function<void(std::string_view command)> on_command_answered;
};

class WindowHost final : public AppWindow {
 public:
  WindowHost(WindowHostOptions options, CommandHandler handler, WindowRequestHandler on_request);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Starts the window process now (hidden), unless it runs; false when it could not start.
  bool start();
  bool running() const { return channel_ != nullptr; }
  // The window process's id while it runs, else 0.
  int child_pid() const { return pid_; }
  // Whether the window is shown and has the keyboard focus.
  bool focused() const { return running() && shown_ && focused_; }
  // Hands an event to the page, when there is a window.
  void send_event(std::string_view name);

  // AppWindow. The window process fits and places the window itself, knowing its screen; here
  // sizes are only handed on.
  Status set_min_size(int width, int height) override;
  Status set_size(int width, int height) override;
  Status show() override;
  Status unminimize() override;
  Status focus() override;
  Status hide() override;
  std::optional<ScreenArea> work_area() override { return std::nullopt; }
  std::optional<FrameExtents> frame_extents() override { return std::nullopt; }
  std::optional<ScreenArea> frame() override { return std::nullopt; }
  Status move(int, int) override { return Done{}; }
  // Kept for the next show: the window process places it, knowing its screen and frame.
  Status place_quick_checkin_beside(const ScreenArea& anchor) override;

 private:
  void send(std::string line);
  void on_line(std::string_view line);
  void on_channel_closed();
  static void on_child_exited(GPid pid, gint status, gpointer self);
  void arm_linger();
  void disarm_linger();
  void linger_over();
  void disarm_end_deadline();

  WindowHostOptions options_;
  CommandHandler handler_;
  WindowRequestHandler on_request_;
  std::shared_ptr<LineChannel> channel_;
  int pid_ = 0;
  guint child_watch_ = 0;
  guint linger_source_ = 0;
  // Armed with the end order: a window process that has not ended by then is killed.
  guint end_deadline_ = 0;
  WindowSize wanted_{0, 0, 0, 0};
  bool shown_ = false;
  std::optional<ScreenArea> anchor_;
  bool focused_ = false;
  // Asked to end: it hands over its view state and exits. Lines meant for it meanwhile wait for
  // the next window.
  bool ending_ = false;
  std::vector<std::string> deferred_;
  // The page's view state as the last window left it ("null" before any).
  std::string view_state_ = "null";
  // Page commands of the current window not yet answered: a long step keeps the window.
  std::shared_ptr<std::atomic<int>> in_flight_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace orvane::gtk
