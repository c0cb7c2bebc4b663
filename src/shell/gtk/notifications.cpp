#include "shell/gtk/notifications.h"

#include <libnotify/notify.h>

#include <string>

#include "shell/window_control.h"

namespace orvane::gtk {
namespace {

// How often the sampler is asked whether a sample is due; it decides.
constexpr unsigned kSamplerTickSeconds = 60;

class LibnotifyDesk final : public NoticeDesk {
 public:
  explicit LibnotifyDesk(GtkShell& shell) : shell_(shell) {}
  ~LibnotifyDesk() override {
    if (notify_is_initted()) notify_uninit();
  }

  bool window_focused() override {
    GtkWindow* window = shell_.gtk_window();
    return window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window)) &&
           gtk_window_is_active(window);
  }

  Status deliver(const Notice& notice) override {
    if (!notify_is_initted() && !notify_init("Orvane")) {
      return Failure{"Orvane cannot show notifications: the notification library did not start."};
    }
    NotifyNotification* shown =
        notify_notification_new(notice.title.c_str(), notice.body.c_str(), "orvane");
    notify_notification_set_app_name(shown, "Orvane");
    notify_notification_set_urgency(shown, notice.kind == NoticeKind::kCritical
                                               ? NOTIFY_URGENCY_CRITICAL
                                               : NOTIFY_URGENCY_NORMAL);
    // Clicking the notification opens the Today view.
    notify_notification_add_action(
        shown, "default", "Open Today",
        +[](NotifyNotification*, char*, gpointer shell) {
          show_today(*static_cast<GtkShell*>(shell));
        },
        &shell_, nullptr);
    // Kept until the service closes it, so a click still finds its handler.
    g_signal_connect(
        shown, "closed",
        G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(shown, &error)) {
      std::string why = error != nullptr ? error->message : "unknown error";
      if (error != nullptr) g_error_free(error);
      g_object_unref(shown);
      return Failure{
          "Orvane cannot show notifications, because no notification service answered (" + why +
          ")."};
    }
    return Done{};
  }

 private:
  GtkShell& shell_;
};

// One report on its way from a pool thread to the main loop.
struct Posted {
  std::shared_ptr<void> state;
  NoticeSample sample;
  Settings settings;
  uint8_t score;
  std::string health;
};

}  // namespace

struct DesktopNotices::State {
  GtkShell& shell;
  History& history;
  LibnotifyDesk desk;
  NoticeCenter center;
  bool alive = true;
  State(GtkShell& s, History& h, std::ostream& errors)
      : shell(s), history(h), desk(s), center(desk, errors) {}
};

DesktopNotices::DesktopNotices(GtkShell& shell, History& history, SettingsStore& settings,
                               BackgroundSampler& sampler, std::ostream& errors)
    : state_(std::make_shared<State>(shell, history, errors)), history_(history) {
  std::weak_ptr<State> weak = state_;
  history.set_report_observer(
      [weak, &settings](const TodayOrvane& report, const NoticeSample& sample) {
        auto state = weak.lock();
        if (!state) return;
        // Read on the pool thread; the main loop only decides and delivers.
        auto* posted = new Posted{state, sample, settings.load(), report.system_score,
                                  to_string(report.health_state)};
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
              auto* arrived = static_cast<Posted*>(data);
              auto* target = static_cast<State*>(arrived->state.get());
              if (target->alive) {
                target->center.consider(arrived->sample, arrived->settings);
                (void)update_tray_score(target->shell, arrived->score, arrived->health,
                                        target->history.lowest_today());
              }
              return G_SOURCE_REMOVE;
            },
            posted, +[](gpointer data) { delete static_cast<Posted*>(data); });
      });
  timer_ = g_timeout_add_seconds_full(
      G_PRIORITY_LOW, kSamplerTickSeconds,
      +[](gpointer data) -> gboolean {
        static_cast<BackgroundSampler*>(data)->tick();
        return G_SOURCE_CONTINUE;
      },
      &sampler, nullptr);
}

DesktopNotices::~DesktopNotices() {
  if (timer_ != 0) g_source_remove(timer_);
  history_.set_report_observer({});
  state_->alive = false;
}

}  // namespace orvane::gtk
