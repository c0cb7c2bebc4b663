#pragma once

// Desktop notifications through the session's notification service (D-Bus), the background
// sampling timer, and the status item kept current by background samples. The decisions are the
// core's (NoticeCenter, BackgroundSampler); this file only delivers and schedules.

#include <memory>
#include <ostream>

#include "history/background_sampler.h"
#include "history/history.h"
#include "history/settings_store.h"
#include "shell/gtk/gtk_shell.h"

namespace orvane::gtk {

class DesktopNotices {
 public:
  // Everything given must outlive this object. Starts the sampling timer.
  DesktopNotices(GtkShell& shell, History& history, SettingsStore& settings,
                 BackgroundSampler& sampler, std::ostream& errors);
  ~DesktopNotices();
  DesktopNotices(const DesktopNotices&) = delete;
  DesktopNotices& operator=(const DesktopNotices&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
  History& history_;
  unsigned timer_ = 0;
};

}  // namespace orvane::gtk
