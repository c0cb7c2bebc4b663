#include "shell/gtk/gtk_desktop.h"

#include <iostream>

#include "history/background_sampler.h"
#include "platform/account_name.h"
#include "platform/user_folders.h"
#include "shell/command_registry.h"
#include "shell/embedded_files.h"
#include "shell/gtk/color_scheme_follower.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/single_instance.h"
#include "shell/history_commands.h"
#include "shell/platform_script.h"
#include "shell/window_control.h"
#include "today/read_today_orvane.h"
#include "util/worker_pool.h"

namespace orvane::gtk {
namespace {

constexpr size_t kWorkerThreads = 8;

}  // namespace

std::optional<int> run_desktop(ShowAtStart show, const ShellOptions& options) {
  // Set before the toolkit starts any thread. Without the DMA-BUF renderer (and with compositing
  // off, in the view's settings) the page looks the same and costs far less memory. A value the
  // caller set stands.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  g_set_prgname("orvane");
  g_set_application_name("Orvane");
  ColorSchemeFollower color_scheme;

  ShellOptions with_facts = options;
  with_facts.platform_facts = platform_facts_json(platform::given_name(), platform::words());
  GtkShell shell(with_facts);
  SingleInstance instance([&shell](ShowAtStart request) {
    if (request == ShowAtStart::kToday) show_today(shell);
    if (request == ShowAtStart::kQuickCheckin) show_quick_checkin(shell);
  });
  // A driven app runs on its own, beside any the user has open.
  if (!options.automation && !instance.claim(show)) return 0;

  // The pool ends first (below), finishing its units while everything they use still stands.
  std::optional<WorkerPool> pool(std::in_place, kWorkerThreads);
  History history(platform::data_folder(), *pool, std::cerr);
  SettingsStore settings(session_settings_places());
  BackgroundSampler sampler(history, settings, *pool, [] { return read_today_orvane(); });
  CommandDispatcher dispatcher(*pool);
  register_commands(dispatcher, shell, &history);
  register_history_commands(dispatcher, history, settings);
  history.start();
  int status = 0;
  {
    DesktopNotices notices(shell, history, settings, sampler, std::cerr);
    status = run_desktop_app(shell, dispatcher, status_image_png(), show, std::cerr);
  }
  pool.reset();
  return status;
}

}  // namespace orvane::gtk
