#include "shell/gtk/status_items.h"

#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <string>

#include "platform/xdg_base_dirs.h"
#include "shell/gtk/icon_drawing.h"
#include "shell/gtk/sni_activation.h"
#include "shell/gtk/xembed_tray.h"
#include "shell/status_icon_look.h"

namespace orvane::gtk {
namespace {

// The widest label the indicator reserves room for: the highest score.
constexpr const char* kLabelGuide = "255";
// Shown in the indicator's menu, which is all a StatusNotifierItem host offers for a left click.
constexpr const char* kQuickCheckinText = "Quick Check-in";

// The indicator library finds icons by name in a folder, so the embedded image is written to a
// private folder for the life of the item.
class IconFolder {
 public:
  IconFolder() = default;
  IconFolder(const IconFolder&) = delete;
  IconFolder& operator=(const IconFolder&) = delete;
  ~IconFolder() {
    if (!file_.empty()) g_unlink(file_.c_str());
    if (!folder_.empty()) g_rmdir(folder_.c_str());
  }
  Status write(const std::string& name, std::span<const unsigned char> png) {
    // The session's runtime folder, else the cache folder, as GLib's own rule has it.
    auto base = platform::xdg_runtime_dir();
    if (!base) base = platform::xdg_cache_home();
    if (!base) return Failure{"Could not prepare the status item image: no folder for it."};
    std::string pattern = *base + "/orvane-XXXXXX";
    if (g_mkdir_with_parents(base->c_str(), 0700) != 0 || g_mkdtemp(pattern.data()) == nullptr) {
      return Failure{std::string("Could not prepare the status item image: ") + g_strerror(errno)};
    }
    folder_ = pattern;
    file_ = folder_ + "/" + name + ".png";
    GError* error = nullptr;
    if (!g_file_set_contents(file_.c_str(), reinterpret_cast<const char*>(png.data()),
                             static_cast<gssize>(png.size()), &error)) {
      std::string why = error->message;
      g_error_free(error);
      return Failure{"Could not prepare the status item image: " + why};
    }
    return Done{};
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string file_;
};

class IndicatorItem final : public TrayItem {
 public:
  ~IndicatorItem() override {
    if (indicator_ != nullptr) {
      // Gone from the host at once, not when the last reference to it goes.
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);
    }
    // The menu outlives the item (a new one may take it), so its own entry leaves with it.
    if (quick_ != nullptr) gtk_widget_destroy(quick_);
  }

  Status create(const TrayItemSetup& setup) {
    on_click_ = setup.on_click;
    const std::string icon_name = setup.id + "-status";
    if (auto written = icon_.write(icon_name, setup.png); !written) return written;
    indicator_ = app_indicator_new_with_path(setup.id.c_str(), icon_name.c_str(),
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             icon_.folder().c_str());
    if (indicator_ == nullptr) return Failure{"Could not create the status item."};
    // A host opens the menu on a left click, so the Quick check-in is its first entry and the
    // secondary (middle) click.
    GtkWidget* quick = quick_ = gtk_menu_item_new_with_label(kQuickCheckinText);
    g_signal_connect(quick, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer self) {
                       static_cast<IndicatorItem*>(self)->on_click_(MouseButton::kLeft,
                                                                    ButtonState::kUp);
                     }),
                     this);
    gtk_menu_shell_insert(GTK_MENU_SHELL(setup.menu), quick, 1);
    gtk_widget_show(quick);
    app_indicator_set_menu(indicator_, setup.menu);
    app_indicator_set_secondary_activate_target(indicator_, quick);
    app_indicator_set_label(indicator_, setup.title.c_str(), kLabelGuide);
    app_indicator_set_title(indicator_, setup.tooltip.c_str());
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    activation_ = std::make_unique<StatusNotifierActivation>(
        [this] { on_click_(MouseButton::kLeft, ButtonState::kUp); });
    return Done{};
  }

  Status set_title(std::string_view title) override {
    const std::string text(title);
    app_indicator_set_label(indicator_, text.c_str(), kLabelGuide);
    return Done{};
  }
  // The item's title is what hosts show on hover, the nearest thing to a tooltip.
  Status set_tooltip(std::string_view tooltip) override {
    const std::string text(tooltip);
    app_indicator_set_title(indicator_, text.c_str());
    return Done{};
  }
  // The label carries the score; the icon stays as it is.
  Status set_health(std::string_view) override { return Done{}; }
  bool has_host() const override { return true; }
  bool is_status_notifier() const override { return true; }
  std::optional<ScreenArea> anchor() override {
    return activation_ ? activation_->point() : std::nullopt;
  }

 private:
  AppIndicator* indicator_ = nullptr;
  GtkWidget* quick_ = nullptr;
  std::unique_ptr<StatusNotifierActivation> activation_;
  IconFolder icon_;
  std::function<void(MouseButton, ButtonState)> on_click_;
};

// The score icon at `size` pixels square; null when it cannot be drawn.
GdkPixbuf* score_image(int size, const std::string& score, const StatusIconLook& look) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cairo = cairo_create(surface);
  draw_score_icon(cairo, size, score, look);
  cairo_destroy(cairo);
  GdkPixbuf* image = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS
                         ? gdk_pixbuf_get_from_surface(surface, 0, 0, size, size)
                         : nullptr;
  cairo_surface_destroy(surface);
  return image;
}

// GtkStatusIcon is deprecated but is the only XEmbed tray icon GTK 3 has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

MouseButton button_of(const GdkEventButton* event) {
  if (event->button == GDK_BUTTON_SECONDARY) return MouseButton::kRight;
  if (event->button == GDK_BUTTON_MIDDLE) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

class XEmbedItem final : public TrayItem {
 public:
  ~XEmbedItem() override {
    if (icon_ != nullptr) {
      gtk_status_icon_set_visible(icon_, FALSE);
      g_object_unref(icon_);
    }
    if (menu_ != nullptr) g_object_unref(menu_);
  }

  Status create(const TrayItemSetup& setup) {
    on_click_ = setup.on_click;
    menu_ = GTK_MENU(g_object_ref_sink(setup.menu));
    icon_ = gtk_status_icon_new_from_pixbuf(setup.image);
    if (icon_ == nullptr) return Failure{"Could not create the status item."};
    gtk_status_icon_set_name(icon_, setup.id.c_str());
    gtk_status_icon_set_title(icon_, setup.title.c_str());
    gtk_status_icon_set_tooltip_text(icon_, setup.tooltip.c_str());
    host_at_start_ = xembed_tray_present();
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_release), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup), this);
    g_signal_connect(icon_, "size-changed", G_CALLBACK(on_size_changed), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return Done{};
  }

  // Trays show no label, so the icon itself carries the score; the title stays the icon's
  // accessible name.
  Status set_title(std::string_view title) override {
    gtk_status_icon_set_title(icon_, std::string(title).c_str());
    score_ = std::string(title);
    redraw();
    return Done{};
  }
  Status set_health(std::string_view health_state) override {
    health_ = std::string(health_state);
    return Done{};
  }
  Status set_tooltip(std::string_view tooltip) override {
    gtk_status_icon_set_tooltip_text(icon_, std::string(tooltip).c_str());
    return Done{};
  }
  bool has_host() const override { return host_at_start_ || gtk_status_icon_is_embedded(icon_); }
  bool is_status_notifier() const override { return false; }
  // Where the tray shows the icon, in the same logical points as the work area.
  std::optional<ScreenArea> anchor() override {
    GdkRectangle area{};
    if (!gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) return std::nullopt;
    return ScreenArea{area.x, area.y, area.width, area.height};
  }

 private:
  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    if (event->type == GDK_BUTTON_PRESS) {
      static_cast<XEmbedItem*>(self)->on_click_(button_of(event), ButtonState::kDown);
    }
    return FALSE;  // the icon still raises popup-menu on a right press
  }
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    static_cast<XEmbedItem*>(self)->on_click_(button_of(event), ButtonState::kUp);
    return FALSE;
  }
  static void on_popup(GtkStatusIcon*, guint, guint, gpointer self) {
    gtk_menu_popup_at_pointer(static_cast<XEmbedItem*>(self)->menu_, nullptr);
  }
  // The tray tells the size it shows icons at; the score is drawn for exactly that size.
  static gboolean on_size_changed(GtkStatusIcon*, gint size, gpointer self) {
    auto* item = static_cast<XEmbedItem*>(self);
    item->size_ = size;
    // Until the first score the start image stays, and GTK scales it to the size.
    return item->redraw() ? TRUE : FALSE;
  }
  bool redraw() {
    if (size_ <= 0) size_ = gtk_status_icon_get_size(icon_);  // 0 until a tray holds it
    if (score_.empty() || size_ <= 0) return false;
    GdkPixbuf* image = score_image(size_, score_, status_icon_look(health_));
    if (image == nullptr) return false;
    gtk_status_icon_set_from_pixbuf(icon_, image);
    g_object_unref(image);
    return true;
  }

  GtkStatusIcon* icon_ = nullptr;
  GtkMenu* menu_ = nullptr;
  bool host_at_start_ = false;
  int size_ = 0;
  std::string score_;  // empty until the first score: the start icon shows
  std::string health_;
  std::function<void(MouseButton, ButtonState)> on_click_;
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

bool status_notifier_watcher_present() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (answer != nullptr) {
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
  }
  g_object_unref(bus);
  return owned;
}

Result<std::unique_ptr<TrayItem>> create_status_notifier_item(const TrayItemSetup& setup) {
  auto item = std::make_unique<IndicatorItem>();
  if (auto created = item->create(setup); !created) return Failure{created.error()};
  return std::unique_ptr<TrayItem>(std::move(item));
}

Result<std::unique_ptr<TrayItem>> create_xembed_item(const TrayItemSetup& setup) {
  auto item = std::make_unique<XEmbedItem>();
  if (auto created = item->create(setup); !created) return Failure{created.error()};
  return std::unique_ptr<TrayItem>(std::move(item));
}

Result<std::unique_ptr<TrayItem>> create_tray_item(const TrayItemSetup& setup) {
  return status_notifier_watcher_present() ? create_status_notifier_item(setup)
                                           : create_xembed_item(setup);
}

}  // namespace orvane::gtk
