// The time until the page has drawn the Today view with a report, measured two ways:
//   window_probe cold   the app started as `orvane --show today` starts it, from launch
//   window_probe warm   the app started hidden; once settled, a second start `orvane --show today`
//                       (ORVANE_SECOND_START names the program) hands its request to it; from
//                       that second start
// Prints "today_ms=..." and ends.

#include <glib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/gtk/gtk_desktop.h"
#include "startup_probe.h"

namespace {

double mark_ms = -1;
constexpr guint kSettleMs = 8000;

double now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const bool warm = argc == 2 && std::string_view(argv[1]) == "warm";
  if (argc != 2 || (!warm && std::string_view(argv[1]) != "cold")) {
    std::fputs("usage: window_probe cold|warm\n", stderr);
    return 2;
  }
  orvane::gtk::ShellOptions options;
  const auto drawn = [warm] {
    const double ms = warm ? now_ms() - mark_ms : orvane::bench::ms_since_launch();
    if (warm && mark_ms < 0) return;
    std::printf("today_ms=%.0f\n", ms);
    std::fflush(stdout);
    std::_Exit(0);  // the measurement is all this run is for
  };
  // Cold, the window starts before the app's first measurement ends, so the page draws Today
  // with the report it asks for and then sends its score.
  options.on_command_answered = [warm, drawn](std::string_view command) {
    if (!warm && command == "update_tray_score") drawn();
  };
  // Warm, the app measured while it settled: the new window draws that report at once and then
  // asks for a fresh one, right after drawing.
  options.on_command_asked = [warm, drawn](std::string_view command) {
    if (warm && command == "get_today_orvane") drawn();
  };
  if (warm) {
    g_timeout_add(
        kSettleMs,
        +[](gpointer) -> gboolean {
          const char* second = std::getenv("ORVANE_SECOND_START");
          if (second == nullptr) std::_Exit(2);
          mark_ms = now_ms();
          // The second start hands its request over the session bus and ends.
          char* arguments[] = {const_cast<char*>(second), const_cast<char*>("--show"),
                               const_cast<char*>("today"), nullptr};
          g_spawn_async(nullptr, arguments, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                        nullptr);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  return orvane::gtk::run_desktop(
             warm ? orvane::ShowAtStart::kNothing : orvane::ShowAtStart::kToday, options)
      .value_or(1);
}
