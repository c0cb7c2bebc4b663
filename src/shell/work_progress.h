#pragma once

// How far the long work of the page has got: the large-file scan (entries examined, the root it
// walks) and the recovery check (which of its three samples it takes). Written by the worker doing
// the work, read by the page's progress command; the page learns of a change from an event.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "util/result.h"

namespace orvane {

inline constexpr std::string_view kScanProgressEvent = "orvane-scan-progress";
inline constexpr std::string_view kCheckProgressEvent = "orvane-check-progress";
inline constexpr std::string_view kNoScanRunning = "No large-file scan is running.";

class WorkProgress {
 public:
  // The flag a scan polls at every entry; cleared when a scan starts with no other running.
  const std::atomic<bool>& stop_flag() const { return stop_; }

  void scan_started();
  void scan_walked(uint64_t entries, std::string_view root);
  void scan_ended();
  // Asks the running scan to end at its next entry. Fails with kNoScanRunning when none runs.
  Status stop_scan();

  void check_started();
  void check_sample(int sample);
  void check_ended();

  // {"scan":{"entries":N,"root":"Downloads"}|null,"check":{"sample":N,"samples":3}|null}
  std::string to_json() const;

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> stop_{false};
  int scans_running_ = 0;
  uint64_t entries_ = 0;
  std::string root_;
  int checks_running_ = 0;
  int sample_ = 0;
};

// The one record of the running app.
WorkProgress& work_progress();

}  // namespace orvane
