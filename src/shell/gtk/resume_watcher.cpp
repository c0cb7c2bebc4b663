/*
 * Subscribes to logind's PrepareForSleep on the system bus once an asynchronous connection
 * arrives, and calls on_resume_ when the signal reports waking. A shared self pointer, held weakly
 * by the pending connection callback, keeps a late answer from reaching a destroyed watcher.
 */
#include "shell/gtk/resume_watcher.h"

namespace orvane::gtk {

ResumeWatcher::ResumeWatcher(std::function<void()> on_resume)
    : on_resume_(std::move(on_resume)), cancellable_(g_cancellable_new()) {
  g_bus_get(
      G_BUS_TYPE_SYSTEM, cancellable_,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        // The unique_ptr frees the weak pointer on every path.
        std::unique_ptr<std::weak_ptr<ResumeWatcher*>> alive(
            static_cast<std::weak_ptr<ResumeWatcher*>*>(data));
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        // No system bus: the app goes on, sampling on its interval alone.
        if (error != nullptr) g_error_free(error);
        // With the watcher gone the connection is released here; with no connection nothing is
        // watched.
        auto watcher = alive->lock();
        if (watcher && bus != nullptr) {
          (*watcher)->connected(bus);
        } else if (bus != nullptr) {
          g_object_unref(bus);
        }
      },
      new std::weak_ptr<ResumeWatcher*>(self_));
}

ResumeWatcher::~ResumeWatcher() {
  self_.reset();
  g_cancellable_cancel(cancellable_);
  if (bus_ != nullptr) {
    // Unsubscribe before unref: the subscription's data is this raw pointer.
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  g_object_unref(cancellable_);
}

void ResumeWatcher::connected(GDBusConnection* bus) {
  bus_ = bus;
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
}

void ResumeWatcher::on_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  // true means sleep is about to start and is ignored; only false, after waking, calls on_resume_.
  if (!going_to_sleep) static_cast<ResumeWatcher*>(self)->on_resume_();
}

}  // namespace orvane::gtk
