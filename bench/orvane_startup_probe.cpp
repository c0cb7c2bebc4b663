// Orvane started as `orvane --show quick` is, with two observers: the time from launch to the
// page's load-finished, and the memory of the process tree once the first Today report has been
// answered (plus the same settling pause as the reference). Then it quits.

#include <glib.h>

#include <cstdlib>
#include <string_view>

#include "shell/gtk/gtk_desktop.h"
#include "startup_probe.h"

namespace {

double load_ms = -1;
bool measured = false;
constexpr guint kSettleMs = 1500;

}  // namespace

int main() {
  orvane::gtk::ShellOptions options;
  options.on_page_loaded = [] {
    if (load_ms < 0) load_ms = orvane::bench::ms_since_launch();
  };
  options.on_command_answered = [](std::string_view command) {
    if (command != "get_today_orvane" || measured) return;
    measured = true;
    g_timeout_add(
        kSettleMs,
        +[](gpointer) -> gboolean {
          orvane::bench::print_measurement(load_ms, orvane::bench::process_tree_pss_kib());
          std::_Exit(0);  // the measurement is all this run is for
          return G_SOURCE_REMOVE;
        },
        nullptr);
  };
  return orvane::gtk::run_desktop(orvane::ShowAtStart::kQuickCheckin, options).value_or(1);
}
