#include "shell/gtk/tray_host_watcher.h"

#include <gio/gio.h>

#include <optional>
#include <string>

#include "shell/gtk/xembed_tray.h"

namespace orvane::gtk {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

class FollowingTrayItem final : public TrayItem {
 public:
  explicit FollowingTrayItem(const TrayItemSetup& setup) : setup_(setup) {}

  ~FollowingTrayItem() override {
    if (bus_watch_ != 0) g_bus_unwatch_name(bus_watch_);
    stop_tray_manager_watch_();
  }

  Status start() {
    auto made = create_tray_item(setup_);
    if (!made) return Failure{made.error()};
    item_ = std::move(made).value();
    notifier_ = item_->is_status_notifier();
    bus_watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                  on_watcher_appeared, on_watcher_vanished, this, nullptr);
    stop_tray_manager_watch_ = watch_xembed_tray_manager([this] { follow(notifier_); });
    return Done{};
  }

  // Kept for an item of the other kind; between a failed change and the next one there is none.
  Status set_title(std::string_view title) override {
    title_ = std::string(title);
    return item_ ? item_->set_title(title) : Status(Done{});
  }
  Status set_tooltip(std::string_view tooltip) override {
    tooltip_ = std::string(tooltip);
    return item_ ? item_->set_tooltip(tooltip) : Status(Done{});
  }
  Status set_health(std::string_view health_state) override {
    health_ = std::string(health_state);
    return item_ ? item_->set_health(health_state) : Status(Done{});
  }
  bool has_host() const override { return item_ && item_->has_host(); }
  bool is_status_notifier() const override { return item_ && item_->is_status_notifier(); }
  std::optional<ScreenArea> anchor() override { return item_ ? item_->anchor() : std::nullopt; }

 private:
  static void on_watcher_appeared(GDBusConnection*, const char*, const char* owner, gpointer self) {
    auto* item = static_cast<FollowingTrayItem*>(self);
    // A watcher that restarted at once shows only as a new owner, and the item it knew is gone
    // with the old one.
    const bool replaced = !item->watcher_owner_.empty() && item->watcher_owner_ != owner;
    item->watcher_owner_ = owner;
    if (replaced && item->item_ && item->item_->is_status_notifier()) item->item_.reset();
    item->follow(true);
  }
  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
    auto* item = static_cast<FollowingTrayItem*>(self);
    item->watcher_owner_.clear();
    item->follow(false);
  }

  // Only a change of kind (or a new watcher) makes a new item; an XEmbed item that stays is drawn
  // again for a tray that may have just started.
  void follow(bool watcher_present) {
    notifier_ = watcher_present;
    if (item_ && item_->is_status_notifier() == watcher_present) {
      if (!watcher_present) reapply(*item_);
      return;
    }
    TrayItemSetup setup = setup_;
    if (title_) setup.title = *title_;
    if (tooltip_) setup.tooltip = *tooltip_;
    // The old item goes first: it takes its own menu entries out of the shared menu.
    item_.reset();
    auto made = watcher_present ? create_status_notifier_item(setup) : create_xembed_item(setup);
    if (!made && watcher_present) made = create_xembed_item(setup);
    if (!made) return;  // nothing can show it now; the next change tries again
    item_ = std::move(made).value();
    reapply(*item_);
  }

  void reapply(TrayItem& item) {
    if (health_) (void)item.set_health(*health_);
    if (title_) (void)item.set_title(*title_);
    if (tooltip_) (void)item.set_tooltip(*tooltip_);
  }

  TrayItemSetup setup_;
  std::unique_ptr<TrayItem> item_;
  bool notifier_ = false;
  std::string watcher_owner_;  // the watcher's unique name while there is one
  guint bus_watch_ = 0;
  std::function<void()> stop_tray_manager_watch_ = [] {};
  std::optional<std::string> title_, tooltip_, health_;
};

}  // namespace

Result<std::unique_ptr<TrayItem>> create_following_tray_item(const TrayItemSetup& setup) {
  auto item = std::make_unique<FollowingTrayItem>(setup);
  if (auto started = item->start(); !started) return Failure{started.error()};
  return std::unique_ptr<TrayItem>(std::move(item));
}

}  // namespace orvane::gtk
