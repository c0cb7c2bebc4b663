#include "shell/gtk/gtk_desktop.h"

#include <iostream>

#include "shell/command_registry.h"
#include "shell/embedded_files.h"
#include "util/worker_pool.h"

namespace orvane::gtk {
namespace {

constexpr size_t kWorkerThreads = 8;

}  // namespace

std::optional<int> run_desktop(ShowAtStart show, const ShellOptions& options) {
  // Set before the toolkit starts any thread. Without GPU buffers sharing and compositing, the
  // page renders the same for far less memory; a caller's own choice stands.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
  g_set_prgname("orvane");
  g_set_application_name("Orvane");

  WorkerPool pool(kWorkerThreads);
  CommandDispatcher dispatcher(pool);
  GtkShell shell(options);
  register_commands(dispatcher, shell);
  return run_desktop_app(shell, dispatcher, status_image_png(), show, std::cerr);
}

}  // namespace orvane::gtk
