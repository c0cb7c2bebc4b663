#include "shell/gtk/gtk_desktop.h"

#include <iostream>

#include "platform/account_name.h"
#include "shell/command_registry.h"
#include "shell/embedded_files.h"
#include "shell/gtk/single_instance.h"
#include "shell/platform_script.h"
#include "shell/window_control.h"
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

  ShellOptions with_facts = options;
  with_facts.platform_facts = platform_facts_json(platform::given_name(), platform::words());
  GtkShell shell(with_facts);
  SingleInstance instance([&shell](ShowAtStart request) {
    if (request == ShowAtStart::kToday) show_today(shell);
    if (request == ShowAtStart::kQuickCheckin) show_quick_checkin(shell);
  });
  // A driven app runs on its own, beside any the user has open.
  if (!options.automation && !instance.claim(show)) return 0;

  WorkerPool pool(kWorkerThreads);
  CommandDispatcher dispatcher(pool);
  register_commands(dispatcher, shell);
  return run_desktop_app(shell, dispatcher, status_image_png(), show, std::cerr);
}

}  // namespace orvane::gtk
