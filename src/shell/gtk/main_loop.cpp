#include "shell/gtk/main_loop.h"

#include <glib.h>

#include <utility>

namespace orvane::gtk {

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

}  // namespace orvane::gtk
