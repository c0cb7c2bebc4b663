#pragma once

// The tray process's shell on GTK 3: the status item with its menu, the event loop, and the app
// window, which lives in a child process (see window_host.h). Loads no web engine.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/desktop_app.h"
#include "shell/gtk/status_items.h"
#include "shell/gtk/window_host.h"

namespace orvane::gtk {

struct ShellOptions {
  // Lets WebKitWebDriver drive the window (end-to-end tests); the window is then never ended.
  bool automation = false;
  // The JSON object the page finds as window.orvanePlatform (see platform_script.h); none when
  // empty.
  std::string platform_facts;
  // How long a hidden window's process lives on before it is ended; zero or less keeps it.
  std::chrono::milliseconds window_linger{0};
  // The newest report the app measured, as JSON ("null" for none), for each new window.
  std::function<std::string()> last_report;
  // Observers for measuring start-up; all run on the main thread.
  std::function<void()> on_page_loaded;
  std::function<void(std::string_view command)> on_command_asked;
  std::function<void(std::string_view command)> on_command_answered;
};

class GtkShell final : public ShellPlatform {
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

  // Whether the app's window is shown and has the keyboard focus.
  bool window_focused() const;

 private:
  ShellOptions options_;
  GMainLoop* loop_ = nullptr;
  int exit_status_ = 0;
  std::string window_label_;
  std::unique_ptr<WindowHost> window_;
  std::map<std::string, GtkWidget*, std::less<>> menu_items_;
  GtkMenu* menu_ = nullptr;
  GdkPixbuf* status_image_ = nullptr;
  std::span<const unsigned char> status_png_;
  std::string status_id_;
  std::unique_ptr<TrayItem> tray_;
  // Shared with events in flight from worker threads, which may end after the shell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane::gtk
