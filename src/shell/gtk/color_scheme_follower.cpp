/*
 * Keeps GTK's gtk-application-prefer-dark-theme in step with the desktop's colour-scheme
 * preference, read over the session bus from the settings portal. The constructor records the
 * theme's own value, subscribes to SettingChanged for the appearance namespace, then sends one
 * asynchronous Read. Both on_read and on_changed pull the value out of their message and pass it
 * to apply, which sets the GTK property. Callbacks get this object as their data, so the
 * destructor cancels the pending Read and drops the subscription before the object goes.
 */
#include "shell/gtk/color_scheme_follower.h"

#include <gtk/gtk.h>

#include "shell/color_scheme.h"

namespace orvane::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

}  // namespace

ColorSchemeFollower::ColorSchemeFollower() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  // Recorded before any portal answer, so apply can fall back to it when the desktop gives no
  // usable preference.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &theme_default_, nullptr);
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus nothing is followed, and the GTK setting stays as the theme set it.
  if (bus_ == nullptr) return;
  cancellable_ = g_cancellable_new();
  // The bus filters on sender, interface, member, path and first argument (the namespace), so only
  // appearance changes reach on_changed, which still checks the key.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
      on_changed, this, nullptr);
  // No auto-start: a desktop without the portal simply has no answer.
  g_dbus_connection_call(bus_, kPortal, kPortalPath, kSettings, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_, on_read, this);
}

ColorSchemeFollower::~ColorSchemeFollower() {
  if (cancellable_ != nullptr) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (bus_ != nullptr) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
}

void ColorSchemeFollower::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // On failure the call fills error, so it is always non-null here and must be freed.
  if (answer == nullptr) {
    // Cancelled (this object is gone) or no portal: the theme decides.
    g_error_free(error);
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(answer, "(v)", &value);
  // The caller keeps its own reference to value and releases it after apply returns.
  static_cast<ColorSchemeFollower*>(self)->apply(value);
  g_variant_unref(value);
  g_variant_unref(answer);
}

void ColorSchemeFollower::on_changed(GDBusConnection*, const char*, const char*, const char*,
                                     const char*, GVariant* parameters, gpointer self) {
  // A signal of another shape is ignored rather than handed to g_variant_get, which needs the
  // format to match.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // The &s forms borrow the strings from parameters; only value is a new reference, released
  // below.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_strcmp0(name_space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
    static_cast<ColorSchemeFollower*>(self)->apply(value);
  }
  g_variant_unref(value);
}

void ColorSchemeFollower::apply(GVariant* value) {
  // Older portals wrap the value in one more variant.
  GVariant* inner = g_variant_ref(value);
  // Unwraps any depth of nesting, e.g. a variant holding a variant holding a uint32 ends as the
  // uint32 itself.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  // Stays empty for anything that is not a uint32, which sends the theme's own default back to
  // GTK.
  std::optional<bool> dark;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    dark = prefer_dark_theme(g_variant_get_uint32(inner));
  }
  g_variant_unref(inner);
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  // Without a stated preference the recorded default is restored, so a desktop that drops its
  // preference undoes an earlier dark choice.
  g_object_set(settings, "gtk-application-prefer-dark-theme",
               dark ? static_cast<gboolean>(*dark) : theme_default_, nullptr);
}

}  // namespace orvane::gtk
