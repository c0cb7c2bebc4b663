#pragma once

// The status item's score has two sources: the app's own samples (at start, on the sampler's
// interval, after resume) and the page, which sends the score of each report it shows. They
// arrive in any order, so the one measured last is shown and an older one that arrives late is
// dropped.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/desktop.h"
#include "util/result.h"

namespace orvane {

class TrayScore {
 public:
  // Shows the score (by the steps of update_tray_score) when it was measured no earlier than the
  // one shown; whether it was shown. Main thread only.
  Result<bool> offer(Desktop& desktop, int64_t measured_at, uint8_t score,
                     std::string_view health_state, std::optional<uint8_t> lowest_today);

  // The page asks for its reports through the command table, and sends the score of the one it
  // shows afterwards: the time of the newest report handed to it stands for the page's score, and
  // `now` for a score the page sends before it was handed any. Any thread.
  void page_report_served(int64_t measured_at);
  int64_t page_measured_at(int64_t now) const;

 private:
  mutable std::mutex mutex_;
  std::optional<int64_t> shown_at_;
  std::optional<int64_t> page_at_;
};

}  // namespace orvane
