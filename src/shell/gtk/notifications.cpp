/*
 * Delivers the core's notices as desktop notifications over D-Bus and keeps the status item
 * current from each recorded report. BusDesk connects asynchronously, holds notices until then,
 * sends each as a Notify call and keeps the returned ids so a click opens Today. A shared State
 * owns that desk and the NoticeCenter; the report observer posts each report to the main loop,
 * where the center decides and the tray is offered the score.
 */
#include "shell/gtk/notifications.h"

#include <gio/gio.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "shell/gtk/main_loop.h"
#include "shell/window_control.h"

namespace orvane::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";
// Notices waiting for the bus connection; more would only repeat themselves.
constexpr size_t kMaxWaiting = 8;

// Takes ownership of `error`: copies its message, frees it, and falls back to a fixed text when it
// is null.
std::string take_message(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

std::string no_service(const std::string& why) {
  return "Orvane cannot show notifications, because no notification service answered (" + why +
         ").";
}

// Notices through the session's notification service, over D-Bus. Every call is asynchronous and
// its answer comes back on the main loop, which never waits for the bus or the service. The ids
// the service gives back are kept until it closes them, so a click on one opens Today.
class BusDesk final : public NoticeDesk {
 public:
  explicit BusDesk(GtkShell& shell) : shell_(shell), cancellable_(g_cancellable_new()) {
    // The heap weak pointer is the callback's only data; it is deleted on every path, and when the
    // desk is gone the bus and error are freed here.
    g_bus_get(
        G_BUS_TYPE_SESSION, cancellable_,
        +[](GObject*, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          GDBusConnection* bus = g_bus_get_finish(result, &error);
          auto* alive = static_cast<std::weak_ptr<BusDesk*>*>(data);
          if (auto desk = alive->lock()) {
            (*desk)->connected(bus, error);
          } else {
            if (bus != nullptr) g_object_unref(bus);
            if (error != nullptr) g_error_free(error);
          }
          delete alive;
        },
        new std::weak_ptr<BusDesk*>(self_));
  }

  ~BusDesk() override {
    self_.reset();  // answers still on their way find nobody
    // Cancelling makes pending bus and Notify calls finish early; their callbacks still run later,
    // see the expired self_ and free only their own data.
    g_cancellable_cancel(cancellable_);
    if (bus_ != nullptr) {
      // Subscriptions carry this raw pointer with no destroy notify, so they must end before the
      // desk does.
      for (guint subscription : subscriptions_)
        g_dbus_connection_signal_unsubscribe(bus_, subscription);
      g_object_unref(bus_);
    }
    g_object_unref(cancellable_);
  }

  bool window_focused() override { return shell_.window_focused(); }

  // After a failed connection every notice fails at once; while connecting it waits, and past
  // eight waiting the notice and its done are dropped uncalled; once connected it is sent.
  void deliver(const Notice& notice, DeliveryDone done) override {
    if (!bus_failure_.empty()) {
      done(Failure{no_service(bus_failure_)});
    } else if (bus_ == nullptr) {
      if (waiting_.size() < kMaxWaiting) waiting_.emplace_back(notice, std::move(done));
    } else {
      notify(notice, std::move(done));
    }
  }

 private:
  // One Notify call on its way.
  struct Call {
    std::weak_ptr<BusDesk*> desk;
    DeliveryDone done;
  };

  void connected(GDBusConnection* bus, GError* error) {
    if (bus == nullptr) {
      bus_failure_ = take_message(error);
    } else {
      bus_ = bus;
      subscribe("ActionInvoked", &BusDesk::on_action);
      subscribe("NotificationClosed", &BusDesk::on_closed);
    }
    // std::exchange empties waiting_ before the loop, and deliver now takes the failure or notify
    // branch, so nothing is queued again.
    for (auto& [notice, done] : std::exchange(waiting_, {})) deliver(notice, std::move(done));
  }

  void subscribe(const char* signal, GDBusSignalCallback callback) {
    subscriptions_.push_back(
        g_dbus_connection_signal_subscribe(bus_, kService, kService, signal, kServicePath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr));
  }

  void notify(const Notice& notice, DeliveryDone done) {
    const char* actions[] = {"default", "Open Today", nullptr};
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Urgency byte per the notification spec: 2 for critical notices, 1 (normal) for the rest.
    g_variant_builder_add(&hints, "{sv}", "urgency",
                          g_variant_new_byte(notice.kind == NoticeKind::kCritical ? 2 : 1));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("orvane"));
    // Arguments: app name, replaces-id 0 for a new notification, icon, summary, body, actions, the
    // hints builder (ended and consumed here) and timeout -1 for the service's default.
    GVariant* arguments =
        g_variant_new("(susss^asa{sv}i)", "Orvane", 0u, "orvane", notice.title.c_str(),
                      notice.body.c_str(), actions, &hints, -1);
    g_dbus_connection_call(
        bus_, kService, kServicePath, kService, "Notify", arguments, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        +[](GObject* bus, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
          auto desk = call->desk.lock();
          if (!desk) {
            if (reply != nullptr) g_variant_unref(reply);
            if (error != nullptr) g_error_free(error);
            return;
          }
          if (reply == nullptr) {
            call->done(Failure{no_service(take_message(error))});
            return;
          }
          guint32 id = 0;
          g_variant_get(reply, "(u)", &id);
          g_variant_unref(reply);
          (*desk)->shown_.insert(id);
          call->done(Done{});
        },
        new Call{self_, std::move(done)});
  }

  // Clicking the notification opens the Today view.
  static void on_action(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer self) {
    // Signals of another shape are ignored rather than read with a mismatched format.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto* desk = static_cast<BusDesk*>(self);
    // The subscription takes every ActionInvoked from the service, so only ids returned to this
    // desk's Notify calls count.
    if (desk->shown_.contains(id) && std::string_view(action) == "default") {
      show_today(desk->shell_);
    }
  }

  static void on_closed(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    static_cast<BusDesk*>(self)->shown_.erase(id);
  }

  GtkShell& shell_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  std::string bus_failure_;
  std::vector<guint> subscriptions_;
  std::deque<std::pair<Notice, DeliveryDone>> waiting_;
  std::set<guint32> shown_;
  // Held by this desk alone; pending answers keep weak references and drop themselves once the
  // desk is gone.
  std::shared_ptr<BusDesk*> self_ = std::make_shared<BusDesk*>(this);
};

}  // namespace

// desk is declared before center, which is built with a reference to it, so it is constructed
// first and destroyed last.
struct DesktopNotices::State {
  GtkShell& shell;
  History& history;
  TrayScore& tray;
  BusDesk desk;
  NoticeCenter center;
  bool alive = true;
  State(GtkShell& s, History& h, TrayScore& t, std::ostream& errors)
      : shell(s), history(h), tray(t), desk(s), center(desk, errors) {}
};

DesktopNotices::DesktopNotices(GtkShell& shell, History& history, SettingsStore& settings,
                               TrayScore& tray, std::ostream& errors)
    : state_(std::make_shared<State>(shell, history, tray, errors)), history_(history) {
  // The observer holds State weakly; the step it posts holds it strongly, so State lives until
  // every queued step has run.
  std::weak_ptr<State> weak = state_;
  history.set_report_observer(
      [weak, &settings](const TodayOrvane& report, const NoticeSample& sample) {
        auto state = weak.lock();
        if (!state) return;
        // Read on the pool thread; the main loop only decides and delivers.
        on_main_loop([state, sample, settings = settings.load(), score = report.system_score,
                      health = to_string(report.health_state)] {
          // A step queued before destruction can still run afterwards; alive tells it to do
          // nothing.
          if (!state->alive) return;
          state->center.consider(sample, settings);
          // The sample's time is the report's measurement time.
          (void)state->tray.offer(state->shell, sample.at, score, health,
                                  state->history.lowest_today());
        });
      });
}

DesktopNotices::~DesktopNotices() {
  // Clearing the observer first stops new steps; steps already posted then find alive false.
  history_.set_report_observer({});
  state_->alive = false;
}

}  // namespace orvane::gtk
