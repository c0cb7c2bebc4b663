#include "shell/gtk/gtk_desktop.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>

#include <array>
#include <cstdlib>
#include <iostream>

#include "history/background_sampler.h"
#include "history/history_row.h"
#include "models/today_orvane_json.h"
#include "platform/account_name.h"
#include "platform/user_folders.h"
#include "shell/command_registry.h"
#include "shell/embedded_files.h"
#include "shell/gtk/display_loss.h"
#include "shell/gtk/native_score.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/resume_watcher.h"
#include "shell/gtk/single_instance.h"
#include "shell/history_commands.h"
#include "shell/last_report.h"
#include "shell/platform_script.h"
#include "shell/run_marker.h"
#include "shell/window_control.h"
#include "shell/window_program.h"
#include "today/read_today_orvane.h"
#include "util/ending.h"
#include "util/worker_pool.h"

namespace orvane::gtk {
namespace {

constexpr size_t kWorkerThreads = 8;

// SIGTERM (the session or a service manager), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) end
// the app as Quit does. Each handler goes after its first signal, so a second one ends the
// process at once should the clean end hang on a stuck worker.
class EndOnSignals {
 public:
  explicit EndOnSignals(GtkShell& shell) {
    for (size_t i = 0; i < kSignals.size(); ++i) {
      sources_[i] = g_unix_signal_add(
          kSignals[i],
          +[](gpointer data) -> gboolean {
            auto* slot = static_cast<Slot*>(data);
            *slot->source = 0;
            slot->shell->exit(0);
            return G_SOURCE_REMOVE;
          },
          &slots_[i]);
      slots_[i] = Slot{&shell, &sources_[i]};
    }
  }
  ~EndOnSignals() {
    for (guint source : sources_) {
      if (source != 0) g_source_remove(source);
    }
  }
  EndOnSignals(const EndOnSignals&) = delete;
  EndOnSignals& operator=(const EndOnSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
  struct Slot {
    GtkShell* shell;
    guint* source;
  };
  std::array<guint, kSignals.size()> sources_{};
  std::array<Slot, kSignals.size()> slots_{};
};

}  // namespace

std::optional<int> run_desktop(ShowAtStart show, const ShellOptions& options) {
  // An end asked for while the app starts waits until the handlers below stand, so it is as
  // clean as any other (and the marker does not call it a crash). Blocked before the toolkit and
  // the bus start their threads, which keep the set: only this thread takes the signals then.
  sigset_t ending_signals;
  sigset_t signals_before;
  sigemptyset(&ending_signals);
  for (int each : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending_signals, each);
  pthread_sigmask(SIG_BLOCK, &ending_signals, &signals_before);
  const auto unblock = [&signals_before] {
    pthread_sigmask(SIG_SETMASK, &signals_before, nullptr);
  };

  // The tray process draws nothing with GL: without GDK's GL set-up it never maps the system's
  // GL driver (with a software one, about 17 MB of the compiler it links). The window process
  // inherits it; its view draws without acceleration and its web engine sets up GL on its own.
  // A value the user set stands.
  g_setenv("GDK_GL", "disable", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    unblock();
    return std::nullopt;
  }
  g_set_prgname("orvane");
  g_set_application_name("Orvane");

  // Requests of later starts arrive on the main loop, so only once the shell below runs it.
  GtkShell* running = nullptr;
  SingleInstance instance([&running](ShowAtStart request) {
    if (running == nullptr) return;
    if (request == ShowAtStart::kToday) show_today(*running);
    if (request == ShowAtStart::kQuickCheckin) show_quick_checkin(*running);
  });
  // A driven app runs on its own, beside any the user has open.
  if (!options.automation && !instance.claim(show)) {
    unblock();
    return 0;
  }

  // From here on this process is the desktop app, and says once if the last one was killed.
  RunMarker marker(platform::runtime_folder());
  std::string_view notice;
  if (marker.last_run_ended_abnormally()) {
    notice = kEndedUnexpectedly;
    std::cerr << notice << "\n" << std::flush;
  }
  // Kept from the app's own samples and the page's reports; a new window draws it at once.
  LastReport last_report;
  ShellOptions with_facts = options;
  with_facts.last_report = [&last_report] { return last_report.json(); };
  with_facts.window_linger = window_linger(std::getenv("ORVANE_WINDOW_LINGER_SECONDS"));
  with_facts.platform_facts =
      platform_facts_json(platform::given_name(), platform::words(), notice);
  GtkShell shell(with_facts);
  running = &shell;
  EndOnSignals signals(shell);
  // Threads started from here on (the pool) take the unblocked set.
  unblock();
  DisplayLossEndsCleanly display_loss(marker.folder_descriptor(), kRunMarkerName);

  // The pool ends first (below), finishing its units while everything they use still stands.
  std::optional<WorkerPool> pool(std::in_place, kWorkerThreads);
  History history(platform::data_folder(), *pool, std::cerr);
  SettingsStore settings(session_settings_places());
  BackgroundSampler sampler(history, settings, *pool, [&last_report] {
    auto report = read_today_orvane();
    if (report) {
      last_report.keep(report_measured_at(report.value(), seconds_now()), to_json(report.value()));
    }
    return report;
  });
  TrayScore tray_score;
  CommandDispatcher dispatcher(*pool);
  register_commands(dispatcher, shell, &history, &tray_score, &last_report);
  register_history_commands(dispatcher, history, settings);
  history.start();
  int status = 0;
  {
    DesktopNotices notices(shell, history, settings, tray_score, std::cerr);
    // After the notices, which show what it measures: the first score comes without a window.
    NativeScore native_score(sampler);
    ResumeWatcher resume([&native_score] { native_score.sample_now(); });
    status = run_desktop_app(shell, dispatcher, status_image_png(), show, std::cerr);
    // Runs and moves on the pool finish the item they are on and leave the rest.
    begin_ending();
  }
  pool.reset();
  // The app was asked to end (or could not start, and said why) and its work is finished: not a
  // crash. Killed before this point, the next start says so.
  marker.end_cleanly();
  return status;
}

}  // namespace orvane::gtk
