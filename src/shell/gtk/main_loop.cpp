#include "shell/gtk/main_loop.h"

#include <glib.h>

#include <thread>
#include <utility>

namespace orvane::gtk {
namespace {

// Static initialisation runs on the thread that starts the process, before main() and so before
// any worker or toolkit thread exists: that thread is the main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

}  // namespace

void on_main_loop(std::function<void()> step) {
  using Step = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<Step*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Step(std::move(step)), +[](gpointer data) { delete static_cast<Step*>(data); });
}

bool on_main_thread() {
  return std::this_thread::get_id() == kMainThread;
}

void in_main_loop(std::function<void()> step) {
  if (on_main_thread()) {
    step();
    return;
  }
  on_main_loop(std::move(step));
}

}  // namespace orvane::gtk
