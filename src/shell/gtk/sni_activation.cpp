/*
 * Adds a filter to the shared session-bus connection that watches StatusNotifierItem method calls.
 * Activate and the two secondary-activate calls have their point stored under a mutex; Activate
 * alone is answered and dropped here, then on_activate is posted to the main loop, while the
 * others pass on to the indicator library. point() reads the stored point and divides it by the
 * monitor's scale.
 */
#include "shell/gtk/sni_activation.h"

#include <gdk/gdk.h>

#include <mutex>
#include <string_view>

#include "shell/gtk/main_loop.h"

namespace orvane::gtk {

struct StatusNotifierActivation::Shared {
  std::function<void()> on_activate;
  std::mutex mutex;
  std::optional<ScreenArea> point;  // in the host's screen pixels
  bool alive = true;                // read and written on the main loop only
};

namespace {

constexpr std::string_view kItemInterface = "org.kde.StatusNotifierItem";

// Runs on the bus's own thread: notes the point, answers Activate and tells the main loop.
GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                         gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  const char* interface = g_dbus_message_get_interface(message);
  const char* member = g_dbus_message_get_member(message);
  // kItemInterface is a string_view, so this compares text, not pointers.
  if (interface == nullptr || member == nullptr || interface != kItemInterface) return message;
  const std::string_view method = member;
  const bool activate = method == "Activate";
  if (!activate && method != "SecondaryActivate" && method != "XAyatanaSecondaryActivate") {
    return message;
  }
  GVariant* body = g_dbus_message_get_body(message);
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(ii)"))) return message;
  gint32 x = 0, y = 0;
  g_variant_get(body, "(ii)", &x, &y);
  auto& shared = *static_cast<std::shared_ptr<StatusNotifierActivation::Shared>*>(data);
  {
    std::lock_guard lock(shared->mutex);
    shared->point = ScreenArea{x, y, 1, 1};
  }
  if (!activate) return message;  // the indicator library handles the rest
  // Activate is answered here; the filter owns the message, so it is unreffed and null is returned
  // to drop it before the library sees it.
  GDBusMessage* reply = g_dbus_message_new_method_reply(message);
  g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
  g_object_unref(reply);
  g_object_unref(message);
  // The copied shared_ptr keeps Shared alive for the queued step even after destruction; alive
  // then stops the call.
  on_main_loop([shared] {
    if (shared->alive) shared->on_activate();
  });
  return nullptr;
}

}  // namespace

StatusNotifierActivation::StatusNotifierActivation(std::function<void()> on_activate)
    : shared_(std::make_shared<Shared>()) {
  shared_->on_activate = std::move(on_activate);
  // The indicator library exports the item on this same shared connection.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus no filter is added and point() stays empty.
  if (bus_ == nullptr) return;
  // The filter holds its own heap shared_ptr, freed by the destroy notify when the filter is
  // removed.
  filter_ = g_dbus_connection_add_filter(
      bus_, on_message, new std::shared_ptr<Shared>(shared_),
      +[](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
}

StatusNotifierActivation::~StatusNotifierActivation() {
  shared_->alive = false;
  if (bus_ != nullptr) {
    g_dbus_connection_remove_filter(bus_, filter_);
    g_object_unref(bus_);
  }
}

std::optional<ScreenArea> StatusNotifierActivation::point() const {
  std::optional<ScreenArea> point;
  {
    std::lock_guard lock(shared_->mutex);
    point = shared_->point;
  }
  if (!point) return std::nullopt;
  // Hosts give screen pixels; windows are placed in logical points.
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  // Primary monitor first, else the first monitor, else a scale of 1.
  if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  // With scale 2, a host point of (1200, 800) becomes (600, 400); width and height stay 1.
  if (scale > 1) {
    point->x /= scale;
    point->y /= scale;
  }
  return point;
}

}  // namespace orvane::gtk
