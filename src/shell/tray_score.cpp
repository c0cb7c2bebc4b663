/*
 * Drops late, older tray scores and remembers the newest report served to the page, both under one
 * mutex.
 */
#include "shell/tray_score.h"

#include <algorithm>

#include "shell/window_control.h"

namespace orvane {

Result<bool> TrayScore::offer(Desktop& desktop, int64_t measured_at, uint8_t score,
                              std::string_view health_state, std::optional<uint8_t> lowest_today) {
  {
    std::lock_guard lock(mutex_);
    // The check and the update happen in one locked step, and equal times pass. The new time stays
    // recorded even when update_tray_score then fails, because the lock is released before it is
    // called.
    if (shown_at_ && measured_at < *shown_at_) return false;
    shown_at_ = measured_at;
  }
  if (auto shown = update_tray_score(desktop, score, health_state, lowest_today); !shown) {
    return Failure{shown.error()};
  }
  return true;
}

void TrayScore::page_report_served(int64_t measured_at) {
  std::lock_guard lock(mutex_);
  // The first served time is taken as it is; after that an older time cannot lower it, so 50
  // followed by 40 leaves 50.
  page_at_ = std::max(page_at_.value_or(measured_at), measured_at);
}

int64_t TrayScore::page_measured_at(int64_t now) const {
  std::lock_guard lock(mutex_);
  return page_at_.value_or(now);
}

}  // namespace orvane
