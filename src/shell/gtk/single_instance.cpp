/*
 * Registers a GApplication under a fixed id on the session bus so the first process owns the name;
 * later processes send their start request to it as the string parameter of a "show" action, which
 * the first turns back into a ShowAtStart and passes to show_.
 */
#include "shell/gtk/single_instance.h"

#include <string_view>

namespace orvane::gtk {
namespace {

constexpr const char* kApplicationId = "app.orvane.Orvane";
constexpr const char* kShowAction = "show";

// kNothing maps to an empty string, which request_from maps back to kNothing.
const char* request_name(ShowAtStart request) {
  switch (request) {
    case ShowAtStart::kToday:
      return "today";
    case ShowAtStart::kQuickCheckin:
      return "quick";
    case ShowAtStart::kNothing:
      break;
  }
  return "";
}

// Requests come from other processes of the same user; anything unknown asks for nothing.
ShowAtStart request_from(std::string_view name) {
  if (name == "today") return ShowAtStart::kToday;
  if (name == "quick") return ShowAtStart::kQuickCheckin;
  return ShowAtStart::kNothing;
}

}  // namespace

SingleInstance::SingleInstance(std::function<void(ShowAtStart)> show)
    : application_(g_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS)),
      show_(std::move(show)) {
  GSimpleAction* action = g_simple_action_new(kShowAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate",
                   G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer self) {
                     // The action was created with a string parameter type, so the parameter is a
                     // string here.
                     static_cast<SingleInstance*>(self)->show_(
                         request_from(g_variant_get_string(parameter, nullptr)));
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
  g_object_unref(action);
}

SingleInstance::~SingleInstance() {
  g_object_unref(application_);
}

bool SingleInstance::claim(ShowAtStart request) {
  // Registration fails without a session bus; the start then runs alone.
  if (!g_application_register(application_, nullptr, nullptr)) return true;
  if (!g_application_get_is_remote(application_)) return true;
  g_action_group_activate_action(G_ACTION_GROUP(application_), kShowAction,
                                 g_variant_new_string(request_name(request)));
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
    // Flush so the activation leaves this process before claim returns false.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return false;
}

}  // namespace orvane::gtk
