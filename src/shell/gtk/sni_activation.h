#pragma once

// The StatusNotifierItem's Activate call (a host's primary click, with the point clicked on the
// screen), which the indicator library does not answer. Hosts that call it get the Quick check-in
// beside the point; the point of SecondaryActivate (the middle click) is kept the same way.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>

#include "shell/desktop.h"

namespace orvane::gtk {

class StatusNotifierActivation {
 public:
  // `on_activate` runs on the main loop after each Activate call the item receives.
  explicit StatusNotifierActivation(std::function<void()> on_activate);
  ~StatusNotifierActivation();
  StatusNotifierActivation(const StatusNotifierActivation&) = delete;
  StatusNotifierActivation& operator=(const StatusNotifierActivation&) = delete;

  // The last point a host named, in logical points; none before any.
  std::optional<ScreenArea> point() const;

  // What the bus's thread shares with the main loop.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  GDBusConnection* bus_ = nullptr;
  guint filter_ = 0;
};

}  // namespace orvane::gtk
