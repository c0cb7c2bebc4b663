#pragma once

// The window process's shell on GTK 3 and WebKitGTK: the one window hosting the embedded page and
// the bridge the page calls through. Page calls go to the command handler, which hands them to the
// tray process; it alone holds the app's state.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/desktop_app.h"

namespace orvane::gtk {

struct WindowShellOptions {
  // Lets WebKitWebDriver drive the window (end-to-end tests).
  bool automation = false;
  // The JSON object the page finds as window.orvanePlatform (see platform_script.h); none when
  // empty.
  std::string platform_facts;
  // The view state the last window's page handed over, as JSON; none when empty.
  std::string restored_view;
  // The newest report the app measured, as JSON, drawn before a fresh one comes; none when empty.
  std::string last_report;
  // Called on the main thread.
  std::function<void()> on_page_loaded;
  std::function<void(bool active)> on_focus_changed;
};

class WindowShell final : public Desktop, private AppWindow {
 public:
  explicit WindowShell(WindowShellOptions options);
  ~WindowShell() override;
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Creates the window hidden and starts loading the page; every call from the page goes to
  // `handler`, and closing the window or its shortcuts go to `on_request` instead of closing it.
  Status create_window(const WindowDefinition& definition, CommandHandler handler,
                       WindowRequestHandler on_request);
  // Runs the event loop until quit() or the window is destroyed.
  void run();
  void quit();

  // Asks the page for its view state: the JSON object it hands over, {"busy":true} while a
  // dialog is open, or nothing when the page cannot say. `done` runs on the main loop.
  void collect_view_state(std::function<void(std::optional<std::string>)> done);

  // Desktop
  AppWindow* find_window(std::string_view label) override;
  StatusItem* find_status_item(std::string_view) override { return nullptr; }
  Status send_event(std::string_view name) override;

  // The window, for the orders of the tray process.
  AppWindow& window() { return *this; }

 private:
  // AppWindow, for the one window
  Status set_min_size(int width, int height) override;
  Status set_size(int width, int height) override;
  Status show() override;
  Status unminimize() override;
  Status focus() override;
  Status hide() override;
  std::optional<ScreenArea> work_area() override;
  std::optional<FrameExtents> frame_extents() override;
  std::optional<ScreenArea> frame() override;
  Status move(int x, int y) override;
  // Brings the shown frame back inside its work area once the window manager has placed or
  // resized it, or the monitors changed; coalesced into one idle run.
  void refit_soon();
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static void on_monitors_changed(GdkScreen*, gpointer self);

  struct Pending;
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_window_destroyed(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  void add_user_script(const std::string& source);
  void add_shortcuts();
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  void answer(WebKitScriptMessageReply* reply, const CommandAnswer& result);
  bool showing_own_page() const;
  void emit(const std::string& name);

  WindowShellOptions options_;
  CommandHandler handler_;
  WindowRequestHandler on_request_;
  GMainLoop* loop_ = nullptr;
  std::string window_label_;
  GtkWindow* window_ = nullptr;
  // The last minimum and size asked for: what a refit cuts down to the work area.
  WindowSize wanted_{};
  guint refit_source_ = 0;
  // The frame and work area the last refit started from (see refit_soon).
  bool refitted_ = false;
  std::optional<ScreenArea> refitted_frame_;
  std::optional<ScreenArea> refitted_area_;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  JSCContext* js_ = nullptr;
  bool page_loaded_ = false;
  int renderer_restarts_ = 0;
  std::deque<std::string> unsent_events_;
  // Shared with replies in flight on worker threads, which may end after the shell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane::gtk
