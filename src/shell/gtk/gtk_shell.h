#pragma once

// The web-view shell on GTK 3 and WebKitGTK: one window hosting the embedded page, the bridge the
// page calls through, and the status item with its menu.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/desktop_app.h"
#include "shell/gtk/status_items.h"

namespace orvane::gtk {

struct ShellOptions {
  // Lets WebKitWebDriver drive the window (end-to-end tests).
  bool automation = false;
  // The JSON object the page finds as window.orvanePlatform (see platform_script.h); none when
  // empty.
  std::string platform_facts;
  // Observers for measuring start-up; both run on the main thread.
  std::function<void()> on_page_loaded;
  std::function<void(std::string_view command)> on_command_answered;
};

class GtkShell final : public ShellPlatform, private AppWindow {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // ShellPlatform
  Status create_window(const WindowDefinition& definition, CommandHandler handler,
                       WindowRequestHandler on_request) override;
  Status create_menu_item(std::string_view id, std::string_view text) override;
  Status build_menu(std::span<const std::string_view> item_ids) override;
  Status decode_status_image(std::span<const unsigned char> png) override;
  Status create_status_item(const StatusItemDefinition& definition) override;
  bool status_item_has_host() override;
  Result<int> run() override;

  // Desktop
  AppWindow* find_window(std::string_view label) override;
  StatusItem* find_status_item(std::string_view identifier) override;
  Status send_event(std::string_view name) override;

  // AppExit
  void exit(int status) override;

  // The app's window while it exists, for questions the desktop alone can answer (focus).
  GtkWindow* gtk_window() const { return window_; }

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
  void answer(WebKitScriptMessageReply* reply, const std::string& command,
              const CommandAnswer& result);
  bool showing_own_page() const;
  void emit(const std::string& name);

  ShellOptions options_;
  CommandHandler handler_;
  WindowRequestHandler on_request_;
  GMainLoop* loop_ = nullptr;
  int exit_status_ = 0;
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
  std::map<std::string, GtkWidget*, std::less<>> menu_items_;
  GtkMenu* menu_ = nullptr;
  GdkPixbuf* status_image_ = nullptr;
  std::span<const unsigned char> status_png_;
  std::string status_id_;
  std::unique_ptr<TrayItem> tray_;
  // Shared with replies in flight on worker threads, which may end after the shell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane::gtk
