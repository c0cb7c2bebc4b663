#pragma once

// Desktop notifications through the session's notification service (D-Bus), and the status item
// kept current by every recorded report (the app's own samples and the page's). The decisions are
// the core's (NoticeCenter, TrayScore); this file only delivers.

#include <memory>
#include <ostream>

#include "history/history.h"
#include "preferences/settings_store.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/tray_score.h"

namespace orvane::gtk {

class DesktopNotices {
 public:
  // Everything given must outlive this object.
  DesktopNotices(GtkShell& shell, History& history, SettingsStore& settings, TrayScore& tray,
                 std::ostream& errors);
  ~DesktopNotices();
  DesktopNotices(const DesktopNotices&) = delete;
  DesktopNotices& operator=(const DesktopNotices&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
  History& history_;
};

}  // namespace orvane::gtk
